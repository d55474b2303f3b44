/*
 * Draws a parameter's editing control and writes the value back in the frame the user changes it.
 * param_control swaps a non-finite value for a finite one to show, then lets control_kind choose
 * between a colour row, choice buttons, a switch and a slider. quick_placement runs it over an
 * effect's definitions and adds rows of position_pad under the "y" of an image. The learn path has
 * to be set right before each control, which takes whatever path is current. Change flags passed
 * by reference are raised here and not cleared, so the caller starts them at false.
 */
#include "ui/habillage/param_controls.h"

#include <algorithm>
#include <cmath>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/elements/look.h"
#include "ui/habillage/controls.h"

namespace ui::habillage {

namespace {

namespace ap = ui::apprentissage;
namespace el = ui::elements;

constexpr float kChoiceGap = 6.0f;
constexpr float kTextHeight = 28.0f, kPreviewHeight = 64.0f;
constexpr float kCellW = 30.0f, kCellH = 18.0f;

// The label of a block (12.5, light).
void block_label(gui::Ui& ui, std::string_view text) { gui::label(ui, text, {gui::Family::Ui, 12.5f, el::kText}); }

// The mirror picture of one layout inside the button's frame.
void mirror_preview(gui::Painter& p, std::string_view layout, gui::Point centre, gui::Colour c) {
  // Half the size of the 40 x 26 frame choice_buttons strokes around the same centre; the two must
  // change together.
  const float X = centre.x, Y = centre.y, hw = 20.0f, hh = 13.0f;
  const gui::Stroke axis{1.0f, c.scaled(0.6f)};
  // Layouts are matched on the untranslated choice text, so the caller must pass the key and not
  // its translation.
  const bool horizontal = layout == "Haut-bas" || layout == "Quatre";
  const bool vertical = layout == "Gauche-droite" || layout == "Quatre";
  if (horizontal) p.line({X - hw + 2.0f, Y}, {X + hw - 2.0f, Y}, axis);
  if (vertical) p.line({X, Y - hh + 2.0f}, {X, Y + hh - 2.0f}, axis);
  // One corner triangle, mirrored by the signs of sx and sy. With sx -1 and sy 1 its corners lie
  // at (-15, 7.8), (-5, 7.8) and (-15, 0.65) from the centre, so the picture is in the lower left
  // quarter.
  auto quarter = [&](float sx, float sy) {
    p.triangle_filled({X + sx * 0.75f * hw, Y + sy * 0.6f * hh}, {X + sx * 0.25f * hw, Y + sy * 0.6f * hh},
                      {X + sx * 0.75f * hw, Y + sy * 0.05f * hh}, c);
  };
  if (layout == "Haut-bas") {
    quarter(-1.0f, 1.0f);
    quarter(-1.0f, -1.0f);
  } else if (layout == "Gauche-droite") {
    quarter(-1.0f, 1.0f);
    quarter(1.0f, 1.0f);
  } else if (layout == "Quatre") {
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) quarter(sx, sy);
  }
}

// A choice's text as cut to its button, kept under the button's id and
// cut again only when the text, the width, the size or the fonts change
// (measuring it is most of what a button costs, each frame).
struct ChoiceCut {
  std::string text, cut;
  // No run has a negative width, since the callers ask for at least 1, so a new entry is cut on
  // its first use.
  float width = -1.0f, size = 0.0f;
  int fonts = -1;
};

// Returns a reference into the toolkit's memory, to be drawn at once rather than kept. The run's
// colour is not compared, so hovering or choosing a button recolours its text without measuring it
// again.
const std::string& cut_choice(gui::Ui& ui, gui::Id id, const gui::TextRun& run, const std::string& text) {
  ChoiceCut& c = ui.memory().get_or_insert_temp(id, ChoiceCut{});
  const int fonts = ui.fonts().builds();
  if (c.width != run.max_width || c.size != run.style.size || c.fonts != fonts || c.text != text) {
    c.text = text;
    c.width = run.max_width;
    c.size = run.style.size;
    c.fonts = fonts;
    c.cut = gui::fit_text(ui, run, text);
  }
  return c.cut;
}

// Unpacks the shown number into three bytes for the row and packs them again only on a change, so
// drawing alone leaves `value` as it was stored.
bool colour_control(gui::Ui& ui, const effects::ParamDef& def, float shown, float& value) {
  // The path is taken before anything is drawn and marked afterwards, once the scope has returned
  // the area the whole control covers.
  const std::optional<std::string> path = ap::take_current();
  std::array<std::uint8_t, 3> rgb = colour_of(shown);
  bool changed = false;
  const gui::Rect r =
      ui.scope([&] { changed = colour_row(ui, i18n::tr(def.label), rgb, ui.id(def.name).with("ui::habillage::couleur")); });
  ap::mark(ui, r, path);
  if (changed) value = packed_colour(rgb);
  return changed;
}

bool choice_control(gui::Ui& ui, const effects::ParamDef& def, float shown, float& value) {
  const std::optional<std::string> path = ap::take_current();
  const std::size_t n = def.choices.size();
  bool changed = false;
  const gui::Rect r = ui.scope([&] {
    block_label(ui, i18n::tr(def.label));
    const float w = choice_button_width(ui.available().x, n);
    // choice_buttons tells its buttons apart by index alone, so the parameter's name goes on the
    // id stack to keep two choice rows in one panel from sharing ids.
    ui.push_id(gui::Id::of("ui::habillage::choix", def.name));
    choice_buttons(ui, def.choices, choice_previews(def.choices), chosen_index(shown, n), w, value, changed);
    ui.pop_id();
  });
  ap::mark(ui, r, path);
  return changed;
}

}  // namespace

