#pragma once
// What every card of the library draws around its picture: the 160 x 26
// strip under it (a button or a plain band), the outline of both parts and
// the flash ring of a card just added. One painter for the live cards and
// the library panels' cards.
//
//   const gui::Rect face = ..., bar = strip_rect(face);
//   el::paint_card(ui, p, face, {.title = name, .number = n, .selected = live, .square_bottom = true});
//   paint_strip(p, bar, i18n::tr("Modifier"), live, bar_hovered);
//   paint_outline(p, card_rect(face), live, hovered);
//   paint_flash(p, card_rect(face), flash_strength(now - flash.at));
#include <string_view>

#include "gui/painter.h"

namespace ui::bibliotheque {

inline constexpr float kFaceW = 160.0f, kFaceH = 90.0f, kStripH = 26.0f, kCardGap = 10.0f;

inline gui::Rect strip_rect(const gui::Rect& face) { return {face.x0, face.y1, face.x1, face.y1 + kStripH}; }
inline gui::Rect card_rect(const gui::Rect& face) { return {face.x0, face.y0, face.x1, face.y1 + kStripH}; }

// The strip: live (orange, lighter when hovered) or dark ((18, 18, 20),
// (52, 52, 58) when hovered), bottom corners rounded 6, the label centred
// in 11.5 points (dark on orange, else light when hovered, grey at rest).
void paint_strip(gui::Painter& p, const gui::Rect& bar, std::string_view label, bool live, bool hovered);
// Around picture and strip, outside the edge, corners 6: 1.5 orange when
// live, else 1 point grey when hovered and (52, 52, 58) at rest.
void paint_outline(gui::Painter& p, const gui::Rect& card, bool live, bool hovered);
// The ring 2 points outside the card, 3 wide, corners 8, orange at the
// strength (nothing at 0).
void paint_flash(gui::Painter& p, const gui::Rect& card, float strength);

}  // namespace ui::bibliotheque
