#pragma once
// Body of the crash notice "kelvaro s'est fermé brusquement" (400 wide): what
// happened, the report's error line, what the report holds, then the answers.
//
//   bool send = false, decline = false;
//   ui::modal_window(ui, "kelvaro s'est fermé brusquement", Raise::Information, nullptr, [&] {
//     ui::dialogues::crash_report(ui, summary, send, decline);
//   });
//
// Escape is taken by the body and answers nothing: the notice stays until a
// button is clicked. Returns whether Escape was pressed.
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

bool crash_report(gui::Ui& ui, std::string_view summary, bool& send, bool& decline);

}  // namespace ui::dialogues
