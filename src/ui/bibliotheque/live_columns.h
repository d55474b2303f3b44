#pragma once
// The live panel's steps for its band and columns: each draws its widgets
// inside the content rectangle it is given, then carries out what they
// asked, in the order the panel's frame fixes.
//
//   ui::bibliotheque::Context ctx{project, live, state, overlay, ui.time()};
//   ui::bibliotheque::ColumnRequests req;
//   playlist_band(ui, band_content, ctx, req);               // step 3
//   scenes_column_body(ui, scenes_content, ctx, library, req); // step 4
//   styles_column_body(ui, styles_content, ctx, req);         // step 5
//   habillages_column_body(ui, habillages_content, ctx, req); // step 6
//   ... library panels, drag picture ...
//   finish_live_columns(ctx, req);                            // steps 11 and 12
#include "gui/ui.h"
#include "project/library.h"
#include "ui/bibliotheque/requests.h"

namespace ui::bibliotheque {

void playlist_band(gui::Ui& ui, const gui::Rect& content, Context& c, ColumnRequests& req);
void scenes_column_body(gui::Ui& ui, const gui::Rect& content, Context& c, const project::Library& library,
                        ColumnRequests& req);
void styles_column_body(gui::Ui& ui, const gui::Rect& content, Context& c, ColumnRequests& req);
void habillages_column_body(gui::Ui& ui, const gui::Rect& content, Context& c, ColumnRequests& req);
// The strip's drop, then the strip card's action.
void finish_live_columns(Context& c, ColumnRequests& req);

}  // namespace ui::bibliotheque
