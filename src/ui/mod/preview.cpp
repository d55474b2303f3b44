/*
 * Works out the preview's geometry, paints the preview, and turns mouse input into a video
 * framing. framing_step keeps the drag flag and hands movement to pan_framing and the wheel to
 * zoom_framing; both turn the framing's centre into a source point with point_at, then back with
 * centre_for, using the visible fraction of each axis. draw_preview stacks pictures, bars and
 * texts by layer and call order. The record corner is decided by record_corner and placed with the
 * size measured in the previous frame, which is kept in the toolkit's memory like the smoothed
 * frame time.
 */
#include "ui/mod/preview.h"

#include "ui/panneau_live/recording.h"

#include <cmath>

#include "core/num.h"
#include "gui/icons.h"
#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "record/panel.h"
#include "stream/stream.h"
#include "ui/elements/look.h"
#include "ui/mod/small_widgets.h"

namespace ui {

namespace {

namespace el = ui::elements;

// Free travel at or below this counts as none, since centre_for divides by it.
constexpr float kMinTravel = 0.0001f;

gui::Id fps_id() { return gui::Id::of("ui::preview_fps"); }

float picture_ratio(gui::Rect r) {
  const float h = r.height();
  // The 0 given for a flat rectangle is raised to 0.01 by visible_fraction before it divides.
  return h > 0.0f ? r.width() / h : 0.0f;
}

// One axis of a framing: the centre that puts the source point `point`
// (a fraction of the source) at offset `o` from the window's middle.
float centre_for(float point, float o, float v) {
  // Solves point_at for the centre. With v = 0.5, point 0.6 and o = 0, the travel is 0.5 and the
  // centre 0.1 / 0.5 + 0.5 = 0.7; point_at(0.7, 0, 0.5) gives 0.6 again.
  const float t = 1.0f - v;
  // Written as a negation so that a NaN travel also lands on the centre.
  if (!(t > kMinTravel)) return 0.5f;
  return core::clamp_f((point - o * v - 0.5f) / t + 0.5f, 0.0f, 1.0f);
}

// The source point shown at offset o (fraction of the picture from its middle).
float point_at(float c, float o, float v) { return 0.5f + (c - 0.5f) * (1.0f - v) + o * v; }

void centred_text(gui::Painter& p, gui::Ui& ui, gui::Point at, std::string_view text, const gui::TextStyle& style) {
  const gui::Vec2 size = ui.text_size(style, text);
  p.text({at.x - size.x * 0.5f, at.y - size.y * 0.5f}, text, style);
}

void empty_playlist_card(gui::Ui& ui, gui::Rect picture) {
  const gui::TextStyle title{gui::Family::Ui, 15.0f, el::kText};
  const gui::TextStyle icon{gui::Family::Ui, 16.0f, el::kAccent};
  const gui::TextStyle hint{gui::Family::Ui, 10.5f, el::kHint};
  const std::string_view title_text = i18n::tr("Aucune scène dans cette playlist");
  const std::string_view hint_text = i18n::tr("« + AJOUTER », sous l'aperçu, ouvre la bibliothèque des scènes.");
  const std::string glyph = gui::icon_text(ui.fonts().icon_table().code("triangle-alert"));
  const gui::Vec2 ts = ui.text_size(title, title_text);
  // Without a glyph the icon is left out, and the title stays centred as before.
  const gui::Vec2 is = glyph.empty() ? gui::Vec2{} : ui.text_size(icon, glyph);
  const gui::Vec2 hs = ui.text_size(hint, hint_text);
  const float wide = std::fmax(ts.x, hs.x);
  // The wider of the two texts sets the width, with 24 points on each side; the height is always
  // 74.
  const gui::Rect card{picture.cx() - wide * 0.5f - 24.0f, picture.cy() - 37.0f, picture.cx() + wide * 0.5f + 24.0f,
                       picture.cy() + 37.0f};
  // Over the picture and under every window: a dialog stands at the same
  // centre, and the card must not hide it.
  gui::Painter p = ui.painter(gui::Layer::Background);
  p.rect_filled(card, gui::Colour::from_straight(17, 17, 18, 235), gui::Rounding::all(10.0f));
  p.rect_stroke(card, gui::Stroke{1.0f, el::kAccent}, gui::Rounding::all(10.0f));
  const float line = card.y0 + 24.0f;
  const float title_x = picture.cx() - ts.x * 0.5f;
  if (!glyph.empty()) p.text({title_x - 4.0f - is.x, line + (ts.y - is.y) * 0.5f}, glyph, icon);
  p.text({title_x, line - ts.y * 0.5f}, title_text, title);
  p.text({picture.cx() - hs.x * 0.5f, line + 50.0f * 0.5f - hs.y * 0.5f}, hint_text, hint);
}

}  // namespace

gui::Rect fit_picture(gui::Rect free, float aspect_w, float aspect_h) {
  const float fw = free.width(), fh = free.height();
  // The negated comparisons also catch NaN, which fails any ordered test.
  if (!(aspect_w > 0.0f) || !(aspect_h > 0.0f) || !std::isfinite(aspect_w) || !std::isfinite(aspect_h) ||
      !(fw > 0.0f) || !(fh > 0.0f))
    return free;
  // The tighter side sets the scale: a 1000 by 500 area with 16:9 gives min(62.5, 55.6), so the
  // picture is about 889 by 500 with bars left and right.
  const float scale = std::fmin(fw / aspect_w, fh / aspect_h);
  const float hw = scale * aspect_w * 0.5f, hh = scale * aspect_h * 0.5f;
  return {free.cx() - hw, free.cy() - hh, free.cx() + hw, free.cy() + hh};
}

std::array<gui::Rect, 4> letterbox(gui::Rect free, gui::Rect picture) {
  return {gui::Rect{free.x0, free.y0, picture.x0, free.y1}, gui::Rect{picture.x1, free.y0, free.x1, free.y1},
          gui::Rect{picture.x0, free.y0, picture.x1, picture.y0}, gui::Rect{picture.x0, picture.y1, picture.x1, free.y1}};
}

std::optional<std::array<float, 2>> picture_aspect(const AspectInputs& in) {
  if (in.live) {
    if (!in.live_picture || in.output_w == 0 || in.output_h == 0) return std::nullopt;
    return std::array<float, 2>{static_cast<float>(in.output_w), static_cast<float>(in.output_h)};
  }
  // Outside the Live screen, the stream format shapes the picture only when a dressing is selected
  // and recording or streaming is on; otherwise it is 16:9.
  if (in.dressing_selected && (in.record_open || in.stream_on)) {
    const stream::Format& row = stream::format_row(in.format);
    return std::array<float, 2>{static_cast<float>(row.width), static_cast<float>(row.height)};
  }
  return std::array<float, 2>{16.0f, 9.0f};
}

std::string preparation_text(std::size_t scenes, std::size_t waiting) {
  // The counts are unsigned, so the comparison comes first to stop the subtraction wrapping. Five
  // scenes with two waiting give 2/5; five with five waiting give 0/5.
  const std::size_t k = scenes >= waiting + 1 ? scenes - 1 - waiting : 0;
  return i18n::tr_args("Préparation des scènes… {k}/{n}", {{"k", k}, {"n", scenes}});
}

float smooth_frame_time(std::optional<float> smoothed, float dt) {
  const float t = core::clamp_f(dt, 0.001f, 1.0f);
  if (!smoothed || !std::isfinite(*smoothed)) return t;
  // One slow frame moves the readout only a tenth of the way: from 0.02 s, a 0.12 s frame gives
  // 0.03 s, so 50 FPS drops to 33 and not to 8.
  return *smoothed + (t - *smoothed) * 0.1f;
}

std::string fps_text(float smoothed) {
  // The lower bound keeps the division away from zero; the text stays within 1 to 1000 FPS.
  const float s = core::clamp_f(smoothed, 0.001f, 1.0f);
  return std::to_string(static_cast<long>(std::lround(1.0f / s))) + " FPS";
}

float learn_area_width(float free_width) {
  const float w = std::fmax(free_width, 0.0f);
  // A width of 1000 gives 500, 400 gives 300, and 200 gives 200, as the area never exceeds what is
  // free.
  return std::fmin(w, std::fmax(w * 0.5f, 300.0f));
}

Visible visible_fraction(float source_aspect, float picture_aspect, float zoom, bool entiere) {
  // A ratio that is not finite becomes 1, and the 0.01 floor keeps the divisions below finite.
  const float a = std::fmax(std::isfinite(source_aspect) ? source_aspect : 1.0f, 0.01f);
  const float f = std::fmax(std::isfinite(picture_aspect) ? picture_aspect : 1.0f, 0.01f);
  const float z = core::clamp_f(zoom, 1.0f, 4.0f);
  // With source ratio 2, picture ratio 1 and zoom 1, `entiere` off shows half the width and the
  // full height (0.5, 1). With it on the other branch gives (1, 2): a fraction above 1 means the
  // window reaches past the source, and centre_for then centres that axis.
  if ((a > f) != entiere) return {(f / a) / z, 1.0f / z};
  return {1.0f / z, (a / f) / z};
}

project::Cadrage pan_framing(project::Cadrage c, float source_aspect, gui::Rect picture, gui::Vec2 delta) {
  const float w = picture.width(), h = picture.height();
  if (!(w > 0.0f) || !(h > 0.0f)) return c;
  const Visible v = visible_fraction(source_aspect, picture_ratio(picture), c.zoom, c.entiere);
  // Moving the pointer by d shows the source point that was d / size away.
  const float dx = std::isfinite(delta.x) ? delta.x / w : 0.0f;
  const float dy = std::isfinite(delta.y) ? delta.y / h : 0.0f;
  // The drag moves the source point, not the centre itself, because the two move at different
  // rates. With v = 0.5, dragging 80 points right over an 800-point picture moves the point from
  // 0.5 to 0.45 and the centre to 0.4.
  c.x = centre_for(point_at(c.x, 0.0f, v.x) - v.x * dx, 0.0f, v.x);
  c.y = centre_for(point_at(c.y, 0.0f, v.y) - v.y * dy, 0.0f, v.y);
  return c;
}

project::Cadrage zoom_framing(project::Cadrage c, float source_aspect, gui::Rect picture, float wheel, gui::Vec2 p) {
  const float w = picture.width(), h = picture.height();
  if (!(w > 0.0f) || !(h > 0.0f) || std::isnan(wheel)) return c;
  const float f = picture_ratio(picture);
  const Visible before = visible_fraction(source_aspect, f, c.zoom, c.entiere);
  // The offset runs from -0.5 to 0.5 across the picture; a pointer coordinate that is not finite
  // zooms about the middle.
  const float ox = std::isfinite(p.x) ? core::clamp_f((p.x - picture.cx()) / w, -0.5f, 0.5f) : 0.0f;
  const float oy = std::isfinite(p.y) ? core::clamp_f((p.y - picture.cy()) / h, -0.5f, 0.5f) : 0.0f;
  // The source point under the pointer must be read with the old zoom, before `c.zoom` changes.
  const float px = point_at(c.x, ox, before.x), py = point_at(c.y, oy, before.y);
  // The exponential makes wheel steps multiply, so equal turns back and forth cancel within the
  // limits. A turn of 100 from zoom 1 gives about 1.22.
  c.zoom = core::clamp_f(core::clamp_f(c.zoom, 1.0f, 4.0f) * std::exp(0.002f * wheel), 1.0f, 4.0f);
  const Visible after = visible_fraction(source_aspect, f, c.zoom, c.entiere);
  // The clamp in centre_for wins over the anchor: near a source edge the point may slide from
  // under the pointer instead of the window leaving its range.
  c.x = centre_for(px, ox, after.x);
  c.y = centre_for(py, oy, after.y);
  return c;
}

bool pointer_on_picture(gui::Rect picture, const FramingInput& in) {
  const gui::Rect inner{picture.x0 + 6.0f, picture.y0 + 6.0f, picture.x1 - 6.0f, picture.y1 - 6.0f};
  return inner.contains(in.pointer.x, in.pointer.y) && !in.over_interface;
}

project::Cadrage framing_step(project::Cadrage c, float source_aspect, gui::Rect picture, const FramingInput& in,
                              bool& drag) {
  const bool on = pointer_on_picture(picture, in);
  // Press is handled before release, so a click that starts and ends within one frame leaves no
  // drag behind. Panning then follows `drag` alone and goes on when the pointer leaves the
  // picture.
  if (in.pressed) drag = on;
  if (!in.down) drag = false;
  if (drag && (in.moved.x != 0.0f || in.moved.y != 0.0f)) c = pan_framing(c, source_aspect, picture, in.moved);
  if (on && in.wheel != 0.0f) c = zoom_framing(c, source_aspect, picture, in.wheel, in.pointer);
  // Comes last so that the reset overrides a pan or zoom from the same frame.
  if (on && in.double_clicked) {
    c.x = 0.5f;
    c.y = 0.5f;
    c.zoom = 1.0f;
  }
  return c;
}

void follow_shown_image(std::optional<UiState::ShownImage>& slot, std::optional<gfx::AssetId> image,
                        const std::function<gui::TextureRef(gfx::AssetId)>& texture_of) {
  if (!image) {
    slot.reset();
    return;
  }
  // Without a lookup function the image is still recorded, with a default texture reference.
  slot = UiState::ShownImage{*image, texture_of ? texture_of(*image) : gui::TextureRef{}};
}

// Several parts share the Background layer, so their call order matters: the bars follow the
// pictures, and the card and preparation text follow the bars.
void draw_preview(gui::Ui& ui, gui::Rect free, gui::Rect picture, const PreviewTexts& t, bool learn_mode) {
  if (t.live && (t.live_picture || t.fade_picture)) {
    // Under every window: the live picture, then the change's overlay picture.
    gui::Painter back = ui.painter(gui::Layer::Background);
    if (t.live_picture && *t.live_picture) back.image(*t.live_picture, picture);
    if (t.fade_picture && *t.fade_picture) {
      // An alpha that is not finite counts as 0, which hides the fading picture; 0.5 becomes 128
      // of 255.
      const float a = std::isfinite(t.fade_alpha) ? std::fmin(std::fmax(t.fade_alpha, 0.0f), 1.0f) : 0.0f;
      const auto alpha = static_cast<std::uint8_t>(std::lround(a * 255.0f));
      back.image(*t.fade_picture, picture, {0, 0}, {1, 1}, gui::Colour::from_straight(255, 255, 255, alpha));
    }
  }
  if (t.fx_failed) {
    // On the middle layer: an area of its own sized to the line.
    const gui::TextStyle red{gui::Family::Ui, 14.0f, el::kRed};
    const std::string_view text = i18n::tr("Effets impossibles à préparer : mettez à jour le pilote de la carte graphique");
    const gui::Vec2 size = ui.text_size(red, text);
    gui::area(ui, gui::Id::of("ui::preview_fx_failed"), {picture.cx() - size.x * 0.5f, picture.y1 - 70.0f - size.y * 0.5f},
              gui::Layer::Middle, [&] {
                const gui::Rect r = ui.allocate(size);
                ui.painter().text({r.x0, r.y0}, text, red);
              });
  }
  // At most one busy indicator shows. Start-up goes before loading, and a failed start-up ends its
  // own indicator while still allowing the loading one.
  if (!t.fx_ready && !t.fx_failed)
    busy_indicator(ui, picture, i18n::tr("Initialisation de kelvaro…"));
  else if (t.loading)
    busy_indicator(ui, picture, i18n::tr("Chargement de la scène…"));
  if (picture != free) {
    gui::Painter back = ui.painter(gui::Layer::Background);
    for (const gui::Rect& bar : letterbox(free, picture))
      if (bar.width() > 0.0f && bar.height() > 0.0f) back.rect_filled(bar, gui::Colour(0, 0, 0));
  }
  if (t.live && t.empty_playlist) empty_playlist_card(ui, picture);
  if (t.preparation) {
    gui::Painter front = ui.painter(gui::Layer::Background);  // under the dialogs, as the card
    centred_text(front, ui, {picture.cx(), picture.cy()}, *t.preparation, gui::TextStyle{gui::Family::Ui, 12.0f, el::kHint});
  }
  // The badge and the readout belong to the Live screen, so frame times are smoothed only while it
  // is drawn.
  if (!t.live) return;
  if (!learn_mode)
    gui::area(ui, gui::Id::of("ui::preview_badge"), {free.x0 + 14.0f, free.y0 + 14.0f}, gui::Layer::Foreground,
              [&] { preview_badge(ui); });
  const float* kept = ui.memory().get<float>(fps_id());
  const float s = smooth_frame_time(kept ? std::optional<float>(*kept) : std::nullopt, ui.dt());
  ui.memory().insert_temp(fps_id(), s);
  const gui::TextStyle readout{gui::Family::Ui, 11.0f, el::kHint};
  const std::string text = fps_text(s);
  const gui::Vec2 size = ui.text_size(readout, text);
  gui::Painter front = ui.painter(gui::Layer::Foreground);
  front.text({free.x1 - 14.0f - size.x, free.y1 - 12.0f - size.y}, text, readout);
}

RecordCorner record_corner(const record::Recorder& rec, bool stream_on) {
  RecordCorner c;
  c.panel = rec.record_mode || stream_on;
  if (!c.panel) return c;
  c.broadcast = stream_on;
  // Error and warning are tested separately, so both can appear, the error first.
  if (rec.outcome.is_error())
    c.messages.push_back(i18n::tr_args("Enregistrement : {erreur}", {{"erreur", rec.outcome.error}}));
  if (rec.warning) c.messages.push_back(i18n::tr_args("Enregistrement : {remarque}", {{"remarque", *rec.warning}}));
  return c;
}

void draw_record_corner(gui::Ui& ui, gui::Rect free, record::Recorder& rec, stream::Stream* stream) {
  // Pinned by its right edge: placed and framed at last frame's size.
  const gui::Id size_id = gui::Id::of("ui::record_corner_size");
  const gui::Vec2* kept = ui.memory().get<gui::Vec2>(size_id);
  // With no usable size yet, the corner starts with zero width and its background is skipped until
  // a frame has been measured.
  const gui::Vec2 size = kept && std::isfinite(kept->x) && std::isfinite(kept->y) ? *kept : gui::Vec2{};
  const RecordCorner c = record_corner(rec, stream && stream->spout);
  constexpr float kMargin = 3.0f;
  bool clicked = false;
  gui::Rect frame;
  gui::area(ui, gui::Id::of("ui::record_corner"), {free.x1 - 14.0f - size.x, free.y0 + 12.0f}, gui::Layer::Foreground,
            [&] {
    // What the parts take is measured item by item: the area itself is never
    // narrower than the toolkit's smallest window, and an empty part adds
    // nothing (the last item stays the one before it).
    const float pad = c.panel ? kMargin : 0.0f;
    // An item with no width makes the top margin and fixes the origin that the other measurements
    // use.
    const gui::Rect start = ui.allocate({0.0f, pad});
    if (c.panel && size.x > 0.0f) {
      // Painted first, so behind the parts: black at 170, radius 17, a 1-point edge.
      gui::Painter p = ui.painter();
      const gui::Rect r{start.x0, start.y0, start.x0 + size.x, start.y0 + size.y};
      p.rect_filled(r, gui::Colour(0, 0, 0, 170), gui::Rounding::all(17.0f));
      p.rect_stroke(r, gui::Stroke{1.0f, gui::Colour(52, 52, 58)}, gui::Rounding::all(17.0f), true);
    }
    float right = start.x0, bottom = start.y1;
    auto indent = [&] { ui.set_cursor({start.x0 + pad, ui.cursor().y}); };
    // Must run right after each part, since last_rect describes the latest item only.
    auto grow = [&] {
      right = std::fmax(right, ui.last_rect().x1);
      bottom = std::fmax(bottom, ui.last_rect().y1);
    };
    if (!c.panel) {
      clicked = panneau_live::recording_prep(ui, rec, kRecordingRed);
      grow();
      frame = {start.x0, start.y0, right, bottom};
      return;
    }
    indent();
    record::mode_panel(ui, rec, stream, kRecordingRed);
    grow();
    if (c.broadcast) {
      indent();
      // The badge gets the width of the panel above it: with the start at 100, a pad of 3 and a
      // right edge of 303, that is 200.
      panneau_live::broadcast_badge(ui, right - start.x0 - pad);
      grow();
    }
    const gui::TextStyle message{gui::Family::Ui, 11.5f, gui::Colour(255, 170, 70)};
    for (const std::string& m : c.messages) {
      indent();
      gui::label(ui, m, message);
      grow();
    }
    frame = {start.x0, start.y0, right + pad, bottom + pad};
  });
  // Next frame's position and background use this size, so a change in content is followed one
  // frame late.
  ui.memory().insert_temp(size_id, gui::Vec2{std::fmax(frame.width(), 0.0f), std::fmax(frame.height(), 0.0f)});
  // Handled after the layout, so this frame still measures the compact button and the panel first
  // appears in the next one.
  if (clicked) {
    rec.record_mode = true;
    record::save_options(rec);
  }
}

}  // namespace ui

