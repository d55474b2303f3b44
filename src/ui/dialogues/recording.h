#pragma once
// Bodies of the two windows that protect recordings: "Enregistrement
// interrompu" (a recording a previous run left unfinished) and
// "Enregistrement en cours" (the main window closed during a recording).
// The main window decides when each is shown and carries out the answers;
// the second steps' flags live in its widget memory from frame to frame.
//
//   bool confirm = ..., confirmed = false, recover = false, later = false;
//   ui::modal_window(ui, "Enregistrement interrompu", Raise::Question, nullptr, [&] {
//     ui::dialogues::interrupted_recording(ui, name, confirm, confirmed, recover, later);
//   });
//
// "Plus tard" and, in a second step, "Annuler" stand for Escape.
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

// The offer of one interrupted recording by its name (340 wide): the
// question, its hint, then in the first step:
// "Récupérer" (recover), "Plus tard" (later), "Supprimer…" (raises
// confirm_delete); second step: "Supprimer" (delete_confirmed), "Annuler"
// (lowers confirm_delete).
void interrupted_recording(gui::Ui& ui, std::string_view name, bool& confirm_delete, bool& delete_confirmed,
                           bool& recover, bool& later);

// 340 wide. While the recording is written (quit_after_writing) only the
// writing message, Escape taken. Otherwise first step: "L'arrêter et le garder" (stop_and_keep),
// "Annuler" (cancel_quit), "Quitter sans le garder…" (raises
// confirm_quit_without); second step: "Quitter sans le garder"
// (quit_without), "Annuler" (lowers confirm_quit_without).
void quit_while_recording(gui::Ui& ui, bool quit_after_writing, bool& confirm_quit_without, bool& quit_without,
                          bool& stop_and_keep, bool& cancel_quit);

}  // namespace ui::dialogues
