#pragma once
// The project files tool. Its state is in ui::UiState (gather_plan,
// gather_job, zip_job); files_window runs once a frame from the main window:
//
//   ui::fichiers::start_gather(project, state, std::nullopt);       // "Rassembler les fichiers…"
//   ui::fichiers::start_gather(project, state, chosen_zip);         // "Partager le projet…" answered
//   changed |= ui::fichiers::files_window(ui, state, project);      // every frame
//
// Copies and the zip run on threads of their own; a frame only polls them.
// Every result is said in the short notice (UiState::notice).
//
// The same step also tidies the "medias" folder of every project made or
// read (once per Project::serial), opens the missing-files window by itself,
// draws it while UiState::missing_files is set, and relinks the scenes whose
// catalogue items were downloaded again (UiState::redownloads).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "core/result.h"
#include "dossier/fichier.h"
#include "gui/ui.h"
#include "midi/values.h"
#include "project/project.h"
#include "texte/texts.h"
#include "ui/state/ui_state.h"

namespace ui::fichiers {

// "1,5 Go", "1024,0 Mo", "0,0 Mo": one decimal, a comma, Go from 1024 Mo.
std::string size_text(std::uint64_t bytes);

// Plans a gather of every outside file the project uses (present regular
// files only, each once): a plan to confirm, "Tous les fichiers sont déjà
// dans le projet." or, with a share destination, the save and the zip at once.
void start_gather(project::Project& project, UiState& state, std::optional<std::filesystem::path> share);

// The confirmation's body (360 wide): the question, every file's name in a
// scroll area, the zip hint with a destination, "Copier" / "Annuler".
void share_confirm(gui::Ui& ui, const GatherPlan& plan, bool& confirm, bool& cancel);

// The gather thread's work: each file into "medias" (models with their
// side-car, a ".gltf" with its external files), in order; the first failure
// ends it ("<path> : <error>").
GatherAnswer gather_files(const std::filesystem::path& project_folder, const std::vector<std::string>& files,
                          const dossier::SidecarOf& sidecar = dossier::plain_sidecar);

// Starts the zip of the project's folder into `destination` on a thread.
void start_zip(UiState& state, const std::filesystem::path& project_file, const std::filesystem::path& destination);

// The pop-up at the bottom centre, raised 24, black at alpha 200, while a
// job runs; asks for the next frame at once.
void busy_popup(gui::Ui& ui, std::string_view french);

// The path an image layer stores for a chosen image: its copy in "medias"
// (a file inside the project stays), or on failure the given path with "/"
// and a warning.
std::string import_image(const std::filesystem::path& project_folder, const std::string& path);

// --- The media folder's upkeep ---------------------------------------------------------

// The entries directly in a folder, by name, each with what it is itself
// (a link is never taken for what it names); none when it cannot be listed.
struct FolderEntry {
  enum class Kind { File, Link, Folder, Other };
  std::string name;
  Kind kind = Kind::Other;
};
std::vector<FolderEntry> folder_entries(const std::filesystem::path& folder);

// The entries of "medias" that none of the references uses, itself, by its
// side-car or as a glTF model's external file; sorted. A reference made
// absolute with "/" uses a name when its folder is the folder's path by
// lower-cased text (the name lower-cased), or when it resolves to the
// folder's canonical form once links, "." and ".." are resolved (the name
// as it resolves): a name is used exactly when the whole path matches.
// Only regular files can be unused (not folders, not links, not fonts
// ".ttf", ".otf"); none when the folder has no canonical form.
std::vector<std::filesystem::path> unused_media_files(const std::filesystem::path& medias,
                                                      const std::vector<FolderEntry>& entries,
                                                      const std::vector<std::string>& references);

// Where an unused file goes (the user's trash; tests give their own).
using Trash = std::function<core::Result<std::filesystem::path>(const std::filesystem::path&)>;
void set_trash(Trash trash);  // empty: the user's trash again

// The upkeep of a new project (its serial differs from files_generation):
// unused media to the trash (not when several projects share the folder,
// nor for a project read from its ".bak"), the fonts of "medias" handed to
// the text service, the missing-files window opened when files are missing.
void upkeep(UiState& state, const project::Project& project, const texte::Texts* texts);

// Once a frame: the pending catalogue downloads, the upkeep of a new
// project, the gather confirmation, the running gather, the running zip,
// the missing-files window. True when the project's references were
// rewritten. The services are optional (tests of one step).
bool files_window(gui::Ui& ui, UiState& state, project::Project& project, const texte::Texts* texts = nullptr,
                  catalogue::Catalogue* catalogue = nullptr, midi::Rebuilds* rebuilds = nullptr);

}  // namespace ui::fichiers
