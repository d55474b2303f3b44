#pragma once
// The body of a notice window (360 wide): the text at 13 points, 8 points,
// and an "OK" button in
// the accent look. `ok` is set when the button is clicked or Escape closes
// the dialog (ui::elements::dialog_escape).
//
//   bool ok = false;
//   ui::modal_window(ui, "Attention", ui::dialogues::Raise::Question, nullptr,
//                    [&] { ui::dialogues::message(ui, state.pending_notices.front(), ok); });
//   if (ok) state.pending_notices.erase(state.pending_notices.begin());
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

void message(gui::Ui& ui, std::string_view text, bool& ok);

}  // namespace ui::dialogues