effects::ParamDef as_param_def(const web::ParamSpec& s) {
  effects::ParamDef d;
  d.name = s.key;
  d.label = s.label;
  d.choices = s.choices;
  // Capped before the narrowing to eight bits: 300 decimals would otherwise wrap to 44 instead of
  // stopping at 12.
  d.decimals = static_cast<std::uint8_t>(std::min<std::uint32_t>(s.decimals, 12));
  d.min = s.min;
  d.max = s.max;
  d.def = s.default_value;
  return d;
}

bool param_control(gui::Ui& ui, const effects::ParamDef& def, float& value) {
  // What is shown of a stored value that is not finite: the default, kept
  // in the record until the user moves the control.
  const float shown = std::isfinite(value) ? value : (std::isfinite(def.def) ? def.def : 0.0f);
  switch (control_kind(def)) {
    case ControlKind::Colour:
      return colour_control(ui, def, shown, value);
    case ControlKind::Choices:
      return choice_control(ui, def, shown, value);
    case ControlKind::Switch: {
      // The switch works on a local copy, so `value` is rewritten only when the user flips it.
      bool on = switch_on(shown);
      if (!ap::learnable_switch(ui, i18n::tr(def.label), std::nullopt, on)) return false;
      value = switch_value(on);
      return true;
    }
    case ControlKind::Slider: {
      float v = shown;
      if (!ap::learnable_slider(ui, i18n::tr(def.label), v, {def.min, def.max}, def.decimals)) return false;
      value = v;
      return true;
    }
  }
  // Reached only by a kind outside the four cases; nothing is drawn and the value stays.
  return false;
}

bool colour_row(gui::Ui& ui, std::string_view label, std::array<std::uint8_t, 3>& rgb, gui::Id id,
                std::string_view hover) {
  bool changed = false;
  ui.row(22.0f, false, [&] {
    block_label(ui, label);
    // Pushes the button to the right end. With 200 left after the label and an item spacing of 8,
    // the gap is 170, leaving 8 and 22 for the spacing and the button. On a narrow row the gap
    // stops at 0.
    ui.space(std::fmax(ui.available().x - 22.0f - ui.style().item_spacing.x, 0.0f));
    changed = gui::colour_button(ui, id, rgb).changed;
    if (!hover.empty()) ui.hover_text(hover);
  });
  return changed;
}

bool param_control(gui::Ui& ui, const web::ParamSpec& spec, float& value) {
  return param_control(ui, as_param_def(spec), value);
}

