/*
 * Draws the stream's frame over the live picture and turns pointer gestures into a new centre and
 * zoom. Each frame, stream_framing derives the rectangle from the stream through
 * stream_frame_rect, draws it, then reads the pointer; drag_frame does the inverse, from a
 * rectangle back to parameters. What a gesture writes into the stream therefore shows at the next
 * call. Between frames the drag and the button's last state live in the interface's memory, under
 * two separate ids.
 */
#include "ui/mod/stream_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/painter.h"
#include "project/config.h"

namespace ui {

namespace {

// Infinities of either sign and NaN all give `lo`, so an infinite centre lands on 0, not on the
// nearer bound.
float clamp_finite(float v, float lo, float hi) { return std::isfinite(v) ? std::fmin(std::fmax(v, lo), hi) : lo; }

constexpr gui::Colour kArmed{255, 70, 70};
constexpr gui::Colour kFrame{255, 154, 31};
constexpr float kCornerReach = 12.0f;

gui::Id drag_id() { return gui::Id::of("ui::FramingDrag"); }
gui::Id button_id() { return gui::Id::of("ui::FramingDrag", "bouton"); }

// At zoom 1 only the size matters here; the 0.5 centre has no effect on it.
std::array<float, 2> largest_frame(std::uint64_t format, float preview_aspect) {
  const std::array<float, 4> f = stream_frame_rect(format, preview_aspect, 1.0f, 0.5f, 0.5f);
  return {f[2], f[3]};
}

gui::Cursor corner_cursor(std::uint8_t handle) {
  return handle == 1 || handle == 3 ? gui::Cursor::ResizeNwSe : gui::Cursor::ResizeNeSw;
}

}  // namespace

// The reach is a circle around each corner, outside the frame too. On a tiny frame the circles
// overlap and the lowest handle wins; a NaN pointer fails every comparison and gives 0.
std::uint8_t frame_handle_at(gui::Rect frame, gui::Vec2 p) {
  const gui::Point corners[4] = {{frame.x0, frame.y0}, {frame.x1, frame.y0}, {frame.x1, frame.y1}, {frame.x0, frame.y1}};
  for (std::uint8_t i = 0; i < 4; ++i)
    if (std::hypot(p.x - corners[i].x, p.y - corners[i].y) < kCornerReach) return static_cast<std::uint8_t>(i + 1);
  return 0;
}

// Works from the rectangle held at the press, not from the previous frame's result, so rounding
// and clamping don't build up during a drag.
FrameParams drag_frame(const FramingDrag& drag, gui::Vec2 pointer, gui::Vec2 d, std::array<float, 2> largest) {
  const auto [sx, sy, sw, sh] = drag.start;
  float ox = sx, oy = sy, w = sw, h = sh;
  const float lw = std::fmax(largest[0], 1e-6f), lh = std::fmax(largest[1], 1e-6f);
  if (drag.handle == 0) {
    // The fmax keeps the upper bound from falling below 0, which std::clamp requires.
    ox = std::clamp(sx + (std::isfinite(d.x) ? d.x : 0.0f), 0.0f, std::fmax(1.0f - sw, 0.0f));
    oy = std::clamp(sy + (std::isfinite(d.y) ? d.y : 0.0f), 0.0f, std::fmax(1.0f - sh, 0.0f));
  } else {
    const bool right = drag.handle == 2 || drag.handle == 3;
    const bool bottom = drag.handle == 3 || drag.handle == 4;
    // The corner opposite the dragged one stays.
    const float fx = right ? sx : sx + sw;
    const float fy = bottom ? sy : sy + sh;
    // For a 16:9 format in a 2:1 preview the largest frame is 0.889 by 1, so r is 1.125.
    const float r = lh / lw;  // height fraction per width fraction of the format's shape
    const float px = std::isfinite(pointer.x) ? pointer.x : fx, py = std::isfinite(pointer.y) ? pointer.y : fy;
    const float room_x = right ? 1.0f - fx : fx;
    const float room_y = bottom ? 1.0f - fy : fy;
    // The axis pulled furthest sets the width, then the room up to the preview's edge caps it.
    // With r = 1, the fixed corner at (0.2, 0.2) and the pointer at (0.6, 0.5), the width is
    // max(0.4, 0.3) = 0.4. Distances are absolute: crossing the fixed corner grows the frame again
    // on the same side.
    w = std::fmin(std::fmax(std::fabs(px - fx), std::fabs(py - fy) / r), std::fmin(room_x, room_y / r));
    w = std::fmax(w, 0.0f);
    h = w * r;
    ox = right ? fx : fx - w;
    oy = bottom ? fy : fy - h;
  }
  FrameParams out;
  // Undoes the placing of stream_frame_rect: an origin of 0.1 with a width of 0.6 gives 0.1 / 0.4
  // = 0.25. A frame filling the axis leaves no room to divide by, so the middle is kept.
  out.x = w < 0.999f ? std::clamp(ox / (1.0f - w), 0.0f, 1.0f) : 0.5f;
  out.y = h < 0.999f ? std::clamp(oy / (1.0f - h), 0.0f, 1.0f) : 0.5f;
  out.zoom = std::clamp(w / lw, 0.15f, 1.0f);
  return out;
}

void save_stream_settings(const stream::Stream& s, const std::filesystem::path& settings) {
  project::Config::update(settings, [&](project::Config& c) {
    c.flux_format = s.format;
    c.flux_fps = s.fps;
    // The order is centre x, centre y, zoom.
    c.flux_cadre = std::array<float, 3>{s.crop_x, s.crop_y, s.crop_zoom};
    c.spout = s.spout;
  });
}

std::array<float, 4> stream_frame_rect(std::uint64_t format, float preview_aspect, float zoom, float x, float y) {
  const stream::Format& row = stream::format_row(format);
  const float fa = static_cast<float>(row.width) / static_cast<float>(std::max<std::uint32_t>(row.height, 1));
  const float pa = std::fmax(std::isfinite(preview_aspect) ? preview_aspect : 1.0f, 0.01f);
  // A preview wider than the format limits the frame by height, otherwise by width: 16:9 in a
  // square preview gives 1 by 0.5625.
  const float lw = pa > fa ? fa / pa : 1.0f;
  const float lh = pa > fa ? 1.0f : pa / fa;
  const float z = std::isfinite(zoom) ? std::fmin(std::fmax(zoom, 0.15f), 1.0f) : 1.0f;
  const float w = z * lw, h = z * lh;
  // A centre that is not a number reads as the middle.
  const float cx = std::isnan(x) ? 0.5f : clamp_finite(x, 0.0f, 1.0f);
  const float cy = std::isnan(y) ? 0.5f : clamp_finite(y, 0.0f, 1.0f);
  // The centre parameter is a share of the free room, not a coordinate: with a width of 0.8, 0.5
  // starts the frame at 0.1 and 1 starts it at 0.2, flush with the right edge.
  return {cx * (1.0f - w), cy * (1.0f - h), w, h};
}

gui::Rect stream_label_box(gui::Rect preview, gui::Rect frame, gui::Vec2 text) {
  const float bw = text.x + 10.0f, bh = text.y + 6.0f;
  // A text of 60 by 12 makes a box of 70 by 18, so 22 free points are needed above the frame.
  if (frame.y0 - 4.0f - bh >= preview.y0) return {frame.x0, frame.y0 - 4.0f - bh, frame.x0 + bw, frame.y0 - 4.0f};
  if (frame.y1 + 4.0f + bh <= preview.y1) return {frame.x0, frame.y1 + 4.0f, frame.x0 + bw, frame.y1 + 4.0f + bh};
  return {frame.x0 + 6.0f, frame.y0 + 6.0f, frame.x0 + 6.0f + bw, frame.y0 + 6.0f + bh};
}

bool stream_framing(gui::Ui& ui, UiState& state, stream::Stream* stream, const record::Recorder* rec,
                    gui::Rect preview, bool live, const StreamSave& save) {
  // Cleared first, so that each early return below leaves no frame published.
  state.stream_frame.reset();
  // A press is a button that is down now and was not in the last frame.
  const gui::Input& input = ui.input();
  const bool down = input.button_down(0);
  bool& was_down = ui.memory().get_or_insert_persisted(button_id(), false);
  const bool pressed = down && !was_down;
  // Recorded before the early returns: a button already held when the framing appears doesn't
  // count as a press.
  was_down = down;
  auto drop_drag = [&] { ui.memory().remove<FramingDrag>(drag_id()); };
  if (!live || !stream) return drop_drag(), false;
  const float pw = preview.width(), ph = preview.height();
  // Set before the test for the share or record mode, so the shape stays current while no frame is
  // drawn.
  stream->view_aspect = pw / std::fmax(ph, 1.0f);
  const bool record_open = rec && rec->record_mode;
  if (!(stream->spout || record_open) || CAPTURE_PENDING.load()) return drop_drag(), false;
  // The negated comparisons also catch NaN sizes.
  if (!(pw > 0.0f) || !(ph > 0.0f) || !std::isfinite(pw) || !std::isfinite(ph)) return drop_drag(), false;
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
  // The top and bottom bands span the whole width and the side bands only the frame's height, so
  // no area is dimmed twice.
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
  // While the recorder works the frame stays visible, but without handles, and a drag under way is
  // dropped.
  if (busy) return drop_drag(), false;
  for (const gui::Point c : {gui::Point{frame.x0, frame.y0}, gui::Point{frame.x1, frame.y0},
                             gui::Point{frame.x1, frame.y1}, gui::Point{frame.x0, frame.y1}})
    p.rect_filled({c.x - 5.0f, c.y - 5.0f, c.x + 5.0f, c.y + 5.0f}, outline, gui::Rounding::all(2.0f));

  // The pointer: another widget holding it, or a window over it, keeps it.
  const gui::Vec2 at = input.pointer();
  // Tested for hovering and for starting a drag only; a drag under way goes on when the pointer
  // passes over a window.
  const bool free = !ui.widget_holds_pointer() && !ui.pointer_over_gui();
  const std::uint8_t hovered = free ? frame_handle_at(frame, at) : 0;
  const bool inside = free && at.x >= frame.x0 && at.x <= frame.x1 && at.y >= frame.y0 && at.y <= frame.y1;
  auto write = [&](FrameParams v) {
    if (v == FrameParams{stream->crop_x, stream->crop_y, stream->crop_zoom}) return;
    stream->crop_x = v.x;
    stream->crop_y = v.y;
    stream->crop_zoom = v.zoom;
  };
  if (input.double_clicked(0) && inside) {
    // The double click's own press may have begun a drag; dropping it keeps the release from
    // saving a second time.
    drop_drag();
    write(FrameParams{});
    if (save) save(*stream);
    ui.set_cursor_shape(gui::Cursor::OpenHand);
    return true;
  }
  FramingDrag* drag = ui.memory().get<FramingDrag>(drag_id());
  if (pressed && !drag && (hovered || inside)) {
    // A corner wins over the inside, since `hovered` is stored as the handle and 0 means move.
    ui.memory().insert_temp(drag_id(), FramingDrag{at, hovered, f, false});
    drag = ui.memory().get<FramingDrag>(drag_id());
  }
  if (drag && down) {
    // Stays set once true: coming back to the press point still saves at the release.
    if (at.x != drag->press.x || at.y != drag->press.y) drag->moved = true;
    // A corner follows the pointer's position `frac`; a move uses the displacement `d`, so the
    // frame doesn't jump to the pointer.
    const gui::Vec2 frac{(at.x - preview.x0) / pw, (at.y - preview.y0) / ph};
    const gui::Vec2 d{(at.x - drag->press.x) / pw, (at.y - drag->press.y) / ph};
    write(drag_frame(*drag, frac, d, largest_frame(stream->format, stream->view_aspect)));
    ui.set_cursor_shape(drag->handle ? corner_cursor(drag->handle) : gui::Cursor::ClosedHand);
    return true;
  }
  if (drag) {
    // Released: the drag's result goes to the settings once.
    const bool moved = drag->moved;
    drop_drag();
    if (moved && save) save(*stream);
    return true;
  }
  if (hovered) ui.set_cursor_shape(corner_cursor(hovered));
  else if (inside) ui.set_cursor_shape(gui::Cursor::OpenHand);
  // Hovering alone already claims the pointer, before any press.
  return hovered || inside;
}

}  // namespace ui
