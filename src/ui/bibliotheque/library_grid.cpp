/*
 * Draws a library card's face with its add strip, and lays such cards out in a wrapping grid that
 * reports what was clicked. The grid works out which indices are in view and runs the per-card
 * routine on those. While a pop-up is open it also runs it on the rest, so that an open menu
 * outlives its card scrolling away. Clicks come back as values for the caller to act on.
 */
#include "ui/bibliotheque/library_grid.h"

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/menus.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/buttons.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

AddCardFace library_face(gui::Ui& ui, gui::Id strip_id, gui::Rect at, std::string_view tooltip,
                         const std::function<gui::Response(const gui::Rect& face)>& draw_face) {
  AddCardFace out;
  const gui::Rect face{at.x0, at.y0, at.x0 + kFaceW, at.y0 + kFaceH};
  const gui::Rect bar = strip_rect(face);
  const gui::Response b = ui.interact(bar, strip_id, gui::Sense::Click);
  out.strip_clicked = b.clicked;
  out.face = draw_face(face);
  // The strip and the face have been sensed by now, so the caller gets their responses even for an
  // unseen card; only painting is skipped.
  if (!ui.rect_visible(card_rect(face))) return out;
  gui::Painter p = ui.painter();
  paint_strip(p, bar, i18n::tr("Ajouter"), false, b.hovered);
  if (b.hovered) gui::tooltip(ui, [&] { gui::label(ui, tooltip, {}); });
  paint_outline(p, card_rect(face), false, out.face.hovered);
  return out;
}

GridClicks library_card_grid(gui::Ui& ui, std::size_t count, const std::set<std::string>& favourites,
                             const GridCallbacks& cb) {
  GridClicks out;
  if (count == 0) return out;
  const gui::Vec2 cursor = ui.cursor();
  const gui::Point origin{cursor.x, cursor.y};
  const float width = ui.available().x;
  const auto one = [&](std::size_t k) {
    const gui::Rect r = flow_rect(origin, width, k);
    const bool seen = ui.rect_visible(card_rect(r));
    // Out of sight only an open menu is drawn: the card is asked for only while a pop-up is open.
    if (!seen && !ui.popup_open()) return;
    const GridCard card = cb.card(k);
    const auto menu = [&] { cb.menu(k); };
    if (!seen) {
      if (gui::is_popup_open(ui, card_popup_id(card.id))) card_popup(ui, card.id, {}, {}, 0.0f, menu);
      return;
    }
    const AddCardFace f = cb.face(k, r);
    if (f.strip_clicked || f.face.double_clicked) out.add = k;
    if (el::favourite_star(ui, card.id, f.face.hovered, favourites.count(card.favourite_key) > 0,
                           {r.x0 + 15.0f, r.y0 + 15.0f}))
      out.favourite = card.favourite_key;
    const gui::Response dots = el::dots_button(ui, card.id, {r.x0 + kFaceW - 16.0f, r.y0 + 14.0f}, card.dots_tooltip);
    card_popup(ui, card.id, f.face, dots, 0.0f, menu);
  };
  const auto [first, last] = flow_in_view(ui, origin, width, count);
  for (std::size_t k = first; k < last; ++k) one(k);
  // Indices in [first, last) are done already and must not be drawn twice in a frame.
  if (ui.popup_open())
    for (std::size_t k = 0; k < count; ++k)
      if (k < first || k >= last) one(k);
  // `count` is at least 1 here, so `count - 1` cannot wrap. With origin.y 100 and a last card
  // ending at 310, a height of 210 is reserved.
  ui.allocate({ui.available().x, flow_rect(origin, width, count - 1).y1 - origin.y});
  return out;
}

}  // namespace ui::bibliotheque
