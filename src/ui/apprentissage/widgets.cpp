/*
 * Draws learn mode's controls and lays a coloured outline, with a badge if one is bound, over
 * those that have a path. Each `learnable_` function takes the path named by `set_current` before
 * it draws, then passes its control's rectangle to the marking code, which reads the mode, the
 * chosen path and the badges from the published `LearnView`. A click or a drag on a mark leaves
 * its path in the interface's temporary memory. The plain controls, such as `slider_widget` and
 * `button_row`, know nothing of paths.
 */
#include "ui/apprentissage/widgets.h"

#include <cmath>

#include <fmt/format.h>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "ui/apprentissage/window.h"
#include "ui/elements/buttons.h"
#include "ui/elements/look.h"

namespace ui::apprentissage {

namespace el = ui::elements;

namespace {

constexpr gui::Colour kMidi{77, 163, 255};
constexpr gui::Colour kKeys{92, 214, 122};
constexpr gui::Colour kPressedKnob{255, 255, 255};

// The same place under the id stack: a tile drawn at a point keeps its id
// from one frame to the next.
gui::Id place_id(gui::Ui& ui, std::string_view what, gui::Vec2 at) {
  // Counts quarter points: 10.0 and 10.1 both give 40, so a tiny shift keeps the id. A NaN or
  // infinite coordinate counts as 0, as `lround` has no usable result for it.
  auto q = [](float v) { return static_cast<std::int64_t>(std::lround(std::isfinite(v) ? v * 4.0f : 0.0f)); };
  return ui.id(what).with(q(at.x), q(at.y));
}

}  // namespace

// Any mode but the keyboard's gets the `kMidi` colour, off mode included, though `mark_control`
// returns before asking in that case.
gui::Colour mode_colour(midi::Learn mode) { return mode == midi::Learn::Keyboard ? kKeys : kMidi; }

namespace {

// The outline and badge of a control, painted in the control's own window
// over it, and clipped with it where a scroll area hides it (the foreground
// layer drew the outlines of scrolled-away controls over the panels below):
// now, or (`late`) once the window's content is drawn, with the outlines of
// the window's other controls in one pass (a wrapper's control is whole when
// it is marked, and nothing is drawn over it after).
void mark_control(gui::Ui& ui, gui::Rect rect, std::optional<std::string_view> path, bool late) {
  if (!path || published_off(ui)) return;
  const LearnView* view = published_view(ui);
  if (!view || view->mode == midi::Learn::None) return;
  const gui::Colour c = mode_colour(view->mode);
  const bool chosen = view->chosen && *view->chosen == *path;
  const gui::Rect o{rect.x0 - 2.0f, rect.y0 - 2.0f, rect.x1 + 2.0f, rect.y1 + 2.0f};
  // The same id as Id::of("ui::apprentissage::contour", path), its first part hashed once.
  static const gui::Id kContour = gui::Id::of("ui::apprentissage::contour");
  const gui::Response r = ui.interact(o, kContour.with(*path), gui::Sense::ClickAndDrag, true);
  // Being chosen wins over being hovered, so pointing at the chosen control does not dim it.
  const float strength = chosen ? 0.45f : r.hovered ? 0.25f : 0.12f;
  const gui::Colour fill = c.scaled(strength);
  const gui::Stroke outline{chosen ? 2.0f : 1.0f, c};
  const gui::Rounding round = gui::Rounding::all(5.0f), badge_round = gui::Rounding::all(3.0f);
  const std::optional<std::string_view> badge = view->badges ? view->badges->find(*path) : std::nullopt;
  const gui::TextStyle st{gui::Family::Mono, 9.5f, el::kInk};
  // Placed from the right edge: with o.x1 = 102 and a text 20 wide, the box runs from 74 to 100,
  // the text plus 3 on each side.
  auto badge_box = [&](gui::Vec2 s) { return gui::Rect{o.x1 - s.x - 8.0f, rect.y0, o.x1 - 2.0f, rect.y0 + s.y + 2.0f}; };
  if (late) {
    gui::LatePainter& p = ui.late();
    p.rect_filled(o, fill, round);
    p.rect_stroke(o, outline, round);
    if (badge) {
      // The measured line is kept and painted as it is, so the badge is laid out once.
      const gui::LatePainter::Line line = p.lay_out(st, *badge);
      const gui::Rect box = badge_box(line.size);
      p.rect_filled(box, c, badge_round);
      p.text({box.x0 + 3.0f, box.y0 + 1.0f}, line);
    }
  } else {
    // After the late outlines given before it, as when each was painted at once.
    ui.flush_late();
    gui::Painter p = ui.painter();
    p.rect_filled(o, fill, round);
    p.rect_stroke(o, outline, round);
    if (badge) {
      const gui::Rect box = badge_box(ui.text_size(st, *badge));
      p.rect_filled(box, c, badge_round);
      p.text({box.x0 + 3.0f, box.y0 + 1.0f}, *badge, st);
    }
  }
  // Stored as a string of its own, because the view does not outlive the caller's TakenPath. The
  // mark's look follows `chosen` in the published view, not this entry.
  if (r.clicked || r.drag_started) ui.memory().insert_temp(chosen_path_id(), std::string(*path));
}

}  // namespace

// Paints at once, for a caller such as `learnable_choice` that goes on drawing over the same
// place; the other wrappers use the late pass.
void mark(gui::Ui& ui, gui::Rect rect, std::optional<std::string_view> path) { mark_control(ui, rect, path, false); }

std::string value_text(float value, unsigned decimals, std::string_view suffix) {
  const unsigned d = decimals > 12 ? 12 : decimals;
  return fmt::format("{:.{}f}{}", value, d, suffix);
}

float knob_fraction(float value, Bounds range) {
  // For a range of 0 to 10, 2.5 gives 0.25, and 12 gives 1.2, cut to 1. The small minimum keeps an
  // empty range from dividing by zero, and `fmax` turns a NaN into 0.
  const float t = (value - range.min) / std::fmax(range.max - range.min, 0.000001f);
  return std::fmin(std::fmax(t, 0.0f), 1.0f);
}

bool slider_widget(gui::Ui& ui, std::string_view label, float& value, Bounds range, unsigned decimals,
                   std::string_view suffix, bool editable) {
  const float lo = range.min, hi = range.max;
  auto limited = [&](float v) { return std::fmin(std::fmax(v, lo), hi); };
  bool changed = false;
  ui.scope(
      [&] {
        ui.row(0.0f, false, [&] {
          gui::label(ui, label, gui::TextStyle{gui::Family::Ui, 12.5f, el::kText});
          ui.row(0.0f, true, [&] {
            if (editable) {
              // The decimals also set the drag speed: 2 give 0.01, one step of the last digit
              // shown. Beyond 6 they no longer count.
              const unsigned d = decimals > 6 ? 6 : decimals;
              const float speed = std::pow(10.0f, -static_cast<float>(d));
              // The widget edits a copy: `value` is written only on a change, so one outside the
              // range stays as it is until the user moves it.
              float v = value;
              const gui::Response f = gui::drag_number(ui, ui.id(label).with("ui::slider_champ"), v, speed,
                                                       std::fmin(lo, hi), std::fmax(lo, hi), static_cast<int>(d),
                                                       {64.0f, 18.0f}, suffix);
              if (f.changed) {
                value = limited(v);
                changed = true;
              }
            } else {
              gui::label(ui, value_text(value, decimals, suffix), gui::TextStyle{gui::Family::Mono, 11.5f, el::kHint});
            }
          });
        });
        const float k = 14.0f / 2.5f;
        gui::SliderLook look;
        look.width = std::fmax(ui.available().x, 1.0f);
        look.height = 14.0f;
        look.knob_radius = k;
        look.rail = el::kOutline;
        // The slider's own knob is made invisible, since the one painted at the end replaces it.
        look.knob = gui::Colour::transparent();
        float v = value;
        const gui::Response s = gui::slider(ui, ui.id(label).with("ui::slider"), v, std::fmin(lo, hi), std::fmax(lo, hi), look);
        if (s.changed) {
          value = limited(v);
          changed = true;
        }
        const gui::Rect r = s.rect;
        const float t = knob_fraction(value, range);
        // The centre stays one radius inside both ends: on a rail from 0 to 200 with t = 0.25 it
        // is 194.4 * 0.25 + 0.75 * 5.6 = 52.8.
        const float x = (r.x1 - k) * t + (1.0f - t) * (r.x0 + k);
        ui.painter().circle_filled({x, r.cy()}, k + 0.5f, s.hovered || s.held || s.dragging ? kPressedKnob : el::kText);
      },
      0.0f);
  return changed;
}

// Reports a click on the switch alone; one on the label does not count.
bool switch_row(gui::Ui& ui, std::string_view label, std::optional<std::string_view> hover, bool& value) {
  bool clicked = false;
  ui.row(0.0f, false, [&] {
    gui::label(ui, label, gui::TextStyle{gui::Family::Ui, 12.5f, el::kText});
    if (hover) ui.hover_text(*hover);
    ui.row(0.0f, true, [&] { clicked = el::switch_(ui, value, ui.id(label).with("ui::switch_row")).clicked; });
  });
  return clicked;
}

float button_width(float available, unsigned columns) {
  const unsigned n = columns == 0 ? 1 : columns;
  // The gaps come off first: 300 for 4 columns gives (300 - 18) / 4 = 70.5, floored to 70 so that
  // the row fits. A negative or non-finite result becomes 0.
  const float w = std::floor((available - 6.0f * static_cast<float>(n - 1)) / static_cast<float>(n));
  return std::isfinite(w) ? std::fmax(w, 0.0f) : 0.0f;
}

std::optional<std::size_t> button_row(gui::Ui& ui, std::string_view salt, std::span<const std::string> labels,
                                      std::size_t selected, unsigned columns) {
  // This also keeps `rows - 1` below from wrapping around at zero rows.
  if (labels.empty()) return std::nullopt;
  const std::size_t n = columns == 0 ? 1 : columns;
  const float w = button_width(ui.available().x, static_cast<unsigned>(n));
  // Rounded up: 7 labels in 3 columns need 3 rows, which are 3 * 30 + 2 * 6 = 102 high.
  const std::size_t rows = (labels.size() + n - 1) / n;
  const float h = static_cast<float>(rows) * 30.0f + static_cast<float>(rows - 1) * 6.0f;
  // Made from `salt` alone, so two grids drawn in one frame need different salts. Each button adds
  // its index, so changing a label keeps its id.
  const gui::Id grid = gui::Id::of("ui::apprentissage::grille", salt);
  const gui::Rect area = ui.allocate({static_cast<float>(n) * w + static_cast<float>(n - 1) * 6.0f, h}, grid);
  gui::Painter p = ui.painter();
  const gui::TextStyle font{gui::Family::Mono, 11.0f, el::kText};
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const float x0 = area.x0 + static_cast<float>(i % n) * (w + 6.0f);
    const float y0 = area.y0 + static_cast<float>(i / n) * 36.0f;
    const gui::Rect b{x0, y0, x0 + w, y0 + 30.0f};
    const gui::Response r = ui.interact(b, grid.with(i), gui::Sense::Click);
    const bool on = i == selected;
    gui::TextStyle text = font;
    if (on) {
      p.rect_filled(b, el::kVeil12, gui::Rounding::all(5.0f));
      p.rect_stroke(b, gui::Stroke{1.0f, el::kText}, gui::Rounding::all(5.0f), true);
    } else {
      if (r.hovered) p.rect_filled(b, el::kVeil5, gui::Rounding::all(5.0f));
      p.rect_stroke(b, gui::Stroke{1.0f, el::kOutline}, gui::Rounding::all(5.0f), true);
      text.colour = r.hovered ? el::kText : el::kHint;
    }
    p.text_centred({b.cx(), b.cy()}, labels[i], text);
    // Filled in only while recording is on, which otherwise spares a copy of each label.
    if (ui.record().enabled()) {
      gui::WidgetRecord wr;
      wr.id = r.id.value;
      wr.kind = "grid_button";
      wr.label = labels[i];
      wr.rect = b;
      wr.hovered = r.hovered;
      wr.clicked = r.clicked;
      wr.on = on;
      ui.record().widget(std::move(wr));
    }
    if (r.clicked) clicked = i;
  }
  return clicked;
}

