#pragma once
// The desktop's file dialogs, each on a short thread of its own so that no
// frame waits for the user.
//
//   ui::dialogues::file_dialog(state, {ui::FileRequest::Kind::Audio});
//   // every frame:
//   if (auto answer = ui::dialogues::poll_file_dialog(state)) act_on(*answer);
//
// The dialog program is zenity (platform::run_file_dialog); tests replace
// it with scripted answers through set_dialog_runner. A dialog program that
// is missing or fails is logged and taken as a cancel, and the next poll
// says "Sélecteur de fichiers indisponible" in the short notice, once per run.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/file_dialog.h"
#include "ui/state/ui_state.h"

namespace ui::dialogues {

// The dialog of a request's kind: its filter (name through i18n::tr) and mode.
platform::FileDialogSpec dialog_spec(const FileRequest& request);

// Starts the dialog; its answer replaces any earlier request's (whose
// answer is then dropped). Returns at once.
void file_dialog(UiState& state, FileRequest request);
// The thread's body: shows the dialog, sends (request, paths) when at
// least one path was chosen.
void file_dialog_thread(core::Sender<FileAnswer> sender, FileRequest request);
// Once a frame: the answer, taken without waiting (the receiver is then
// dropped); the unavailable dialog's notice.
std::optional<FileAnswer> poll_file_dialog(UiState& state);

// Shows one dialog through the current runner: the chosen paths, none on a
// cancel or a failure (logged).
std::vector<std::string> show_file_dialog(const platform::FileDialogSpec& spec);

using DialogRunner = std::function<core::Result<std::vector<std::string>>(const platform::FileDialogSpec&)>;
// Replaces the dialog program (tests); an empty runner restores zenity.
void set_dialog_runner(DialogRunner runner);

}  // namespace ui::dialogues
