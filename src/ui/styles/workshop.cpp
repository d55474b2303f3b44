/*
 * Lays out the three columns of the style editor and applies what each one asks before the next is
 * drawn. Effects added from the library therefore show in the chain in the same frame, and the
 * settings column sees the chain and selection after any drop or removal. The column fractions
 * make a round trip through the state: they are limited on entry, used for this frame's layout,
 * then stored again with any dragged value for the next frame.
 */
#include "ui/styles/workshop.h"

#include <algorithm>
#include <cmath>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/card_drag.h"
#include "ui/elements/buttons.h"
#include "ui/elements/favourites.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/styles/chain.h"
#include "ui/styles/library.h"
#include "ui/styles/reactions.h"

namespace ui::styles {

namespace el = ui::elements;

namespace {

constexpr gui::Colour kSeparator{38, 38, 42};

// Null without an id or when no style has it, as after a deletion. The pointer leads into the
// project's vector, so look the style up again after anything that may add or remove styles.
project::StyleDef* find_style(project::Project& p, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (project::StyleDef& s : p.styles)
    if (s.id == *id) return &s;
  return nullptr;
}

}  // namespace

std::optional<float> column_separator(gui::Ui& ui, gui::Id id, float x, gui::Rect r, float W) {
  const gui::Response s = ui.interact({x - 4.0f, r.y0, x + 4.0f, r.y1}, id, gui::Sense::Drag);
  // The frame that starts the drag counts too, so a fraction is returned from the first one on.
  const bool dragged = s.dragging || s.drag_started;
  if (s.hovered || dragged) ui.set_cursor_shape(gui::Cursor::ResizeHorizontal);
  gui::Stroke line{1.0f, kSeparator};
  if (dragged) line = ui.style().pressed.bg_stroke;
  else if (s.hovered) line = ui.style().hovered.bg_stroke;
  ui.painter().line({x, r.y0}, {x, r.y1}, line);
  if (!dragged) return std::nullopt;
  // Not limited here: with the rectangle starting at 100 and W at 1000, a pointer at 500 gives
  // 0.4, but one outside gives less than 0 or more than 1. The column splits bring it back into
  // range.
  return (ui.input().pointer().x - r.x0) / std::fmax(W, 1.0f);
}

Splits column_splits(std::array<float, 2>& f, float left, float width) {
  const float W = std::fmax(std::isfinite(width) ? width : 1.0f, 1.0f);
  if (f[0] == 0.0f && f[1] == 0.0f) f = {0.4f, 0.7f};
  // 1000 points give 0.22; 500 would give 0.44 and is capped at 0.3. Three minimum columns thus
  // take at most 0.9 of the width and the limits below cannot cross by more than rounding.
  const float m = std::fmin(220.0f / W, 0.3f);
  // A non-finite value falls to the lower limit, and the upper limit is raised to the lower one if
  // needed because std::clamp is undefined when they are reversed.
  auto clamp = [](float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, std::fmax(lo, hi)) : lo; };
  Splits s;
  s.s1 = clamp(f[0], m, 1.0f - 2.0f * m);
  // Depends on the first split already being limited, so the first separator pushes the second. At
  // 1000 wide, {0.9, 0.5} becomes 0.56, then 0.78, which puts the lines at 560 and 780 from the
  // left.
  s.s2 = clamp(f[1], s.s1 + m, 1.0f - m);
  s.x1 = std::round(left + W * s.s1);
  s.x2 = std::round(left + W * s.s2);
  return s;
}

// Expects the rows from top to bottom and returns a gap from 0 to the row count. With middles at
// 10, 40 and 70, a pointer at 50 gives 2; one exactly on a middle goes after that row.
std::size_t insertion_position(std::span<const gui::Rect> rows, float pointer_y) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].cy() > pointer_y) return i;
  return rows.size();
}

float insertion_line_y(std::span<const gui::Rect> rows, std::size_t position, float column_top) {
  // Tested first, since the last line reads the back row, which an empty span does not have.
  if (rows.empty()) return column_top + 60.0f;
  if (position < rows.size()) return rows[position].y0 - 3.0f;
  return rows.back().y1 + 3.0f;
}

