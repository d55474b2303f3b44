#pragma once
// The style being edited as a chain of effect cards (the workshop's middle
// column): its header (count, options, dice, preview switch) and one card
// per effect joined by a wire. Drawing changes nothing but the preview
// switch and the drag payload: the header, the cards and the effect menu
// leave a remove-all request or one pending ChainAction, which the workshop
// applies after drawing with apply_chain.
//
//   bool remove_all = false;
//   std::optional<ui::styles::ChainAction> action;
//   std::vector<gui::Rect> rows;
//   ui::styles::style_effects(ui, chain, remove_all, action, state.style_cut);
//   gui::scroll_area(ui, id, h, [&] { ui::styles::effect_list(ui, chain, state, rows, action); });
//   if (apply_chain(style->effects, state.selected_effect, remove_all, action, random_chain)) project.modified = true;
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "gui/ui.h"
#include "project/style.h"
#include "ui/elements/card_drag.h"
#include "ui/state/ui_state.h"

namespace ui::styles {

// Enabled heavy effects past this many are left out by the effects pass.
inline constexpr std::size_t kHeavyLimit = 3;
inline constexpr float kChainRowHeight = 46.0f;

// The one pending change of a frame (a later one replaces an earlier one).
struct ChainAction {
  enum class Kind : std::uint8_t { Drop, Select, Toggle, Remove, Duplicate, Randomise };
  Kind kind = Kind::Select;
  std::size_t position = 0;  // the effect's position; for Drop the insertion position
  elements::CardDrag drag;   // Drop: what was dropped
  bool operator==(const ChainAction&) const = default;

  static ChainAction drop(elements::CardDrag d, std::size_t insertion) { return {Kind::Drop, insertion, std::move(d)}; }
  static ChainAction select(std::size_t p) { return {Kind::Select, p, {}}; }
  static ChainAction toggle(std::size_t p) { return {Kind::Toggle, p, {}}; }
  static ChainAction remove(std::size_t p) { return {Kind::Remove, p, {}}; }
  static ChainAction duplicate(std::size_t p) { return {Kind::Duplicate, p, {}}; }
  static ChainAction randomise() { return {Kind::Randomise, 0, {}}; }
};

// Which effects of a chain the effects pass leaves out: the enabled heavy
// ones from the fourth on, in chain order.
std::vector<bool> ignored_effects(std::span<const project::EffectDef> chain);

// The heavy-limit text, translated.
std::string heavy_limit_text();

// The header row: the wand, "Effets du style", the count pill (every
// effect, unknown kinds too), then from the right the options button (its
// menu's "Retirer tous les effets"), the dice, the preview switch and
// "Aperçu". The switch flips `style_cut` at once.
void style_effects(gui::Ui& ui, std::span<const project::EffectDef> chain, bool& remove_all,
                   std::optional<ChainAction>& action, bool& style_cut);

// The chain in the available width: the start arrow, then a card per effect
// of a known kind (the others keep their positions but draw nothing); each
// drawn row's rectangle is appended to `rows`. A drag started on a card sets
// the toolkit's payload to the chain kind of CardDrag.
void effect_list(gui::Ui& ui, std::span<const project::EffectDef> chain, UiState& state,
                 std::vector<gui::Rect>& rows, std::optional<ChainAction>& action);

// The effect menu ("Dupliquer", "Retirer") for position p: under `on` when
// `popup` is set (a button), else as the context menu of `on` (a card).
void effect_menu(gui::Ui& ui, const gui::Response& on, std::optional<ChainAction>& action, std::size_t p,
                 bool popup);

// Applies the frame's requests to the style's effects and the selection;
// true when the style changed (the project is then modified). A position
// that is not one of the effects, or a drop of another kind, does nothing.
// `random_chain` makes the dice's new chain.
bool apply_chain(std::vector<project::EffectDef>& effects, std::optional<std::size_t>& selected, bool remove_all,
                 const std::optional<ChainAction>& action,
                 const std::function<std::vector<project::EffectDef>()>& random_chain);

}  // namespace ui::styles
