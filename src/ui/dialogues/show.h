#pragma once
// Bodies of the main window's questions about the running show, a
// recording and a playlist. The main window decides when each is open,
// gives it its window and acts on the answers (flags made false before the
// window is drawn, read right after it); the step flags are the owner's,
// kept across frames, and the rows raise or lower them.
//
//   bool keep = false, cancel = false, discard = false;
//   ui::modal_window(ui, "Enregistrement en cours", Raise::Question, nullptr, [&] {
//     ui::dialogues::quit_while_recording(ui, writing, discard_step, keep, cancel, discard);
//   });
#include <cstddef>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

// "Enregistrement en cours" (340 wide). While the file is written
// (`writing`): that sentence alone, no button, Escape taken. In the second
// step (`discard_step`): "Quitter sans le garder" sets `discard`; "Annuler"
// and Escape lower the step. Otherwise "L'arrêter et le garder" sets `keep`,
// "Annuler" and Escape `cancel`, "Quitter sans le garder…" raises the step.
void quit_while_recording(gui::Ui& ui, bool writing, bool& discard_step, bool& keep, bool& cancel, bool& discard);

// "Spectacle en cours" (340 wide): the held request, the first reason that
// holds as a hint, then its confirm label (destructive) and "Annuler".
enum class HeldRequest : std::uint8_t { OpenProject, NewProject, Quit };
struct RunningShow {
  HeldRequest request = HeldRequest::Quit;
  std::string project;  // OpenProject: the file's name without its extension
  bool output_window = false, streaming = false, playing = false;
};
void show_running(gui::Ui& ui, const RunningShow& show, bool& confirm, bool& cancel);

// "Vider la playlist" / "Supprimer la playlist" (320 wide): the question
// (singular up to one scene), the hint, "Vider" or "Supprimer"
// (destructive) and "Annuler".
void delete_playlist(gui::Ui& ui, bool empty_only, std::string_view playlist, std::size_t scenes, bool& confirm,
                     bool& cancel);
// The question of delete_playlist, translated.
std::string playlist_question(bool empty_only, std::string_view playlist, std::size_t scenes);

// "Retirer les styles du live" (320 wide): the question (singular up to one
// style), the hint, "Retirer" (destructive) and "Annuler".
void remove_from_playlist(gui::Ui& ui, std::string_view playlist, std::size_t styles, bool& confirm, bool& cancel);
std::string live_styles_question(std::string_view playlist, std::size_t styles);

// "Enregistrement interrompu" (340 wide), about the first interrupted
// recording (`name`: its file name, its time stamp). In the delete step
// (`delete_step`): the warning, "Supprimer" sets `remove`, "Annuler" and
// Escape lower the step. Otherwise "Récupérer" sets `recover`, "Plus tard"
// and Escape `later`, "Supprimer…" raises the step.
void interrupted_recording(gui::Ui& ui, std::string_view name, bool& delete_step, bool& recover, bool& later,
                           bool& remove);

}  // namespace ui::dialogues
