/*
 * Draws the small overlays of the picture and computes a dressing layer's size. The spinner paints
 * at fixed offsets from its rectangle's centre, while the badge and the captions take their place
 * from the layout cursor. The caption row is both input and output: its texts choose the chips,
 * and each chip writes back whether it is held or was clicked. The size lookup draws nothing and
 * reads only the layer and its parameter table.
 */
#include "ui/mod/small_widgets.h"

#include <cmath>
#include <variant>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui {

namespace el = ui::elements;

void busy_indicator(gui::Ui& ui, gui::Rect rect, std::string_view caption) {
  // Under every window, over the picture painted before it: a dialog or a
  // menu at the centre stays readable while kelvaro warms up.
  gui::Painter p = ui.painter(gui::Layer::Background);
  const gui::Point c{rect.cx(), rect.cy()};
  // The ring's centre lies 40 above the middle with a radius of 22, so it ends about 18 above it;
  // the caption starts 10 below, which keeps the two apart.
  const gui::Point spinner{c.x, c.y - 40.0f};
  // An arc of 25 points (4.32 rad) turning at 4 rad/s.
  const float a = 4.0f * static_cast<float>(ui.time());
  std::array<gui::Point, 25> points;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const float angle = a + 0.18f * static_cast<float>(k);
    points[k] = {spinner.x + 22.0f * std::cos(angle), spinner.y + 22.0f * std::sin(angle)};
  }
  p.polyline(points, gui::Stroke{3.0f, el::kAccent});
  const gui::TextStyle style{gui::Family::Semi, 26.0f, el::kText};
  const gui::Vec2 size = ui.text_size(style, caption);
  p.text({c.x - size.x * 0.5f, c.y + 10.0f}, caption, style);
  // The angle comes from the clock, so another frame must be asked for or the arc would stand
  // still.
  ui.request_repaint();
}

void preview_badge(gui::Ui& ui) {
  const gui::TextStyle style{gui::Family::Ui, 10.5f, el::kHint};
  const std::string_view label = i18n::tr("APERÇU");
  const gui::Vec2 text = ui.text_size(style, label);
  // The frame adds 8 on each side and 4 above and below: a text of 40 by 12 takes 56 by 20. The
  // text offsets below are these same margins.
  const gui::Rect r = ui.allocate({text.x + 16.0f, text.y + 8.0f});
  gui::Painter p = ui.painter();
  p.rect_filled(r, gui::Colour(0, 0, 0, 150), gui::Rounding::all(5.0f));
  p.rect_stroke(r, gui::Stroke{1.0f, el::kOutline}, gui::Rounding::all(5.0f), true);
  p.text({r.x0 + 8.0f, r.y0 + 4.0f}, label, style);
}

void preview_caption_item(CaptionRow& row, gui::Ui& ui, int position, const std::string& label, bool first) {
  if (!first) {
    gui::label(ui, "\u203A", gui::TextStyle{gui::Family::Ui, 13.0f, el::kHint});
    ui.space(4.0f);
  }
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Ui, 11.5f, el::kText};
  look.fill = el::kShade170;
  look.rounding = 10.0f;
  // The id scope comes from the position, so two chips showing the same text stay in separate
  // scopes.
  ui.push_id(gui::Id::of("ui::caption", position));
  const gui::Response r = gui::button(ui, label, look);
  ui.pop_id();
  ui.hover_text(i18n::tr("Clic : modifier · Alt+clic maintenu : couper un instant"));
  // Masks out the other modifiers, so Alt combined with Shift still counts as Alt.
  const bool alt = (ui.input().mods() & gui::Mods::Alt) == gui::Mods::Alt;
  // The bounds test protects the three-element array; a position outside it can still be reported
  // as clicked.
  if (position >= 0 && position < 3) row.held[static_cast<std::size_t>(position)] = r.held && alt;
  if (r.clicked && !alt) row.clicked = position;
}

void preview_captions(gui::Ui& ui, CaptionRow& row) {
  // Last frame's results are cleared first, because a chip that is not drawn this time writes
  // nothing.
  row.held = {};
  row.clicked.reset();
  const float height = 24.0f;
  ui.row(height, false, [&] {
    const float spacing = 4.0f;
    bool first = true;
    // Positions are fixed while `first` follows what is really drawn: with no scene, the style
    // chip has no separator before it but still reports position 1.
    auto item = [&](int position, const std::string& label) {
      if (!first) ui.space(spacing);
      preview_caption_item(row, ui, position, label, first);
      first = false;
    };
    if (!row.scene.empty()) item(0, row.detail ? row.scene + " · " + *row.detail : row.scene);
    if (row.style) item(1, *row.style);
    if (row.dressing) item(2, *row.dressing);
  });
}

float layer_size(std::span<const effects::ParamDef> params, const project::Calque& layer) {
  constexpr float kNoSize = 0.25f;
  const effects::ParamDef* taille = nullptr;
  for (const effects::ParamDef& p : params)
    if (p.name == "taille") {
      taille = &p;
      break;
    }
  // The effect kind decides first: without a "taille" parameter the result is 0.25, even if the
  // layer has stored such a value.
  if (!taille) return kNoSize;
  const project::EffectDef* effet = nullptr;
  if (const auto* image = std::get_if<project::sorte::Image>(&layer.sorte)) effet = &image->effet;
  if (const auto* texte = std::get_if<project::sorte::Texte>(&layer.sorte)) effet = &texte->effet;
  if (!effet) return kNoSize;
  // With a default of 0.4, a stored 0.6 gives 0.6 and a layer that stores nothing gives 0.4.
  const auto stored = effet->params.find("taille");
  return stored != effet->params.end() ? stored->second : taille->def;
}

}  // namespace ui
