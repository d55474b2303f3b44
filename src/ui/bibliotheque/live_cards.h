#pragma once
// The Styles and Habillages columns' cards: "Aucun style" / "Aucun habillage"
// first, then the active playlist's styles or dressings. A click puts one on
// the output, "Modifier" opens its workshop, the dots or a right click give
// its menu, a drag moves it in the playlist's list.
//
//   CardRects rects;
//   live_style_cards(ui, ctx, req, rects);       // inside the column's scroll area
//   list_drop(ui, area, rects, ...);             // see live_columns.cpp
//
// Cards carry the position of their entry in the playlist's `styles` or
// `habillages` (ids without a record draw no card but keep their place).
#include "gui/ui.h"
#include "ui/bibliotheque/requests.h"

namespace ui::bibliotheque {

void live_style_cards(gui::Ui& ui, Context& c, ColumnRequests& req, CardRects& rects);
void live_habillage_cards(gui::Ui& ui, Context& c, ColumnRequests& req, CardRects& rects);

// The columns' drops: style payloads over the style list, dressing payloads
// over the dressing list; the empty line 170 right of the area's edge.
void style_list_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<Drop>& drop);
void habillage_list_drop(gui::Ui& ui, const gui::Rect& area, const CardRects& rects, std::optional<Drop>& drop);

}  // namespace ui::bibliotheque
