/*
 * Builds the library's cards for a mode by appending cards made from effect kinds, project styles
 * or stored templates to one list. The favourites mode gathers all three sources in that order and
 * filters them by card key, so a favourite whose style or template no longer exists yields no
 * card.
 */
#include "ui/elements/styles/style_choices.h"

#include "effects/table.h"

namespace ui::elements {

namespace {

void add_styles(std::vector<effects::LibraryCard>& out, const std::vector<project::StyleDef>& styles) {
  for (const project::StyleDef& s : styles) out.push_back(effects::style_card(s));
}

void add_templates(std::vector<effects::LibraryCard>& out, const std::vector<project::StyleDef>& templates) {
  for (const project::StyleDef& s : templates) out.push_back(effects::style_model_card(s));
}

}  // namespace

std::vector<effects::LibraryCard> effect_kind_cards() {
  std::vector<effects::LibraryCard> out;
  const std::vector<const effects::EffectKind*> rows = effects::library_list();
  out.reserve(rows.size());
  for (const effects::EffectKind* k : rows) out.push_back(effects::effect_card(*k));
  return out;
}

std::vector<effects::LibraryCard> style_choices(const std::vector<project::StyleDef>& styles, const UiState& state,
                                                unsigned mode) {
  std::vector<effects::LibraryCard> out;
  switch (mode) {
    case 1: add_styles(out, styles); break;
    case 3: add_templates(out, state.style_templates); break;
    case 2: {
      // Nothing to build when no card can be a favourite.
      if (state.favourites.empty()) break;
      // Favourites are matched on the key a card carries, so the cards are made before they are
      // filtered.
      std::vector<effects::LibraryCard> all = effect_kind_cards();
      add_styles(all, styles);
      add_templates(all, state.style_templates);
      // Walking the full list keeps its order in the result; cards are moved because the list is
      // dropped afterwards.
      for (effects::LibraryCard& c : all)
        if (state.favourites.count(c.key)) out.push_back(std::move(c));
      break;
    }
    default: out = effect_kind_cards(); break;
  }
  return out;
}

}  // namespace ui::elements
