#pragma once
// The small card that follows the pointer while a scene of the strip or a
// live style card is dragged: 140 x 40 at the pointer plus (10, 10) on the
// top layer, the payload's text over "déplacer". Other payloads show none.
//
//   drag_picture(ui);   // once a frame, after the library panels
#include "gui/ui.h"

namespace ui::bibliotheque {

// The picture's rectangle for a pointer position.
gui::Rect drag_picture_rect(gui::Vec2 pointer);

void drag_picture(gui::Ui& ui);

}  // namespace ui::bibliotheque
