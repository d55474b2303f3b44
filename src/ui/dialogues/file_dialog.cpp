/*
 * Shows file choosers away from the frame loop and brings their answers back through a channel.
 * file_dialog stores the receiver in UiState and starts a detached thread, which turns the request
 * into a spec, runs the dialog and sends the paths; poll_file_dialog picks them up. The threads
 * also share the runner, under a mutex, and two atomic flags that carry a failure to the notice.
 */
#include "ui/dialogues/file_dialog.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "i18n/i18n.h"
#include "journal/plantage.h"

namespace ui::dialogues {

namespace {

// Guards the runner, which a dialog thread may read while set_dialog_runner replaces it.
std::mutex runner_lock;
DialogRunner& runner() {
  static DialogRunner r;  // empty: zenity
  return r;
}
// A dialog could not be shown; the notice says so once per run.
std::atomic<bool> unavailable{false};
// Kept apart from `unavailable`, which stays true after the first failure.
std::atomic<bool> unavailable_said{false};

}  // namespace

// Kinds that set no mode here keep the default one of FileDialogSpec.
platform::FileDialogSpec dialog_spec(const FileRequest& r) {
  using Mode = platform::FileDialogSpec::Mode;
  platform::FileDialogSpec s;
  switch (r.kind) {
    case FileRequest::Kind::Audio:
      s.filter_name = i18n::tr("Audio");
      s.extensions = {"mp3", "wav", "flac", "ogg", "oga", "m4a", "aac", "aiff", "aif", "opus", "wma"};
      break;
    case FileRequest::Kind::GltfScenes:
      s.mode = Mode::OpenMany;
      s.filter_name = i18n::tr("Scène glTF");
      s.extensions = {"glb", "gltf"};
      break;
    case FileRequest::Kind::ProjectFile:
      s.filter_name = i18n::tr("Projet kelvaro");
      s.extensions = {"kelvaro"};
      break;
    case FileRequest::Kind::OpenShared:
      s.filter_name = i18n::tr("Projet partagé");
      s.extensions = {"zip"};
      break;
    case FileRequest::Kind::SaveShared:
      s.mode = Mode::Save;
      s.filter_name = i18n::tr("Projet partagé");
      s.extensions = {"zip"};
      s.proposed_name = r.project_name + ".zip";
      break;
    case FileRequest::Kind::Folder: s.mode = Mode::Folder; break;
  }
  return s;
}

void set_dialog_runner(DialogRunner r) {
  std::lock_guard l(runner_lock);
  runner() = std::move(r);
}

std::vector<std::string> show_file_dialog(const platform::FileDialogSpec& spec) {
  DialogRunner r;
  {
    // Copied under the lock and called outside it, so a dialog left open does not block
    // set_dialog_runner.
    std::lock_guard l(runner_lock);
    r = runner();
  }
  auto chosen = r ? r(spec) : platform::run_file_dialog(spec);
  if (!chosen) {
    spdlog::warn("sélecteur de fichiers indisponible : {}", chosen.error());
    unavailable = true;
    return {};
  }
  return std::move(*chosen);
}

void file_dialog_thread(core::Sender<FileAnswer> sender, FileRequest request) {
  std::vector<std::string> paths = show_file_dialog(dialog_spec(request));
  // Must come before resize(1), which would turn an empty list into one empty path.
  if (paths.empty()) return;
  // Only GltfScenes may answer with several paths; the other kinds keep the first.
  if (request.kind != FileRequest::Kind::GltfScenes) paths.resize(1);
  (void)sender.send(FileAnswer{std::move(request), std::move(paths)});
}

void file_dialog(UiState& state, FileRequest request) {
  auto [tx, rx] = core::make_channel<FileAnswer>();
  state.file_dialog.emplace(std::move(rx));
  (void)journal::spawn_detached("dialogue", [tx = std::move(tx), request = std::move(request)]() mutable {
    file_dialog_thread(std::move(tx), std::move(request));
  });
}

std::optional<FileAnswer> poll_file_dialog(UiState& state) {
  // Tested before the return below, so a failure is told even with no request waiting. exchange
  // gives back the old value, so only the first poll to get here shows the notice.
  if (unavailable && !unavailable_said.exchange(true)) {
    state.show_notice(std::string(i18n::tr("Sélecteur de fichiers indisponible")));
  }
  if (!state.file_dialog) return std::nullopt;
  std::optional<FileAnswer> a = state.file_dialog->try_recv();
  if (a) state.file_dialog.reset();
  return a;
}

}  // namespace ui::dialogues
