/*
 * Builds the shared buttons in two ways: the text buttons fill a ButtonLook and leave drawing to
 * gui::button, while the glyph buttons, star and switch take a rectangle, ask for the pointer's
 * response on it, then paint from that response. Those given a centre point take no room in the
 * layout and need a salt from the caller to tell them apart. Apart from the switch's knob
 * animation, which the toolkit holds under the switch's id, state stays with the caller.
 */
#include "ui/elements/buttons.h"

#include <cmath>
#include <string>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui::elements {

namespace {

constexpr float kPi = 3.14159265358979f;
// The opacity of a disabled glyph button's glyph.
constexpr float kDimmedGlyph = 0.4f;

// The two column buttons: same size, same font; fill, text and outline given.
bool column_button(gui::Ui& ui, const char* word, std::string_view hover, gui::Colour fill, gui::Colour text,
                   gui::Stroke stroke) {
  // Only the word goes through translation; the plus sign is added outside it.
  const std::string label = std::string("+ ") + std::string(i18n::tr(word));
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Semi, 11.5f, text};
  look.text_colour = text;
  look.fill = fill;
  // One stroke for all three states, so the outline does not change under the pointer or when
  // pressed.
  look.stroke = look.hovered_stroke = look.pressed_stroke = stroke;
  look.rounding = 6.0f;
  look.min_size = {0.0f, 24.0f};
  look.frame = true;
  look.hover_brightens = true;
  const gui::Response r = gui::button(ui, label, look);
  ui.hover_text(hover);
  return r.clicked;
}

}  // namespace

bool add_button(gui::Ui& ui, std::string_view hover) {
  return column_button(ui, "AJOUTER", hover, kAccent, kInk, gui::Stroke{0.0f, gui::Colour::transparent()});
}

bool new_button(gui::Ui& ui, std::string_view hover) {
  return column_button(ui, "NOUVEAU", hover, kInk, kAccent, gui::Stroke{1.0f, kAccent});
}

bool wide_button(gui::Ui& ui, std::string_view text, float width) {
  // An infinite or NaN width means the whole available width; a negative one becomes zero.
  const float w = std::isfinite(width) ? std::fmax(width, 0.0f) : std::fmax(ui.available().x, 0.0f);
  const bool sideways = ui.in_row();
  const gui::Rect box = ui.allocate({w, 28.0f});
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Ui, 12.5f, kText};
  if (sideways) {
    // In a row, a box from 0 to 200 with text 60 wide and padding 8 gives natural = 76, so the
    // button runs from 62 to 138. Text wider than the box is held to the box's width.
    const float natural = std::fmin(ui.text_size(look.text, text).x + ui.style().button_padding.x * 2.0f, w);
    const float x0 = box.cx() - natural * 0.5f;
    look.place = gui::Rect{x0, box.y0, x0 + natural, box.y1};
  } else {
    look.place = box;
  }
  return gui::button(ui, text, look, ui.id(text).with("ui::wide_button")).clicked;
}

gui::Response icon_button(gui::Ui& ui, std::string_view glyph, std::string_view hover, bool enabled) {
  // The same glyph twice under one id scope gives the same id, so repeated rows need a scope of
  // their own.
  const gui::Id id = ui.id(glyph).with("ui::icon_button");
  const gui::Rect r = ui.allocate({26.0f, 26.0f}, id);
  // A disabled button still senses the pointer, for its hover text, but never a press.
  gui::Response resp = ui.interact(r, id, enabled ? gui::Sense::Click : gui::Sense::Hover);
  // Carried in the response so the caller can tell a disabled button from one that was not
  // clicked.
  resp.enabled = enabled;
  gui::Painter p = ui.painter();
  const bool lit = enabled && resp.hovered;
  if (lit) p.rect_filled(r, kVeil12, gui::Rounding::all(6.0f));
  const gui::Colour ink = lit ? kAccent : enabled ? kText : scaled(kText, kDimmedGlyph);
  p.text_centred({r.cx(), r.cy() + 2.04f}, glyph, gui::TextStyle{gui::Family::Ui, 17.0f, ink});
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "icon_button";
    w.label = std::string(hover);
    w.rect = r;
    w.hovered = resp.hovered;
    w.held = resp.held;
    w.clicked = resp.clicked;
    w.enabled = enabled;
    ui.record().widget(std::move(w));
  }
  ui.hover_text(hover);
  return resp;
}

bool round_icon_button(gui::Ui& ui, gui::Id salt, gui::Point centre, std::string_view glyph, std::string_view hover) {
  const gui::Id id = salt.with(glyph);
  // The rectangle is built around the point without allocating, so the layout cursor does not
  // move.
  const gui::Rect r{centre.x - 12.0f, centre.y - 12.0f, centre.x + 12.0f, centre.y + 12.0f};
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  if (resp.hovered) p.rect_filled(r, kVeil18, gui::Rounding::all(6.0f));
  p.text_centred({r.cx(), r.cy() + 1.68f}, glyph, gui::TextStyle{gui::Family::Ui, 14.0f, resp.hovered ? kText : kHint});
  ui.hover_text(hover);
  return resp.clicked;
}