// `chosen` is fixed for the whole call, so a click moves the highlight only once the caller passes
// the new index. Without a chosen index no button is lit and a click on any of them writes.
void choice_buttons(gui::Ui& ui, std::span<const std::string_view> choices, bool previews,
                    std::optional<std::size_t> chosen, float width, float& value, bool& changed) {
  // A width that is not finite becomes 40, and a finite one is at least 1, so the layout gets a
  // usable size.
  const float w = std::isfinite(width) ? std::fmax(width, 1.0f) : 40.0f;
  const float h = previews ? kPreviewHeight : kTextHeight;
  ui.with_spacing({kChoiceGap, ui.style().item_spacing.y}, [&] {
    ui.row(h, false, [&] {
      for (std::size_t i = 0; i < choices.size(); ++i) {
        // This id serves both the click and the cached cut text of the button.
        const gui::Id id = ui.id("ui::habillage::bouton_choix").with(i);
        const gui::Rect r = ui.allocate({w, h}, id);
        const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
        const std::string text(i18n::tr(choices[i]));
        ui.hover_text(text);
        const bool is_chosen = chosen && *chosen == i;
        if (resp.clicked && !is_chosen) {
          value = static_cast<float>(i);
          changed = true;
        }
        // Only the painting is skipped for a button out of view; its space and its click were
        // handled above, so the row keeps its layout while scrolled.
        if (!ui.rect_visible(r)) continue;
        gui::Painter p = ui.painter();
        const gui::Rounding round = gui::Rounding::all(6.0f);
        if (is_chosen) {
          p.rect_filled(r, el::kOrangeTintCard, round);
          p.rect_stroke(r, gui::Stroke{1.5f, el::kAccent}, round, true);
        } else {
          p.rect_filled(r, el::kInk, round);
          p.rect_stroke(r, gui::Stroke{1.0f, el::kOutline}, round, true);
        }
        const gui::Colour c = is_chosen ? el::kAccent : resp.hovered ? el::kText : el::kHint;
        if (!previews) {
          gui::TextRun run{gui::TextStyle{gui::Family::Ui, 11.5f, c}};
          // Three points are kept free on each side of the text.
          run.max_width = std::fmax(w - 6.0f, 1.0f);
          p.text_centred({r.cx(), r.cy()}, cut_choice(ui, id, run, text), run.style);
          continue;
        }
        // In the 64-point button the frame runs from 11 to 37 below the top, and the text is
        // centred at 53, under it.
        const gui::Point centre{r.cx(), r.y0 + 24.0f};
        p.rect_stroke({centre.x - 20.0f, centre.y - 13.0f, centre.x + 20.0f, centre.y + 13.0f}, gui::Stroke{1.2f, c},
                      gui::Rounding::all(3.0f));
        mirror_preview(p, choices[i], centre, c);
        gui::TextRun run{gui::TextStyle{gui::Family::Ui, 10.5f, c}};
        run.max_width = std::fmax(w - 6.0f, 1.0f);
        p.text_centred({r.cx(), r.y1 - 11.0f}, cut_choice(ui, id, run, text), run.style);
      }
    });
  });
}

void position_pad(gui::Ui& ui, const std::array<float, 3>& xs, std::map<std::string, float>& params, float y,
                  bool& changed) {
  ui.with_spacing({4.0f, 4.0f}, [&] {
    ui.row(kCellH, false, [&] {
      for (std::size_t i = 0; i < xs.size(); ++i) {
        const float x = xs[i];
        // The grid draws one pad per row, so the id needs the row as well as the column. The
        // height goes in as millionths, 0.12 giving about 120000; a height that is not finite
        // counts as 0, because lround has no defined result for it.
        const gui::Id id = ui.id("ui::habillage::case_placement").with(i, std::lround(std::isfinite(y) ? y * 1e6f : 0.0f));
        const gui::Rect r = ui.allocate({kCellW, kCellH}, id);
        const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
        // Read before the click is handled, so a cell just clicked is drawn as selected from the
        // next frame on.
        const bool selected = cell_selected(params, x, y);
        gui::Painter p = ui.painter();
        p.rect_stroke(r, gui::Stroke{1.0f, selected ? el::kAccent : el::kOutline}, gui::Rounding::all(3.0f), true);
        // The dot's centre comes back relative to the cell; the mark drawn around it is 6 x 4.
        const CellDot d = cell_dot(x, y, kCellW, kCellH);
        const gui::Colour c = selected ? el::kAccent : resp.hovered ? el::kText : el::kHint;
        const float cx = r.x0 + d.cx, cy = r.y0 + d.cy;
        p.rect_filled({cx - 3.0f, cy - 2.0f, cx + 3.0f, cy + 2.0f}, c, gui::Rounding::all(1.0f));
        if (resp.clicked) {
          place(params, x, y);
          changed = true;
        }
      }
    });
  });
}

bool quick_placement(gui::Ui& ui, project::EffectDef& effect, std::span<const effects::ParamDef> defs, float aspect,
                     std::optional<std::string_view> leave_out, std::string_view prefix) {
  bool changed = false;
  for (const effects::ParamDef& d : defs) {
    // Skipping here also skips the grid below, so leaving out "y" would take the quick placement
    // away with it.
    if (leave_out && d.name == *leave_out) continue;
    const auto it = effect.params.find(std::string(d.name));
    // A missing entry is shown at its default without being created, which keeps untouched
    // parameters out of the map.
    float v = it != effect.params.end() ? it->second : d.def;
    std::string path(prefix);
    path += '/';
    path += d.name;
    ap::set_current(std::move(path));
    if (param_control(ui, d, v)) {
      effect.params[std::string(d.name)] = v;
      changed = true;
    }
    // The grid comes right after the "y" control, and only for effects of kind "image".
    if (effect.kind != "image" || d.name != "y") continue;
    // Computed after the control above has stored its change, and once for all rows, so a click in
    // one row does not shift the rows still to be drawn.
    const PlacementGrid g = placement_grid(grid_size(effect.params, defs), aspect);
    ui.space(2.0f);
    block_label(ui, i18n::tr("Placement rapide"));
    ui.space(2.0f);
    for (float row : g.rows) position_pad(ui, g.columns, effect.params, row, changed);
    ui.space(4.0f);
  }
  return changed;
}

}  // namespace ui::habillage