bool learnable_slider(gui::Ui& ui, std::string_view label, float& value, Bounds range, unsigned decimals) {
  // Taken before the slider is drawn and held to the end, so nothing inside can take the path and
  // the view is still valid for the mark.
  const TakenPath path;
  // The slider draws itself as one group: its rectangle is the last one, no wrapper needed.
  const bool changed = slider_widget(ui, label, value, range, decimals, {}, false);
  // In off mode not even the rectangle is asked for.
  if (path.get() && !published_off(ui)) mark_control(ui, ui.last_rect(), path.get(), true);
  return changed;
}

bool learnable_switch(gui::Ui& ui, std::string_view label, std::optional<std::string_view> hover, bool& value) {
  const TakenPath path;
  bool clicked = false;
  const gui::Rect r = ui.scope([&] { clicked = switch_row(ui, label, hover, value); });
  mark_control(ui, r, path.get(), true);
  return clicked;
}

// `on` is only shown: changing the state on a click is left to the caller.
gui::Response learnable_toggle(gui::Ui& ui, std::string_view text, bool on, bool enabled) {
  // Taken even when the button is disabled, so the path cannot pass to the next control; the mark
  // is drawn then too.
  const TakenPath path;
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Ui, 12.5f, el::kText};
  look.rounding = 16.0f;
  look.min_size = {0.0f, 30.0f};
  look.enabled = enabled;
  // A disabled button keeps the look's default colours. The three strokes are equal, so hovering
  // or pressing does not change the outline.
  if (enabled) {
    const gui::Stroke stroke{1.0f, on ? el::kAccent : el::kOutline};
    look.fill = on ? el::kAccent : gui::Colour(9, 9, 10, 217);
    look.text_colour = on ? el::kInk : el::kText;
    look.stroke = look.hovered_stroke = look.pressed_stroke = stroke;
  }
  const gui::Response r = gui::button(ui, text, look, ui.id(text).with("ui::learnable_toggle"));
  mark_control(ui, r.rect, path.get(), true);
  return r;
}

