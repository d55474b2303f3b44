#pragma once
// Bodies of the four help and information windows. The main window decides
// when each is open and gives it its window; a body sets `close` when its
// "Fermer" button is clicked or Escape closes the dialog
// (ui::elements::dialog_escape).
//
//   bool close = false;
//   ui::dialog_window(ui, i18n::tr("À propos de kelvaro"), [&] {
//     ui::dialogues::about(ui, close, state.notices_open);
//   });
//   state.about_open = !close;
//
// Their full content (every shortcut's explanation, a streaming help with
// its steps, the licence of each library) comes with their own screens;
// these bodies hold the texts and buttons the main window relies on.
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

// The product name (18, orange), "Version {v}", the tagline; "Fermer" (or
// Escape) sets close, "Licences…" sets close and notices_open.
void about(gui::Ui& ui, bool& close, bool& notices_open);
// The shortcuts table and its note; "Fermer" or Escape.
void shortcuts(gui::Ui& ui, bool& close);
// How the picture reaches another program (the share's name), what is good
// to know; "Fermer" or Escape.
void obs_help(gui::Ui& ui, bool& close);
// The open-source libraries kelvaro is built on; "Fermer" or Escape.
void open_source_notices(gui::Ui& ui, bool& close);

// A paragraph of a dialog body: the text in the style, wrapped at the
// bodies' one text width (420), recorded as a label.
void dialog_text(gui::Ui& ui, std::string_view text, const gui::TextStyle& style);

// A row of one plain "Fermer" button; Escape (without Ctrl) stands for it.
void close_row(gui::Ui& ui, bool& close);

}  // namespace ui::dialogues
