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
  p.rect_stroke({card.x0 - h, card.y0 - h, card.x1 + h, card.y1 + h}, gui::Stroke{w, c}, gui::Rounding::all(6));
}

void paint_flash(gui::Painter& p, const gui::Rect& card, float strength) {
  if (!(strength > 0.0f)) return;
  p.rect_stroke({card.x0 - 2.0f, card.y0 - 2.0f, card.x1 + 2.0f, card.y1 + 2.0f},
                gui::Stroke{3.0f, el::scaled(el::kAccent, strength)}, gui::Rounding::all(8));
}

void paint_card(gui::Painter& p, const gui::Rect& face, const CardPicture& card) {
  p.rect_filled(face, el::kInk, gui::Rounding::top(6));
  if (card.texture && *card.texture) {
    const gui::Colour tint = card.dimmed ? el::scaled(gui::Colour(255, 255, 255), 0.35f) : gui::Colour(255, 255, 255);
    const gui::Point uv0{0.0f, card.texture->bottom_up ? 1.0f : 0.0f}, uv1{1.0f, card.texture->bottom_up ? 0.0f : 1.0f};
    p.image(*card.texture, face, uv0, uv1, tint, gui::Rounding::top(6));
  }
  // A shade under the title so it reads over any picture.
  p.rect_filled({face.x0, face.y1 - 24.0f, face.x1, face.y1}, el::kShade170);
  gui::TextRun title{{gui::Family::Ui, 12.5f, el::kText}};
  title.max_width = face.width() - 16.0f;
  title.align_bottom = true;
  p.text({face.x0 + 8.0f, face.y1 - 5.0f}, card.title, title);
  if (!card.caption.empty()) {
    gui::TextRun cap{{gui::Family::Mono, 9.5f, el::kHint}};
    cap.max_width = face.width() - 16.0f;
    p.text({face.x0 + 8.0f, face.y0 + 6.0f}, el::upper_case(card.caption), cap);
  }
  if (card.badge) {
    const gui::TextStyle st{gui::Family::Mono, 10.5f, card.selected ? el::kInk : el::kText};
    const gui::Rect b{face.x0 + 6.0f, face.y0 + 6.0f, face.x0 + 30.0f, face.y0 + 22.0f};
    p.rect_filled(b, card.selected ? el::kAccent : el::kShade190, gui::Rounding::all(4));
    p.text_centred({b.cx(), b.cy()}, *card.badge, st);
  }
  p.rect_stroke(face, gui::Stroke{1.0f, card.hovered ? el::kHint : el::kOutline}, gui::Rounding::top(6), true);
}

}  // namespace ui::bibliotheque
