#include "ui/mod/stream_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/painter.h"

namespace ui {

namespace {

float clamp_nan(float v, float lo, float hi) { return std::isfinite(v) ? std::fmin(std::fmax(v, lo), hi) : lo; }

constexpr gui::Colour kArmed{255, 70, 70};
constexpr gui::Colour kFrame{255, 154, 31};

}  // namespace

std::array<float, 4> stream_frame_rect(std::uint64_t format, float preview_aspect, float zoom, float x, float y) {
  const stream::Format& row = stream::format_row(format);
  const float fa = static_cast<float>(row.width) / static_cast<float>(std::max<std::uint32_t>(row.height, 1));
  const float pa = std::fmax(std::isfinite(preview_aspect) ? preview_aspect : 1.0f, 0.01f);
  const float lw = pa > fa ? fa / pa : 1.0f;
  const float lh = pa > fa ? 1.0f : pa / fa;
  const float z = std::isfinite(zoom) ? std::fmin(std::fmax(zoom, 0.15f), 1.0f) : 1.0f;
  const float w = z * lw, h = z * lh;
  // A centre that is not a number reads as the middle.
  const float cx = std::isnan(x) ? 0.5f : clamp_nan(x, 0.0f, 1.0f);
  const float cy = std::isnan(y) ? 0.5f : clamp_nan(y, 0.0f, 1.0f);
  return {cx * (1.0f - w), cy * (1.0f - h), w, h};
}

gui::Rect stream_label_box(gui::Rect preview, gui::Rect frame, gui::Vec2 text) {
  const float bw = text.x + 10.0f, bh = text.y + 6.0f;
  if (frame.y0 - 4.0f - bh >= preview.y0) return {frame.x0, frame.y0 - 4.0f - bh, frame.x0 + bw, frame.y0 - 4.0f};
  if (frame.y1 + 4.0f + bh <= preview.y1) return {frame.x0, frame.y1 + 4.0f, frame.x0 + bw, frame.y1 + 4.0f + bh};
  return {frame.x0 + 6.0f, frame.y0 + 6.0f, frame.x0 + 6.0f + bw, frame.y0 + 6.0f + bh};
}

void stream_framing(gui::Ui& ui, UiState& state, stream::Stream* stream, const record::Recorder* rec,
                    gui::Rect preview, bool live) {
  state.stream_frame.reset();
  if (!live || !stream) return;
  const float pw = preview.width(), ph = preview.height();
  stream->view_aspect = pw / std::fmax(ph, 1.0f);
  const bool record_open = rec && rec->record_mode;
  if (!(stream->spout || record_open) || CAPTURE_PENDING.load()) return;
  if (!(pw > 0.0f) || !(ph > 0.0f)) return;
  const std::array<float, 4> f =
      stream_frame_rect(stream->format, stream->view_aspect, stream->crop_zoom, stream->crop_x, stream->crop_y);
  state.stream_frame = f;
  const gui::Rect frame{preview.x0 + pw * f[0], preview.y0 + ph * f[1], preview.x0 + pw * (f[0] + f[2]),
                        preview.y0 + ph * (f[1] + f[3])};
  const bool busy = rec && rec->state != record::RecState::Idle;
  const bool armed = rec && (rec->state == record::RecState::Armed || rec->state == record::RecState::Capturing);
  const gui::Colour outline = armed ? kArmed : kFrame;
  // Under every window, over the live picture.
  gui::Painter p = ui.painter(gui::Layer::Background);
  const gui::Colour dim = gui::Colour::from_straight(0, 0, 0, 150);
  for (const gui::Rect& r : {gui::Rect{preview.x0, preview.y0, preview.x1, frame.y0},
                             gui::Rect{preview.x0, frame.y1, preview.x1, preview.y1},
                             gui::Rect{preview.x0, frame.y0, frame.x0, frame.y1},
                             gui::Rect{frame.x1, frame.y0, preview.x1, frame.y1}})
    if (r.width() > 0.0f && r.height() > 0.0f) p.rect_filled(r, dim);
  p.rect_stroke(frame, gui::Stroke{2.0f, outline});
  const stream::Format& row = stream::format_row(stream->format);
  const std::string label = std::to_string(row.width) + " \xc3\x97 " + std::to_string(row.height);
  const gui::TextStyle mono{gui::Family::Mono, 10.5f, gui::Colour(255, 255, 255)};
  const gui::Rect box = stream_label_box(preview, frame, ui.text_size(mono, label));
  p.rect_filled(box, gui::Colour::from_straight(0, 0, 0, 160), gui::Rounding::all(4.0f));
  p.text({box.x0 + 5.0f, box.y0 + 3.0f}, label, mono);
  if (busy) return;
  for (const gui::Point c : {gui::Point{frame.x0, frame.y0}, gui::Point{frame.x1, frame.y0},
                             gui::Point{frame.x1, frame.y1}, gui::Point{frame.x0, frame.y1}})
    p.rect_filled({c.x - 5.0f, c.y - 5.0f, c.x + 5.0f, c.y + 5.0f}, outline, gui::Rounding::all(2.0f));
}

}  // namespace ui
