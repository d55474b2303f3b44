#pragma once
// The system `live::keyboard` (main chain step 6, Live screen shortcuts):
// the keys that went down this frame, unless the Live screen is hidden, a
// widget or a dialog holds the keyboard, learn mode is on or Control, Alt
// or Super is held; keys bound to a control keep their binding only. The
// rules live in live/keyboard.h; this system fills them from the world and
// carries out the requests for the recorder (E), the project's dressing
// (H), playback (Space) and the output window (F, Escape).
#include "ecs/system.h"

namespace live {

inline constexpr const char* kKeyboard = "live::keyboard";
void keyboard(ecs::SystemContext& ctx);

}  // namespace live
