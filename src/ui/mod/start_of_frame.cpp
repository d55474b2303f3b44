/*
 * Brings UiState up to date with the open project and the audio inputs. Favourites, recent
 * projects and palettes each remember the project serial they were last done for, so calling them
 * again does nothing until the serial changes. Input devices are listed by a job shared with a
 * worker: poll_input_devices starts it, returns at once while it runs, and collects its result on
 * a later call. The job's mutex guards the names and the done flag between the two sides.
 */
#include "ui/mod/start_of_frame.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "project/config.h"
#include "project/palette_colours.h"

namespace ui {

namespace {

bool has_prefix(std::string_view key, std::string_view prefix) { return key.substr(0, prefix.size()) == prefix; }

// Whether a settings favourite names an element of this project.
bool names_project_element(std::string_view key, const project::Project& p) {
  // All the prefixes below have four characters, so the id starts at index 4: "scn:s1" gives "s1".
  // A shorter key gives an empty id, and the prefix tests then reject it.
  const std::string_view id = key.size() >= 4 ? key.substr(4) : std::string_view{};
  if (has_prefix(key, "scn:"))
    return std::any_of(p.scenes.begin(), p.scenes.end(), [&](const auto& s) { return s.id == id; });
  if (has_prefix(key, "fxs:"))
    return std::any_of(p.styles.begin(), p.styles.end(), [&](const auto& s) { return s.id == id; });
  if (has_prefix(key, "hab:"))
    return std::any_of(p.habillages.begin(), p.habillages.end(), [&](const auto& h) { return h.id == id; });
  // Other keys, "prf:" ones among them, are not matched to the project and so stay in the
  // settings.
  return false;
}

}  // namespace

bool take_project_favourites(UiState& state, project::Project& project) {
  if (state.favourites_for == project.serial) return false;
  state.favourites_for = project.serial;
  std::vector<std::string> selected;
  project::Config::update([&](project::Config& c) {
    for (const std::string& k : c.favoris)
      if (names_project_element(k, project)) selected.push_back(k);
    if (selected.empty()) return;
    // Runs after the collection is complete, since erasing during the loop above would invalidate
    // its iterators.
    std::erase_if(c.favoris, [&](const std::string& k) {
      return std::find(selected.begin(), selected.end(), k) != selected.end();
    });
  });
  bool changed = false;
  for (const std::string& k : selected) {
    // A key the project already has is not added twice, though it has still been removed from the
    // settings.
    if (std::find(project.favoris.begin(), project.favoris.end(), k) != project.favoris.end()) continue;
    project.favoris.push_back(k);
    changed = true;
  }
  if (!selected.empty()) {
    project.modified = true;
    changed = true;
  }
  // Removes the previous project's entries from the mirror before this project's are added; global
  // favourites stay.
  std::erase_if(state.favourites, [](const std::string& k) {
    return has_prefix(k, "scn:") || has_prefix(k, "fxs:") || has_prefix(k, "hab:") || has_prefix(k, "prf:");
  });
  state.favourites.insert(project.favoris.begin(), project.favoris.end());
  return changed;
}

void read_recent_projects(UiState& state, const project::Project& project) {
  if (state.recent_projects_for == project.serial) return;
  state.recent_projects = project::Config::recent_projects();
  state.recent_projects_for = project.serial;
}

void publish_palettes(UiState& state, const project::Project& project) {
  if (state.palettes_for == project.serial) return;
  state.palettes_for = project.serial;
  project::publish_palette_colours(project.palettes);
}

void poll_input_devices(UiState& state, double now, const InputLister& list, const WorkerStarter& start) {
  if (std::shared_ptr<InputListing> job = state.input_listing) {
    std::lock_guard lock(job->mutex);
    // The listing is still running: return without waiting and look again on the next call.
    if (!job->done) return;
    if (job->names) {
      state.input_devices = std::move(*job->names);
      state.first_input = state.input_devices.empty() ? std::string() : state.input_devices.front();
    }
    // The local `job` still owns the listing, so the mutex outlives the lock that is held on it
    // here.
    state.input_listing.reset();
  }
  // Once a device is known no further listing starts; an empty or failed result is tried again.
  if (!state.input_devices.empty() || !list || !start) return;
  // At most one attempt a second: after one at 10.0 the next comes at 11.0 or later, even if the
  // worker could not be started.
  if (state.input_listing_at && now - *state.input_listing_at < 1.0) return;
  state.input_listing_at = now;
  state.input_listing = start_listing(list, start);
}

std::shared_ptr<InputListing> start_listing(const InputLister& list, const WorkerStarter& start) {
  auto job = std::make_shared<InputListing>();
  // Captured by value, so the job and the lister stay alive however long the worker runs.
  const bool started = start([job, list] {
    std::optional<std::vector<std::string>> names;
    try {
      // Listed before the lock is taken, so a slow enumeration does not hold up
      // poll_input_devices.
      names = list();
    } catch (...) {
      // A failure leaves no names but still reaches `done` below; otherwise the poll would wait on
      // this job for ever.
      names.reset();
    }
    std::lock_guard lock(job->mutex);
    job->names = std::move(names);
    job->done = true;
  });
  return started ? job : nullptr;
}

bool show_running(bool output_window, bool obs_streaming, bool file_source, bool playing) {
  // A file source counts only while it plays; an output window or an OBS stream counts even when
  // it is paused.
  return output_window || obs_streaming || (file_source && playing);
}

}  // namespace ui
