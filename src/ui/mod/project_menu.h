#pragma once
// The project selector at the centre of the top bar (Live screen only):
// "Projet", then the open project's name as a button opening the "Projet"
// menu. Its entries act in the frame they are chosen: the project commands
// go to the frame's queue (carried out right after the bar), a row of the
// project list switches to that project.
//
//   ui::project_selector(ui, queue, project, bar_rect,
//                        [] { return project::list_projects(); },
//                        [&](const std::filesystem::path& file) { project::switch_to(...); });
#include <filesystem>
#include <functional>
#include <vector>

#include "gui/ui.h"
#include "project/folders.h"
#include "project/project.h"
#include "ui/mod/menus.h"

namespace ui {

using ProjectLister = std::function<std::vector<project::ProjectEntry>()>;
using ProjectSwitch = std::function<void(const std::filesystem::path&)>;

// The group, centred on `bar` at the width it used last frame (220 before).
void project_selector(gui::Ui& ui, ActionQueue& queue, const project::Project& project, gui::Rect bar,
                      const ProjectLister& list, const ProjectSwitch& open);

// The menu's entries. The project list is read when the menu was not drawn
// in the previous frame (it has just opened), then kept while it stays open.
void project_menu(gui::Ui& ui, ActionQueue& queue, const project::Project& project, const ProjectLister& list,
                  const ProjectSwitch& open);

}  // namespace ui
