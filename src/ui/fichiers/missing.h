#pragma once
// The missing-files window of the files tool, open while
// `UiState::missing_files` holds a list (possibly empty):
//
//   bool search = false, close = false;
//   ui::fichiers::missing_files(ui, *state.missing_files, search, close);
//
// "Chercher dans un dossier…" asks the desktop's folder dialog; its answer is
// searched by the main window (ui/mod/file_results.h), which refreshes the
// list, or clears it once nothing is missing.
#include <string>
#include <vector>

#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace ui::fichiers {

// The body (380 wide): "Fichiers introuvables : {n}" and every missing path
// as stored in a scroll area of at most 220, or "Aucun fichier ne manque.";
// then "Chercher dans un dossier…" (only while files are missing) and "Fermer"
// (also Escape).
void missing_files(gui::Ui& ui, const std::vector<std::string>& missing, bool& search, bool& close);

// Once a frame from files_window: the window, "Fermer" clearing the list,
// the search asking the folder dialog.
void missing_files_window(gui::Ui& ui, UiState& state);

}  // namespace ui::fichiers
