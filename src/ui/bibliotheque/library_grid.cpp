#include "ui/bibliotheque/library_grid.h"

#include <vector>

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
  const gui::Vec2 origin = ui.cursor();
  const std::vector<gui::Rect> layout = flow_layout({origin.x, origin.y}, ui.available().x, count);
  for (std::size_t k = 0; k < count; ++k) {
    const GridCard card = cb.card(k);
    const gui::Rect& r = layout[k];
    const auto menu = [&] { cb.menu(k); };
    if (!ui.rect_visible(card_rect(r))) {
      if (gui::is_popup_open(ui, card_popup_id(card.id))) card_popup(ui, card.id, {}, {}, 0.0f, menu);
      continue;
    }
    const AddCardFace f = cb.face(k, r);
    if (f.strip_clicked || f.face.double_clicked) out.add = k;
    if (el::favourite_star(ui, card.id, f.face.hovered, favourites.count(card.favourite_key) > 0,
                           {r.x0 + 15.0f, r.y0 + 15.0f}))
      out.favourite = card.favourite_key;
    const gui::Response dots = el::dots_button(ui, card.id, {r.x0 + kFaceW - 16.0f, r.y0 + 14.0f}, card.dots_tooltip);
    card_popup(ui, card.id, f.face, dots, 0.0f, menu);
  }
  if (!layout.empty()) ui.allocate({ui.available().x, layout.back().y1 - origin.y});
  return out;
}

}  // namespace ui::bibliotheque
