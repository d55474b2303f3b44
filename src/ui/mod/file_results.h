#pragma once
// What the main window does with the answer of a desktop file dialog (step 1
// of its frame): an audio file becomes the source, glTF models new scenes of
// the active playlist, a project file opens, a shared project is unpacked and
// opened, a share's archive path starts the gather, and a folder is searched
// for the project's missing files. The unpacking and the search run on a
// thread of their own, one at a time, so that a large archive or folder tree
// never stalls the output, the stream or a recording; their answers are
// taken at step 1 of a later frame.
//
//   ResultTargets t{state, project, live, engine, midi};
//   if (auto answer = ui::dialogues::poll_file_dialog(state)) take_dialog_answer(*answer, t);
//   follow_file_jobs(t);
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "audio/engine.h"
#include "core/result.h"
#include "gui/ui.h"
#include "live/live.h"
#include "midi/input.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

struct ResultTargets {
  UiState& state;
  project::Project& project;
  live::Live* live = nullptr;          // none: a project file or shared project is not opened
  audio::AudioEngine* audio = nullptr;  // none: an audio file is not taken
  midi::Midi* midi = nullptr;          // none: relinked scenes are not queued for a rebuild
};

struct ResultReport {
  bool project_changed = false;  // edited or replaced
  bool live_changed = false;
  bool audio_changed = false;
  bool midi_changed = false;
};

// The unpacking of the shared project `zip` under `base` (the projects
// folder), through the folder `base`/`work_name` removed again at the end:
// the project file of the folder it was moved to, or the text of the
// failure.
core::Result<std::filesystem::path> import_shared(const std::filesystem::path& zip, const std::filesystem::path& base,
                                                  std::string_view work_name);

// The first file met (depth first, links not entered) for each lower-cased
// file name of `missing`; the walk stops once every name is found.
// Unreadable folders are passed over.
FoundFiles search_folder(const std::vector<std::string>& missing, const std::filesystem::path& dir);

// Points every stored path that names no regular file at the found file of
// its lower-cased name; the number of paths changed.
std::size_t relink_missing(project::Project& project, const FoundFiles& found);

// Step 1: the answer by its kind.
ResultReport take_dialog_answer(const FileAnswer& answer, ResultTargets& t);

// Step 1: the answer of a finished import or search, if any.
ResultReport follow_file_jobs(ResultTargets& t);

// Step 17: the busy hint of a running import or search.
void file_jobs_hint(gui::Ui& ui, const UiState& state);

}  // namespace ui
