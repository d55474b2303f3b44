#pragma once
// The cards of the style and effect pickers: one per effect kind, per
// project style and per style template. A card carries a ready-made chain:
// choosing an effect card gives a one-effect style, a style card a copy of
// that style's effects.
//
//   effects::LibraryCard c = effects::effect_card(*effects::find_effect("zoom"));
//   // c.key "fxe:zoom", c.category "Espace", c.chain = {new_effect("zoom")}
//   char32_t glyph = effects::icon_index("zoom");   // the icon font's "zoom-in"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/table.h"
#include "project/style.h"

namespace effects {

struct LibraryCard {
  std::string key;    // "fxe:" + effect id, "fxs:" + style id, "fxm:" + template id
  std::string title;  // translated label, or the style's name
  std::string text;   // translated description, or the style summary
  std::vector<project::EffectDef> chain;
  std::optional<std::string> style_id;  // the project style's id ("fxs:" cards only)
  // French library category ("Couleur", "Espace", ...), translated where it
  // is drawn; empty on style cards and for the kind "image".
  std::string category;
};

LibraryCard effect_card(const EffectKind& kind);
// A style of the project.
LibraryCard style_card(const project::StyleDef& style);
// A style template of the template library.
LibraryCard style_model_card(const project::StyleDef& style);

// The glyph of an effect kind's icon in the icon font (through the font's
// code-point table, gui::IconTable); the "sparkles" icon for an id the
// effect table does not list; 0 when the font's table cannot be read.
char32_t icon_index(std::string_view id);

}  // namespace effects
