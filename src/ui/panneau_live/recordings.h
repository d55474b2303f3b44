#pragma once
// The recordings window the LIVE section opens while the recorder holds a
// list (record::Recorder::comparison, the ticked recordings): the summary
// pictures of the recordings folder, newest first, each with a tick box and
// its "Vidéo" and "Timeline" buttons, then "Comparer les deux cochés" (the
// two timelines stacked into one picture) and "Ouvrir le dossier".
//
//   if (rec.comparison) ui::panneau_live::recordings_window(ui, rec);
//
// The listing is read from the folder when the window opens and kept in the
// toolkit's memory while the window is drawn every frame: a frame of an open
// window reads no folder, only one existence test per row.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "gui/ui.h"

namespace record {
struct Recorder;
}

namespace ui::panneau_live {

using Ticked = std::vector<std::filesystem::path>;
// What the actions row ends with: the written comparison picture or an error text.
using RecordingsResult = std::variant<std::monostate, std::filesystem::path, std::string>;

// The folder's summary pictures, newest first (an unreadable folder: none).
std::vector<std::filesystem::path> list_recordings(const std::filesystem::path& folder);
// Ticks or unticks a path; a third tick drops the first.
void set_ticked(Ticked& ticked, const std::filesystem::path& p, bool on);
// The two pictures stacked, the earlier stem on top, 8 points apart over
// (60, 62, 68), written as "comparaison {a} + {b}.png" into the folder.
core::Result<std::filesystem::path> compare_recordings(const std::filesystem::path& a, const std::filesystem::path& b,
                                                       const std::filesystem::path& folder);

// The window's content: the listing and the actions row.
void recordings_list(gui::Ui& ui, const std::filesystem::path& folder, Ticked& ticked, RecordingsResult& result);
// One recording's row.
void recordings_compare(gui::Ui& ui, Ticked& ticked, const std::filesystem::path& picture, const std::string& name);
// The actions row, carrying out both actions (the comparison on a worker
// whose answer a later frame takes; the button waits for it meanwhile).
void recording_actions(gui::Ui& ui, const std::filesystem::path& folder, Ticked& ticked, RecordingsResult& result);

// The window "Enregistrements" over the recorder: an error of its content
// becomes the recorder's outcome; its close button or Escape drops the list.
// True when the recorder was written.
bool recordings_window(gui::Ui& ui, record::Recorder& rec);

}  // namespace ui::panneau_live
