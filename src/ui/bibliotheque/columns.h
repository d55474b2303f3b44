#pragma once
// The live panel's column headers and the playlist band, and the random
// scene and style their dice make.
//
//   ui::bibliotheque::Context ctx{project, live, state, overlay, ui.time()};
//   ui::bibliotheque::ColumnRequests req;
//   ui::bibliotheque::playlist_column(ui, ctx, req);             // in the band's content area
//   ui::bibliotheque::scenes_column(ui, ctx, library);           // one row of the column's width
//   ui::bibliotheque::styles_column(ui, ctx, live_styles);
//   ui::bibliotheque::habillages_column(ui, ctx);
//
// The headers keep no state: every click changes the records at once, or
// leaves a question (`UiState::playlist_confirm`) for the main window.
#include <vector>

#include "gui/ui.h"
#include "project/library.h"
#include "ui/bibliotheque/requests.h"

namespace ui::bibliotheque {

// "Playlist" and the chooser in a sideways-scrolling strip; a chosen chip
// other than the active one becomes active (modified, live current cleared).
void playlist_column(gui::Ui& ui, Context& c, ColumnRequests& req);
void scenes_column(gui::Ui& ui, Context& c, const project::Library& library);
void styles_column(gui::Ui& ui, Context& c, const std::vector<const project::StyleDef*>& live_styles);
void habillages_column(gui::Ui& ui, Context& c);

// A new scene of a random procedural source with a random look, appended to
// the active playlist and asked of the live mode at once. False without a
// procedural source.
bool random_scene(Context& c, const project::Library& library);
// A new style of one to three random effects, appended and applied.
void random_style(Context& c);
// "+ NOUVEAU" of both columns: the new record appended, its workshop asked.
void new_live_style(Context& c);
void new_live_habillage(Context& c);

}  // namespace ui::bibliotheque
