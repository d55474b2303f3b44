/*
 * Draws an effect chain and edits the vector behind it, in two phases that must not mix. While
 * drawing, the header, cards and menus see the effects through a const span and write only to
 * slots the caller owns: the remove-all flag, the pending action, the cut switch and the row
 * rectangles. apply_chain then turns those slots into edits, so an index recorded by a card still
 * names the same effect when it is used. Positions are indexes into the whole chain throughout,
 * including effects that draw no card.
 */
#include "ui/styles/chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "effects/table.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/buttons.h"
#include "ui/elements/favourites.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/styles/cards.h"

namespace ui::styles {

namespace el = ui::elements;

namespace {

constexpr gui::Colour kSelectedFill{43, 29, 12};
constexpr gui::Colour kHoveredFill{29, 29, 33};

std::string glyph(gui::Ui& ui, std::string_view name) { return ui.fonts().icon(name); }

}  // namespace

// The result runs parallel to the chain, one flag per effect. The short-circuit matters: a
// disabled or light effect stops the test before the counter moves, so it uses up none of the
// limit. With a limit of 3 and enabled heavy effects at 0, 2, 3 and 5, the counter reaches 4 at
// position 5 and only that one is flagged; switching off position 2 clears it.
std::vector<bool> ignored_effects(std::span<const project::EffectDef> chain) {
  std::vector<bool> out(chain.size(), false);
  std::size_t heavy = 0;
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (chain[i].enabled && effects::is_heavy(chain[i].kind) && ++heavy > kHeavyLimit) out[i] = true;
  return out;
}

std::string heavy_limit_text() {
  return i18n::tr_args("Au plus {n} effets lourds (Néon, ASCII, Aquarelle…) par style : les suivants sont ignorés.",
                       {{"n", std::to_string(kHeavyLimit)}});
}

void style_effects(gui::Ui& ui, std::span<const project::EffectDef> chain, bool& remove_all,
                   std::optional<ChainAction>& action, bool& style_cut) {
  ui.row(26.0f, false, [&] {
    gui::label(ui, glyph(ui, "wand-sparkles"), gui::TextStyle{gui::Family::Ui, 16.0f, el::kText});
    gui::label(ui, i18n::tr("Effets du style"), gui::TextStyle{gui::Family::Semi, 14.5f, el::kText});
    const std::string count = std::to_string(chain.size());
    const gui::TextStyle pill_text{gui::Family::Mono, 10.5f, el::kInk};
    // The pill is sized from its text, 7 points of margin on each side, so a count of two digits
    // widens it. The radius of 9 is half the height of 18, which makes the ends round.
    const gui::Vec2 ts = ui.text_size(pill_text, count);
    const gui::Rect pill = ui.allocate({ts.x + 14.0f, 18.0f});
    {
      gui::Painter p = ui.painter();
      p.rect_filled(pill, el::kAccent, gui::Rounding::all(9.0f));
      p.text_centred({pill.cx(), pill.cy()}, count, pill_text);
    }
    ui.row(26.0f, true, [&] {
      const gui::Response options = el::icon_button(ui, glyph(ui, "settings"), i18n::tr("Options des effets du style"));
      const gui::Id menu_id = gui::Id::of("options_effets_style");
      if (options.clicked) gui::open_popup(ui, menu_id);
      gui::popup_below(ui, menu_id, options.rect, 200.0f, [&] {
        if (gui::menu_item(ui, gui::MenuItem{i18n::tr("Retirer tous les effets"), {}, !chain.empty(), {}})) {
          remove_all = true;
          gui::close_current_popup(ui);
        }
      });
      if (el::icon_button(ui, glyph(ui, "dices"), i18n::tr("Remplacer les effets par 1 à 3 effets au hasard (réglages au hasard)"))
              .clicked)
        action = ChainAction::randomise();
      ui.space(6.0f);
      // The switch shows the opposite of what is stored, so it edits a local copy that is inverted
      // again on the way back. With style_cut true the switch reads off; turning it on gives
      // preview true and style_cut false.
      bool preview = !style_cut;
      el::switch_(ui, preview, gui::Id::of("apercu_style"));
      ui.hover_text(i18n::tr("Couper le style pour voir l'image sans lui"));
      style_cut = !preview;
      gui::label(ui, i18n::tr("Aperçu"), gui::TextStyle{gui::Family::Ui, 12.0f, el::kHint});
    });
  });
}

// One closure builds the entries for both ways of opening the menu, so the button and the card
// cannot drift apart. Choosing an entry only records an action for position p; the chain stays as
// it is until apply_chain.
void effect_menu(gui::Ui& ui, const gui::Response& on, std::optional<ChainAction>& action, std::size_t p, bool popup) {
  auto entries = [&] {
    if (gui::menu_item(ui, gui::MenuItem{i18n::tr("Dupliquer")})) {
      action = ChainAction::duplicate(p);
      gui::close_current_popup(ui);
    }
    if (gui::menu_item(ui, gui::MenuItem{i18n::tr("Retirer")})) {
      action = ChainAction::remove(p);
      gui::close_current_popup(ui);
    }
  };
  if (popup) {
    // The position is part of the id, so each card opens its own popup.
    const gui::Id id = gui::Id::of("menu_effet", p);
    if (on.clicked) gui::open_popup(ui, id);
    gui::popup_below(ui, id, on.rect, 0.0f, entries);
  } else {
    gui::context_menu(ui, on, entries);
  }
}

void effect_list(gui::Ui& ui, std::span<const project::EffectDef> chain, UiState& state,
                 std::vector<gui::Rect>& rows, std::optional<ChainAction>& action) {
  if (chain.empty()) el::hint(ui, i18n::tr("Glissez un effet de la bibliothèque ici."));
  // Read after the hint, so that with an empty chain the arrow is placed below the text.
  const float L = ui.cursor().x;
  const float R = L + std::fmax(ui.available().x, 0.0f);
  const gui::Rect strip = ui.allocate({R - L, 16.0f});
  {
    gui::Painter p = ui.painter();
    const float x = L + 10.0f;
    p.line({x, strip.y0 + 2.0f}, {x, strip.y0 + 10.0f}, gui::Stroke{1.5f, el::kHint});
    p.triangle_filled({x - 5.0f, strip.y1 - 8.0f}, {x + 5.0f, strip.y1 - 8.0f}, {x, strip.y1}, el::kHint);
  }
  if (chain.empty()) return;

  // Worked out once for the whole chain, because whether an effect is ignored depends on the heavy
  // ones before it.
  const std::vector<bool> ignored = ignored_effects(chain);
  bool any_ignored = false;
  // Height at which the wire last stopped. It starts at the arrow's tip and moves to the middle of
  // each card in turn.
  float prev = strip.y1;
  for (std::size_t p = 0; p < chain.size(); ++p) {
    const project::EffectDef& fx = chain[p];
    const effects::EffectKind* kind = effects::find_effect(fx.kind);
    // Leaving before the allocation means an unknown kind takes no height, and the wire runs past
    // it since prev stays put. The position still counts: a known, an unknown and a known effect
    // show badges 1 and 3, and rows gets two entries, so an index into rows is not always a chain
    // position.
    if (!kind) continue;
    // Gathered before the visibility test, so the notice under the list appears even when the
    // ignored card is scrolled out of sight.
    any_ignored = any_ignored || ignored[p];
    const bool active = fx.enabled && !ignored[p];
    const bool selected = state.selected_effect == p;
    const gui::Rect row = ui.allocate({R - L, kChainRowHeight});
    const float mid = row.cy();
    const gui::Rect card{L + 26.0f, row.y0, R, row.y1};
    if (!ui.rect_visible(row)) {
      // Hidden by the scroll area: kept in the rows, not painted.
      rows.push_back(row);
      // Without this, the wire of the next visible card would start from the last painted one
      // instead of from its neighbour.
      prev = mid;
      continue;
    }

    const gui::Id card_id = gui::Id::of("effet_style", p);
    const gui::Response r = ui.interact(card, card_id, gui::Sense::ClickAndDrag);
    if (ignored[p]) ui.hover_text(heavy_limit_text());
    const gui::Rect sw{card.x1 - 39.0f, mid - 8.0f, card.x1 - 9.0f, mid + 8.0f};
    const gui::Response s = ui.interact(sw, card_id.with("interrupteur"), gui::Sense::Click, true);
    ui.hover_text(fx.enabled ? i18n::tr("Couper l'effet") : i18n::tr("Allumer l'effet"));

    gui::Painter pa = ui.painter();
    const float wx = L + 10.0f;
    pa.line({wx, prev}, {wx, mid}, gui::Stroke{1.5f, el::kHint});
    // Only the stub and the dot dim for an inactive effect; the vertical part keeps its colour so
    // the chain still reads as one line.
    pa.line({wx, mid}, {L + 26.0f, mid}, gui::Stroke{1.5f, active ? el::kHint : el::kOutline});
    pa.circle_filled({wx, mid}, 3.5f, active ? el::kAccent : el::kOutline);
    prev = mid;

    // The switch lies inside the card, so hovering either one lights the whole card.
    const bool hovered = r.hovered || s.hovered;
    pa.rect_filled(card, selected ? kSelectedFill : hovered ? kHoveredFill : el::kCardPanel, gui::Rounding::all(8.0f));
    if (selected)
      pa.rect_stroke(card, gui::Stroke{1.5f, el::kAccent}, gui::Rounding::all(8.0f));
    else if (active)
      pa.rect_stroke(card, gui::Stroke{1.0f, hovered ? el::kHint : el::kOutline}, gui::Rounding::all(8.0f));
    else
      pa.rect_dashed(card, 8.0f, gui::Stroke{1.0f, hovered ? el::kHint : el::kOutline}, 4.0f, 3.0f);

    const gui::Rect badge{card.x0 + 10.0f, mid - 9.0f, card.x0 + 34.0f, mid + 9.0f};
    if (selected)
      pa.rect_filled(badge, el::kAccent, gui::Rounding::all(4.0f));
    else
      pa.rect_stroke(badge, gui::Stroke{1.0f, el::kOutline}, gui::Rounding::all(4.0f));
    pa.text_centred({badge.cx(), badge.cy()}, std::to_string(p + 1),
                    gui::TextStyle{gui::Family::Mono, 10.5f, selected ? el::kInk : el::kText});

    const gui::Colour ink = !active ? el::kHint : selected ? el::kAccent : el::kText;
    const EffectIcon icon = effect_icon(ui, state, fx.kind);
    const gui::Point ic{card.x0 + 54.0f, mid};
    draw_icon(pa, icon, gui::Rect{ic.x - 11.0f, ic.y - 11.0f, ic.x + 11.0f, ic.y + 11.0f}, ink, 19.0f, 2.28f);

    // Being inactive outranks reacting to sound, and it covers both an effect switched off and one
    // ignored by the heavy limit.
    const std::string status(!active ? i18n::tr("coupé") : !fx.react.empty() ? i18n::tr("réagit au son") : std::string_view());
    const float tx = card.x0 + 74.0f;
    const gui::TextRun label{gui::TextStyle{gui::Family::Ui, 12.5f, ink}, 0.0f, std::fmax(card.x1 - 48.0f - tx, 20.0f)};
    const std::string text(i18n::tr(kind->label));
    // Line height is measured on a fixed sample, so labels sit at the same height whatever letters
    // they contain. A label alone is centred on the card; with a status it moves up 7 points and
    // the status goes 9 below the middle.
    const float lh = ui.text_size(label.style, "Ag").y;
    pa.text({tx, (status.empty() ? mid : mid - 7.0f) - lh * 0.5f}, text, label);
    if (!status.empty()) {
      const gui::TextStyle st{gui::Family::Mono, 9.5f, !active ? el::kHint : el::kAccent};
      const float sh = ui.text_size(st, "Ag").y;
      pa.text({tx, mid + 9.0f - sh * 0.5f}, status, st);
    }

    pa.rect_filled(sw, active ? el::kAccent : el::kOutline, gui::Rounding::all(8.0f));
    pa.circle_filled({active ? sw.x1 - 8.0f : sw.x0 + 8.0f, mid}, 5.0f, active ? el::kInk : el::kText);

    rows.push_back(row);

    const gui::Response dots =
        el::dots_button(ui, card_id.with("options"), {sw.x0 - 22.0f, mid}, i18n::tr("Options de l'effet"));
    effect_menu(ui, dots, action, p, true);
    effect_menu(ui, r, action, p, false);

    // The switch is tested first, and a click on the dots is excluded, so neither toggling nor
    // opening the menu also selects the card. This comes after the menus, so a click handled here
    // replaces an entry chosen in the same frame.
    if (s.clicked)
      action = ChainAction::toggle(p);
    else if (r.clicked && !dots.clicked)
      action = ChainAction::select(p);
    // The payload carries the chain position, which comes back as drag.position when the card is
    // dropped.
    if (r.drag_started) ui.set_payload(elements::CardDrag{elements::CardDrag::ChainEffect, p, text});
  }
  if (any_ignored) {
    ui.space(6.0f);
    el::hint(ui, heavy_limit_text());
  }
}

bool apply_chain(std::vector<project::EffectDef>& effects, std::optional<std::size_t>& selected, bool remove_all,
                 const std::optional<ChainAction>& action,
                 const std::function<std::vector<project::EffectDef>()>& random_chain) {
  // Removing everything wins over any pending action, whose position would no longer name an
  // effect.
  if (remove_all) {
    effects.clear();
    selected.reset();
    return true;
  }
  if (!action) return false;
  const std::size_t n = effects.size();
  const std::size_t p = action->position;
  switch (action->kind) {
    case ChainAction::Kind::Drop: {
      if (action->drag.kind != elements::CardDrag::ChainEffect) return false;
      const std::size_t from = action->drag.position;
      // The insertion point may equal n, meaning after the last effect, whereas the source must be
      // an existing one.
      if (from >= n || p > n) return false;
      project::EffectDef moved = std::move(effects[from]);
      effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(from));
      // Erasing the source shifts later effects down by one, so an insertion point beyond it drops
      // by one too. In A B C D, moving 0 to insertion 3 gives index 2 and B C A D; moving 3 to
      // insertion 1 stays 1 and gives A D B C.
      const std::size_t to = std::min(from < p ? p - 1 : p, effects.size());
      effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
      selected = to;
      return true;
    }
    case ChainAction::Kind::Select:
      if (p >= n) return false;
      selected = p;
      // Selecting touches only the interface state, so it returns false and leaves the project
      // unmodified.
      return false;
    case ChainAction::Kind::Toggle:
      if (p >= n) return false;
      effects[p].enabled = !effects[p].enabled;
      return true;
    case ChainAction::Kind::Remove:
      if (p >= n) return false;
      effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(p));
      // Cleared because the old index would now name the following effect, or none.
      selected.reset();
      return true;
    case ChainAction::Kind::Duplicate: {
      if (p >= n) return false;
      project::EffectDef copy = effects[p];
      effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(p + 1), std::move(copy));
      selected = p + 1;
      return true;
    }
    case ChainAction::Kind::Randomise:
      // Without a generator the chain becomes empty. Selection 0 is then out of range, which
      // settings_column corrects before using it.
      effects = random_chain ? random_chain() : std::vector<project::EffectDef>{};
      selected = 0;
      return true;
  }
  return false;
}

}  // namespace ui::styles
