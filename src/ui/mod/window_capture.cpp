/*
 * Shows the chooser over a listing job that a worker fills, and turns a pick into a scene of the
 * active playlist. On each call the job and the insertion place are moved out of the UI state, the
 * modal is drawn, and both go back only if the window stays open. Any return that does not put
 * them back therefore closes it.
 */
#include "ui/mod/window_capture.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journal/plantage.h"
#include "media/capture_lists.h"
#include "media/source_key.h"
#include "project/scene_ops.h"
#include "ui/dialogues/window_capture.h"
#include "ui/mod/start_of_frame.h"
#include "ui/mod/style.h"

namespace ui {

std::shared_ptr<InputListing> list_open_windows() {
  return start_listing([]() -> std::optional<std::vector<std::string>> { return media::list_windows(); },
                       [](std::function<void()> body) { return journal::spawn_detached("fenetres", std::move(body)); });
}

bool window_capture_window(gui::Ui& ui, UiState& state, project::Project& project,
                           const std::function<std::shared_ptr<InputListing>()>& relist) {
  std::shared_ptr<InputListing> job = std::move(state.window_capture);
  state.window_capture.reset();
  if (!job) return false;
  std::optional<std::string> picked;
  bool refresh = false, cancel = false;
  modal_window(ui, "Capturer une fenêtre", dialogues::Raise::Information, nullptr, [&] {
    // Held while the list is drawn, because names can refer straight into the job.
    std::lock_guard lock(job->mutex);
    // A listing that failed shows as an empty list.
    static const std::optional<std::vector<std::string>> kNone, kEmpty{std::vector<std::string>{}};
    // No value means still searching, an empty list means the listing failed.
    const auto& names = !job->done ? kNone : job->names ? job->names : kEmpty;
    dialogues::window_capture(ui, names, picked, refresh, cancel);
  });
  const std::optional<std::size_t> at = state.window_capture_at;
  state.window_capture_at.reset();
  if (picked) {
    // Tested before add_scene, so no scene is made without a playlist to hold it, and size() - 1
    // below cannot wrap.
    if (project.playlists.empty()) return false;
    const std::string id = project::add_scene(project, media::source_key(project::repr::Fenetre{*picked}));
    const std::size_t index = std::min<std::size_t>(project.active, project.playlists.size() - 1);
    std::vector<std::string>& scenes = project.playlists[index].scenes;
    // With 3 scenes, a place of 7 becomes 3, the end, as does no place at all.
    const std::size_t place = std::min(at.value_or(scenes.size()), scenes.size());
    scenes.insert(scenes.begin() + static_cast<std::ptrdiff_t>(place), id);
    project.modified = true;
    return true;
  }
  if (refresh) state.window_capture = relist ? relist() : nullptr;
  else if (!cancel) state.window_capture = std::move(job);
  // A refresh keeps the place too, so a later pick still lands where the opener asked.
  if (state.window_capture) state.window_capture_at = at;
  return false;
}

}  // namespace ui
