#pragma once
// Opening a project file without ever losing the user's work, and switching
// the open project for another.
//
//   if (auto p = project::open(file)) world.insert_resource(std::move(*p));
//   project::switch_to(project, live, ui_state, file);
//
// Every failure of `open` reaches the user as exactly one notice
// (project::NOTICES) and gives nothing.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "project/project.h"

namespace live {
struct Live;
}
namespace ui {
struct UiState;
}

namespace project {

// The project of a file, its paths absolute and older forms upgraded. A
// file that does not parse is set aside (".illisible <stamp>") and its
// ".bak" copy takes its place when that copy parses; otherwise the file
// stays as it is and the user is told.
std::optional<Project> open(const std::filesystem::path& file);

// The upgrade of a project older than version 3 that needs the template
// library: styles it names but lacks, its older single dressing. Sets
// version 3 and the modified flag.
void upgrade_from_library(Project& p);

// Replaces the open project by the one of `file`. While a show is running
// (`show_running` of the interface state) only its pending project action
// becomes "open this file" (the main window asks first). A file that
// does not open changes nothing; so does a modified project whose save
// fails (its unsaved work would be lost). Otherwise the current project is
// saved, replaced, the new one saved at once and the live mode restarted
// on it. False when nothing was switched (pending aside).
bool switch_to(Project& current, live::Live& live, ui::UiState& ui, const std::filesystem::path& file);

// The replacement of switch_to without looking at the show (the main
// window's confirmed "Ouvrir"): what became of the open project.
enum class Replaced : std::uint8_t { Opened, NotAProject, Kept };
Replaced replace_with(Project& current, live::Live& live, const std::filesystem::path& file);

}  // namespace project
