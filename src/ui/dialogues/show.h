#pragma once
// Bodies of the main window's questions about the running show and a
// playlist (the recordings' are in recording.h). The main window decides when each is open,
// gives it its window and acts on the answers (flags made false before the
// window is drawn, read right after it); the step flags are the owner's,
// kept across frames, and the rows raise or lower them.
//
//   bool confirm = false, cancel = false;
//   ui::modal_window(ui, "Spectacle en cours", Raise::Question, nullptr, [&] {
//     ui::dialogues::show_running(ui, {HeldRequest::Quit}, confirm, cancel);
//   });
#include <cstddef>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace ui::dialogues {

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

}  // namespace ui::dialogues
