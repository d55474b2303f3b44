#pragma once
// The missing-files window of the files tool, open while
// `UiState::missing_files` holds a list (possibly empty), and the catalogue
// recovery of missing files:
//
//   ui::fichiers::missing_files_window(ui, state, project, texts, catalogue);   // from files_window
//   ui::fichiers::take_redownloads(state, project, catalogue, rebuilds);        // first step of files_window
//
// "Chercher dans un dossier…" asks the desktop's folder dialog; its answer is
// searched by the main window (ui/mod/file_results.h), which refreshes the
// list, or clears it once nothing is missing. "Télécharger depuis le
// catalogue" queues the items of the missing model and video scenes and
// keeps (path, id) pairs in UiState::redownloads until their files are here.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "gui/ui.h"
#include "midi/values.h"
#include "project/project.h"
#include "texte/texts.h"
#include "ui/state/ui_state.h"

namespace ui::fichiers {

// The next text layer from `at` on whose font family this computer lacks
// (the default family "" never counts; nor does any before the text service
// has listed its fonts); `at` is left after it.
std::optional<std::string> next_missing_font(const texte::Texts& texts, std::vector<project::Calque>::const_iterator& at,
                                             std::vector<project::Calque>::const_iterator end);

// A scene's catalogue item for a missing file: one per missing path.
struct CatalogueEntry {
  std::string path;  // as stored
  std::string id;
  std::string line;  // the item's name and its state
};

// What the window shows. The window keeps one from frame to frame and
// prepare_missing brings it up to date: each frame compares what the lists
// were made from (the text layers' families and the font lists' mark, the
// scenes' files and items, the missing list, the catalogue's ids, the queue
// and the pending pairs) with what they are now and makes again only what
// changed. No folder read.
struct MissingView {
  std::span<const std::string> files;  // missing: UiState::missing_files itself, not a copy
  std::vector<std::string> fonts;   // absent families, sorted, each once
  std::vector<CatalogueEntry> entries;
  bool download_enabled = true;     // false while the catalogue's service is unreachable

  MissingView();
  ~MissingView();
  MissingView(MissingView&&) noexcept;
  MissingView& operator=(MissingView&&) noexcept;

  // What the lists above were made from (missing.cpp).
  struct Kept;
  std::unique_ptr<Kept> kept;
};
// This frame's view, made afresh.
MissingView prepare_missing(const UiState& state, const project::Project& project, const texte::Texts* texts,
                            catalogue::Catalogue* catalogue);
// The same into the view kept from the last frame.
void prepare_missing(MissingView& view, const UiState& state, const project::Project& project,
                     const texte::Texts* texts, catalogue::Catalogue* catalogue);

// The line of a catalogue entry: the name, then "  ·  " and "en attente",
// "37 %", "échec, réessayez"; or the name alone.
std::string catalogue_line(const std::string& name, const catalogue::ItemState& state, bool pending);

// The scrolled list's rows: each path as stored, 11.5, in the hint colour.
void missing_rows(gui::Ui& ui, std::span<const std::string> files);

struct MissingAnswer {
  bool download = false, search = false, close = false;
};
// The window's body (380 wide): absent fonts in red, the missing files in a
// scroll area of at most 220 with the hint (or "Aucun fichier ne manque."),
// the catalogue lines and "Télécharger depuis le catalogue", the row.
void missing_files(gui::Ui& ui, const MissingView& view, MissingAnswer& answer);

// The first step of the files tool: the pending catalogue downloads whose
// file is here relink the project; true when any did.
bool take_redownloads(UiState& state, project::Project& project, const catalogue::Catalogue& catalogue,
                      midi::Rebuilds* rebuilds);

// Once a frame from files_window while the list is set: the window, then
// its answer (download, search, "Fermer" or Escape clearing the list).
void missing_files_window(gui::Ui& ui, UiState& state, const project::Project& project, const texte::Texts* texts,
                          catalogue::Catalogue* catalogue);

}  // namespace ui::fichiers
