/*
 * Paints the parts of a library card around its picture, each from the rectangle and flags it is
 * given, and keeps no state between calls.
 */
#include "ui/bibliotheque/card_face.h"

#include "ui/elements/look.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

void paint_strip(gui::Painter& p, const gui::Rect& bar, std::string_view label, bool live, bool hovered) {
  const gui::Colour fill = live ? (hovered ? gui::Colour(255, 176, 74) : el::kAccent)
                                : (hovered ? el::kOutline : gui::Colour(18, 18, 20));
  p.rect_filled(bar, fill, gui::Rounding::bottom(6));
  const gui::Colour ink = live ? el::kInk : hovered ? el::kText : el::kHint;
  p.text_centred({bar.cx(), bar.cy()}, label, {gui::Family::Ui, 11.5f, ink});
}

void paint_outline(gui::Painter& p, const gui::Rect& card, bool live, bool hovered) {
  const float w = live ? 1.5f : 1.0f;
  const gui::Colour c = live ? el::kAccent : hovered ? el::kHint : el::kOutline;
  const float h = w * 0.5f;
  // Pushing the path out by half the stroke's width keeps the line off the picture: a live card's
  // 1.5 stroke is moved by 0.75.
  p.rect_stroke({card.x0 - h, card.y0 - h, card.x1 + h, card.y1 + h}, gui::Stroke{w, c}, gui::Rounding::all(6));
}

void paint_flash(gui::Painter& p, const gui::Rect& card, float strength) {
  // Written as a negation so that NaN is turned away along with zero and negative strengths.
  if (!(strength > 0.0f)) return;
  p.rect_stroke({card.x0 - 2.0f, card.y0 - 2.0f, card.x1 + 2.0f, card.y1 + 2.0f},
                gui::Stroke{3.0f, el::scaled(el::kAccent, strength)}, gui::Rounding::all(8));
}

}  // namespace ui::bibliotheque