void styles_workshop(gui::Ui& ui, project::Project& project, UiState& state,
                     const std::function<std::vector<project::EffectDef>()>& random_chain,
                     const effects::FxRuntime* runtime) {
  const gui::Vec2 c = ui.cursor(), av = ui.available();
  const gui::Rect R{c.x, c.y, c.x + std::fmax(av.x, 0.0f), c.y + std::fmax(av.y, 0.0f)};
  const float W = std::fmax(R.width(), 1.0f);
  // Copied, so every later look-up in this frame means the same style even if the state changes
  // while the columns are drawn.
  const std::optional<std::string> id = state.styles_workshop;

  if (!find_style(project, id)) {
    ui.child(gui::Id::of("atelier_vide"), {R.x0 + 16.0f, R.y0 + 12.0f, R.x1 - 16.0f, R.y1 - 12.0f},
             [&] { el::hint(ui, i18n::tr("Choisissez un style à gauche, ou créez-en un.")); });
    return;
  }
  std::array<float, 2> fractions = state.workshop_columns;
  const Splits sp = column_splits(fractions, R.x0, W);
  state.workshop_columns = fractions;  // the starting fractions once set

  // Column 1: the effects library.
  const std::vector<effects::LibraryCard> cards = effect_cards();
  LibraryRequests lib;
  ui.child(gui::Id::of("atelier_bibliotheque"), {R.x0 + 14.0f, R.y0 + 10.0f, sp.x1 - 14.0f, R.y1 - 10.0f}, [&] {
    effects_library(ui, state.effects_filter);
    ui.space(4.0f);
    const gui::Vec2 at = ui.cursor();
    ui.child(gui::Id::of("atelier_puces"), {at.x, at.y, at.x + std::fmax(ui.available().x, 1.0f), at.y + 30.0f}, [&] {
      category_chips(ui, cards, state.favourites, state.effects_category, state.effects_favourites_only);
    }, true);
    // The chips were placed in a rectangle of their own; this takes their 30 points from the
    // column so that the cards start below them.
    ui.allocate({1.0f, 30.0f});
    ui.space(6.0f);
    // Worked out after the chips so that a category picked there filters this very frame. The
    // pointers refer to the cards vector, which must outlive the grid.
    const std::vector<const effects::LibraryCard*> shown = visible_cards(cards, state);
    gui::scroll_area(ui, gui::Id::of("atelier_cartes"), std::fmax(ui.available().y, 1.0f),
                     [&] { effect_grid(ui, shown, state, lib); });
  });
  if (lib.append) {
    // An empty request is skipped, as the index below would wrap around on an empty chain.
    // Otherwise the last added effect is selected: three effects plus two select index 4.
    if (project::StyleDef* st = find_style(project, id); st && !lib.append->empty()) {
      st->effects.insert(st->effects.end(), lib.append->begin(), lib.append->end());
      state.selected_effect = st->effects.size() - 1;
      project.modified = true;
    }
  }
  if (lib.favourite) el::toggle_favourite(state, project, *lib.favourite);

  // Column 2: the chain, drawn from a copy.
  project::StyleDef* style = find_style(project, id);
  if (!style) return;
  const std::vector<project::EffectDef> chain = style->effects;
  bool remove_all = false;
  std::optional<ChainAction> action;
  // Filled while the list is drawn; the drop below needs these rectangles to find its position, so
  // it has to come after.
  std::vector<gui::Rect> rows;
  const gui::Rect col2{sp.x1 + 16.0f, R.y0 + 10.0f, sp.x2 - 16.0f, R.y1 - 10.0f};
  ui.child(gui::Id::of("atelier_chaine"), col2, [&] {
    style_effects(ui, chain, remove_all, action, state.style_cut);
    ui.space(6.0f);
    gui::scroll_area(ui, gui::Id::of("atelier_chaine_liste"), std::fmax(ui.available().y, 1.0f),
                     [&] { effect_list(ui, chain, state, rows, action); });
  });

  // A chain row dragged over column 2: the insertion line, the drop on release.
  if (const el::CardDrag* d = ui.payload<el::CardDrag>(); d && d->kind == el::CardDrag::ChainEffect) {
    const gui::Vec2 ptr = ui.input().pointer();
    if (col2.contains(ptr.x, ptr.y)) {
      const std::size_t pos = insertion_position(rows, ptr.y);
      const float y = insertion_line_y(rows, pos, col2.y0);
      // A scrolled row can lie outside the column, so the line is left out there, though the drop
      // still counts.
      if (y >= col2.y0 - 2.0f && y <= col2.y1 + 2.0f)
        ui.painter(gui::Layer::Foreground).line({col2.x0 + 26.0f, y}, {col2.x1, y}, gui::Stroke{3.0f, el::kAccent});
      // The whole column is the target rather than a widget, so its response is built by hand; the
      // pointer test above justifies marking it hovered.
      gui::Response target;
      target.rect = col2;
      target.hovered = true;
      // A drop replaces any action the rows asked for in the same frame.
      if (auto dropped = ui.take_dropped<el::CardDrag>(target))
        action = ChainAction::drop(*dropped, pos);
    }
  }
  // The one place where the chain's own requests reach the real effects. It comes before the
  // settings column, which would otherwise show the old selection.
  if (apply_chain(style->effects, state.selected_effect, remove_all, action, random_chain)) project.modified = true;

  // Column 3: the selected effect's settings.
  ui.child(gui::Id::of("atelier_reglages"), {sp.x2, R.y0, R.x1, R.y1}, [&] {
    gui::scroll_area(ui, gui::Id::of("atelier_reglages_defilement"), std::fmax(R.height(), 1.0f),
                     [&] { settings_column(ui, project, state, runtime); });
  });

  // The separators, then the fractions: the dragged value as it is, else the clamped ones.
  std::array<float, 2> stored{sp.s1, sp.s2};
  // Drawn after the columns, with this frame's positions; a drag moves the layout on the next
  // frame.
  if (auto f = column_separator(ui, gui::Id::of("atelier_separation", 0), sp.x1, R, W)) stored[0] = *f;
  if (auto f = column_separator(ui, gui::Id::of("atelier_separation", 1), sp.x2, R, W)) stored[1] = *f;
  state.workshop_columns = stored;
  // The columns used explicit rectangles, so the whole area is claimed here for the enclosing
  // layout.
  ui.allocate({R.width(), R.height()});
}

}  // namespace ui::styles