gui::Response dots_button(gui::Ui& ui, gui::Id salt, gui::Point centre, std::string_view hover) {
  const gui::Id id = salt.with("ui::dots_button");
  const gui::Rect r{centre.x - 12.0f, centre.y - 9.0f, centre.x + 12.0f, centre.y + 9.0f};
  gui::Response resp = ui.interact(r, id, gui::Sense::Click, true);  // over the card it sits on
  gui::Painter p = ui.painter();
  // The radius is half the 18-point height, which makes both ends half circles.
  p.rect_filled(r, resp.hovered ? kAccent : kShade190, gui::Rounding::all(9.0f));
  const gui::Colour dot = resp.hovered ? kInk : kText;
  for (float dx : {-5.0f, 0.0f, 5.0f}) p.circle_filled({r.cx() + dx, r.cy()}, 1.8f, dot);
  ui.hover_text(hover);
  return resp;
}

std::array<gui::Point, 10> star_points(gui::Point c) {
  std::array<gui::Point, 10> pts;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const float angle = static_cast<float>(k) * 36.0f * kPi / 180.0f;
    const float radius = k % 2 == 0 ? 7.5f : 3.2f;
    // y grows downwards, hence the minus on the cosine. With k = 0 the point is (c.x, c.y - 7.5),
    // the top tip; with k = 1 it is about (c.x + 1.88, c.y - 2.59), the first inner corner.
    pts[k] = {c.x + radius * std::sin(angle), c.y - radius * std::cos(angle)};
  }
  return pts;
}

bool favourite_star(gui::Ui& ui, gui::Id salt, bool card_hovered, bool favourite, gui::Point centre) {
  const gui::Id id = salt.with("ui::favourite_star");
  const gui::Rect r{centre.x - 11.0f, centre.y - 11.0f, centre.x + 11.0f, centre.y + 11.0f};
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click, true);  // over the card it sits on
  ui.hover_text(favourite ? i18n::tr("Retirer des favoris") : i18n::tr("Ajouter aux favoris"));
  // Leaves only after the interaction above, so an undrawn star still senses the pointer and
  // appears once hovered.
  if (!favourite && !card_hovered && !resp.hovered) return resp.clicked;
  gui::Painter p = ui.painter();
  p.circle_filled(centre, 11.0f, resp.hovered ? kShade230 : kShade170);
  const std::array<gui::Point, 10> pts = star_points(centre);
  if (!favourite && !resp.hovered) {
    p.polyline(pts, gui::Stroke{1.2f, kHint}, true);
  } else {
    const gui::Colour fill = favourite ? kAccent : kText;
    // A star is not convex, so it is filled as ten triangles fanned from its centre. The modulo
    // joins the last point (9) back to the first (0).
    for (std::size_t k = 0; k < pts.size(); ++k) p.triangle_filled(centre, pts[k], pts[(k + 1) % pts.size()], fill);
  }
  return resp.clicked;
}

// The ends stand 9 points inside the track: on one from 0 to 32 the knob's centre goes from 9 to
// 23, leaving 2.5 points around its 6.5 radius.
float switch_knob_x(gui::Rect track, float t) { return (1.0f - t) * (track.x0 + 9.0f) + t * (track.x1 - 9.0f); }

gui::Response switch_(gui::Ui& ui, bool& on, std::optional<gui::Id> id_opt) {
  // Read before allocate moves the cursor, since the id made below depends on where the switch
  // starts.
  const gui::Vec2 at = ui.cursor();
  // Without a given id, a switch that moves by a point or more gets another id and so another
  // animation; pass one when its place can change. Non-finite coordinates count as 0 because
  // lround has no defined result for them.
  const gui::Id id = id_opt ? *id_opt
                            : ui.id("ui::switch").with(static_cast<std::int64_t>(std::lround(std::isfinite(at.x) ? at.x : 0.0f)),
                                                       static_cast<std::int64_t>(std::lround(std::isfinite(at.y) ? at.y : 0.0f)));
  const gui::Rect r = ui.allocate({32.0f, 18.0f}, id);
  gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  const bool before = on;
  if (resp.clicked) {
    on = !on;
    resp.changed = true;
  }
  // The frame of the click shows the knob where it stood; it leaves from the next one.
  const float lin = ui.animate_bool(id.with("ui::switch_knob"), resp.clicked ? before : on, ui.style().animation_time);
  const float d = lin - 1.0f;
  // With lin = 0.5, d is -0.5 and t is 0.875, so on a track from 0 to 32 the knob stands at 21.25.
  // The same curve serves both directions: it slows down towards on and starts slowly towards off.
  const float t = 1.0f + d * d * d;
  gui::Painter p = ui.painter();
  p.rect_filled(r, on ? kAccent : kOutline, gui::Rounding::all(9.0f));
  p.circle_filled({switch_knob_x(r, t), r.cy()}, 6.5f, on ? kInk : kText);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = id.value;
    w.kind = "switch";
    w.rect = r;
    w.hovered = resp.hovered;
    w.held = resp.held;
    w.clicked = resp.clicked;
    w.changed = resp.changed;
    w.on = on;
    // The eased knob position, which can differ from `on` while the knob glides.
    w.value = t;
    ui.record().widget(std::move(w));
  }
  return resp;
}

}  // namespace ui::elements