gui::Response learnable_choice(gui::Ui& ui, float width, float height, bool selected) {
  const TakenPath path;
  // The tile has no label to name it, so its place does; the cursor is read before `allocate`
  // takes up that place.
  const gui::Id id = place_id(ui, "ui::learnable_choice", ui.cursor());
  const gui::Rect r = ui.allocate({width, height}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  mark(ui, r, path.get());
  gui::Painter p = ui.painter();
  const gui::Rounding round = gui::Rounding::all(8.0f);
  if (selected) {
    p.rect_filled(r, gui::Colour(43, 29, 12), round);
    p.rect_stroke(r, gui::Stroke{1.5f, el::kAccent}, round, true);
  } else {
    p.rect_filled(r, resp.hovered ? gui::Colour(29, 29, 33) : el::kCardPanel, round);
    p.rect_stroke(r, gui::Stroke{1.0f, el::kOutline}, round, true);
  }
  return resp;
}

std::optional<std::size_t> learnable_row(gui::Ui& ui, std::string_view salt, std::span<const std::string> labels,
                                         std::size_t selected, unsigned columns) {
  // The path stands for the whole grid, so a single mark surrounds all its buttons.
  const TakenPath path;
  std::optional<std::size_t> clicked;
  const gui::Rect r = ui.scope([&] { clicked = button_row(ui, salt, labels, selected, columns); });
  mark_control(ui, r, path.get(), true);
  return clicked;
}

}  // namespace ui::apprentissage
