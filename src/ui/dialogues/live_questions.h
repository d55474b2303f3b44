#pragma once
// The two questions of the live panel's transport strip, drawn inside the
// dialog frame by the panel while their open state holds:
//
//   bool yes = false, no = false;
//   ui::dialogues::dialog_frame(ui, i18n::tr("Changer de playlist"), ui::dialogues::Raise::Question,
//                               [&] { ui::dialogues::change_playlist(ui, name, yes, no); });
//
// restore_ruptures asks before the detected section breaks are restored
// (the performer's edits on the song go); change_playlist before a switch
// throws away the scenes and styles placed on the song for the previous
// playlist. Escape answers "Annuler" / "Non".
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

void restore_ruptures(gui::Ui& ui, bool& confirm, bool& cancel);
void change_playlist(gui::Ui& ui, std::string_view playlist, bool& confirm, bool& cancel);

}  // namespace ui::dialogues
