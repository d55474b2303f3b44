#pragma once
// The library side panels over the live panel's columns, and the scene
// library: its card grid and what a chosen card adds to the active playlist.
//
//   side_panel(ui, column, "scenes", state.scenes_library_open, [&](const gui::Rect& inside) { ... });
//   SceneLibraryRequests req;
//   scene_card_list(ui, visible_cards, c, origin, req);
//   apply_scene_library(c, req);                              // after the panel is drawn
//   process_catalogue_queue(c, catalogue);                    // every frame of the live panel
//
// Cards never change the project while drawn: a click fills one slot of the
// frame's requests, carried out once the panel is drawn.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "ui/bibliotheque/library_cards.h"
#include "ui/bibliotheque/requests.h"
#include "ui/bibliotheque/scene_header.h"

namespace catalogue {
struct Catalogue;
}

namespace ui::panneau_live {

// A new scene from the source at the end of the active playlist (marked
// modified, flashed from `now`). With an origin (catalogue item id, name)
// the scene's `contenu` is the id and its name the item's, unless a scene
// of the project already bears that name.
void add_to_playlist(project::Project& project, UiState& state, const std::string& source,
                     const std::optional<std::pair<std::string, std::string>>& origin, double now);

}  // namespace ui::panneau_live

namespace ui::bibliotheque {

// --- the side-panel frame of the three libraries ----------------------------------------
// Slides in from the column's right edge over its right two thirds (0.18 s,
// both ways): the rest of the column dimmed (black at min(255, o·110)), a
// click there or Escape (when nothing else takes it) closes it; the panel
// fill (18, 18, 20) with its left line (52, 52, 58) takes the clicks. The
// content gets the panel inset by 14 and 10; it may ask to close through
// its argument. Nothing drawn while fully closed.
void side_panel(gui::Ui& ui, const gui::Rect& column, std::string_view word, bool& open,
                const std::function<void(const gui::Rect& inside, bool& close)>& content);

// --- the scene library ------------------------------------------------------------------
struct SourceRequest {
  std::string source;
  std::optional<std::pair<std::string, std::string>> item;  // catalogue item id and name
};
struct SceneLibraryRequests {
  std::optional<std::string> favourite;
  std::optional<SceneTemplate> add_template;
  std::optional<std::string> add_scene;  // a project scene id
  std::optional<SourceRequest> add_source;
};

// One card face: 160 x 90 picture (click, double click, secondary click)
// over a 26-point strip, a button when `label` is not empty.
struct LibraryFace {
  gui::Response picture;
  bool strip_clicked = false;
  bool strip_hovered = false;
};
LibraryFace scene_card_face(gui::Ui& ui, gui::Id card, const gui::Rect& at, std::string_view title,
                            const std::optional<gui::TextureRef>& picture, std::string_view label,
                            bool highlighted, std::string_view tooltip, float flash);

// The grid of the visible cards (origin 0 Catalogue, 1 Projet, 2 Modèles
// for the empty text), wrapping with 10 x 10 between cards; only the cards
// in view are drawn (and one out of it whose menu is open).
// Catalogue items are drawn by ui::catalogue::card when the catalogue is
// given, their file looked up through ui::catalogue::card_local_file.
void scene_card_list(gui::Ui& ui, const std::vector<const Card*>& cards, Context& c, unsigned origin,
                     SceneLibraryRequests& req, ::catalogue::Catalogue* catalogue = nullptr);
void scene_card_list(gui::Ui& ui, const std::vector<Card>& cards, Context& c, unsigned origin,
                     SceneLibraryRequests& req, ::catalogue::Catalogue* catalogue = nullptr);

// The panel's content: the header, the chips, then the cards of the origin,
// filtered, in a scroll area. The header's close glyph raises `close`. The
// cards are kept from frame to frame in scene_shelf.
void scene_library(gui::Ui& ui, const gui::Rect& inside, Context& c, const project::Library& library,
                   ::catalogue::Catalogue* catalogue, const HeaderInputs& header, SceneLibraryRequests& req,
                   bool& close);

// The scene library's cards, kept in the GUI's memory.
CardShelf& scene_shelf(gui::Ui& ui);

// The first opening this run: the stored "catalogue_vu" remembered (the
// time now when none), then the time now stored. `now_unix` in seconds.
void stamp_catalogue_seen(UiState& state, std::uint64_t now_unix);

// Steps 7 and 8 of the live panel: the stamp, the scene library panel over
// the Scènes column (the library's sources rebuilt and the catalogue
// items' files looked up afresh when it opens), its
// requests, then the catalogue queue (whether the panel is open or not).
void scene_library_panel(gui::Ui& ui, const gui::Rect& column, Context& c, project::Library* library,
                         ::catalogue::Catalogue* catalogue, thumbs::Thumbs* thumbs = nullptr,
                         const FolderOpener& open_folder = {});

// The requests in order: favourite, template, project scene, source.
void apply_scene_library(Context& c, SceneLibraryRequests& req);

// The catalogue items asked for and not yet added: each added once it is
// downloaded and current, dropped when gone, kept otherwise.
void process_catalogue_queue(Context& c, ::catalogue::Catalogue* catalogue);

}  // namespace ui::bibliotheque
