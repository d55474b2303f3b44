/*
 * Draws the card that trails the pointer during a drag, reading the payload and the pointer afresh
 * on every call and keeping nothing between frames.
 */
#include "ui/bibliotheque/drag_picture.h"

#include <cmath>

#include "gui/painter.h"
#include "i18n/i18n.h"
#include "ui/elements/card_drag.h"
#include "ui/elements/lists.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

gui::Rect drag_picture_rect(gui::Vec2 pointer) {
  return {pointer.x + 10.0f, pointer.y + 10.0f, pointer.x + 150.0f, pointer.y + 50.0f};
}

void drag_picture(gui::Ui& ui) {
  const el::CardDrag* d = ui.payload<el::CardDrag>();
  if (!d || (d->kind != el::CardDrag::StripScene && d->kind != el::CardDrag::LiveStyle)) return;
  const gui::Vec2 p = ui.input().pointer();
  // A NaN or infinite pointer would give a rectangle with no usable place, so nothing is painted
  // for that frame.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  const gui::Rect r = drag_picture_rect(p);
  gui::Painter painter = ui.painter(gui::Layer::Foreground);
  painter.rect_filled(r, gui::Colour(17, 17, 19, 242), gui::Rounding::all(6.0f));
  el::CardFace face;
  face.title = d->text;
  face.kind = i18n::tr("déplacer");
  face.selected = true;
  el::paint_card(ui, painter, r, face);
}

}  // namespace ui::bibliotheque
