/*
 * Runs the live panel's playlist band and its columns: widgets are drawn inside a child region and
 * leave requests in ColumnRequests, which are applied once that region is done. Keeping the two
 * apart matters because the cards work through pointers to project records that an edit may move.
 * The scene column differs, as its drop and its strip action wait in `req` until
 * finish_live_columns.
 */
#include "ui/bibliotheque/live_columns.h"

#include "i18n/i18n.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/columns.h"
#include "ui/bibliotheque/live_cards.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/look.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

void playlist_band(gui::Ui& ui, const gui::Rect& content, Context& c, ColumnRequests& req) {
  ui.child(gui::Id::of("bande_playlist"), content, [&] { playlist_column(ui, c, req); });
  apply_playlist_duplicate(c, req.duplicate_playlist);
  // Cleared once applied, so the same `req` cannot duplicate the playlist again.
  req.duplicate_playlist.reset();
}

void scenes_column_body(gui::Ui& ui, const gui::Rect& content, Context& c, const project::Library& library,
                        ColumnRequests& req) {
  ui.child(gui::Id::of("colonne_scenes"), content, [&] {
    scenes_column(ui, c, library);
    const project::PlaylistDef* pl = project::active_playlist(c.project);
    if (!pl || pl->scenes.empty()) el::hint(ui, i18n::tr("Playlist vide : « + AJOUTER » ouvre la bibliothèque des scènes."));
    const gui::Vec2 at = ui.cursor();
    const gui::Rect area{at.x, at.y, content.x1, content.y1};
    CardRects rects;
    // The id includes the active index, so each playlist has a child of its own. The index is
    // capped: with 3 playlists, 7 becomes 3.
    ui.child(gui::Id::of("playlist", std::min<std::uint64_t>(c.project.active, c.project.playlists.size())), area,
             [&] { playlist_scene_row(ui, c, req.strip, rects); });
    strip_drop(ui, area, rects, req.strip_drop);
  });
}

void styles_column_body(gui::Ui& ui, const gui::Rect& content, Context& c, ColumnRequests& req) {
  const std::vector<const project::StyleDef*> live_styles = project::playlist_styles(c.project);
  ui.child(gui::Id::of("colonne_styles"), content, [&] {
    styles_column(ui, c, live_styles);
    const gui::Vec2 at = ui.cursor();
    const gui::Rect area{at.x, at.y, content.x1, content.y1};
    CardRects rects;
    ui.child(gui::Id::of("styles_live"), area, [&] { live_style_cards(ui, c, req, rects); });
    // Must follow the cards' child, which fills `rects`.
    style_list_drop(ui, area, rects, req.style_drop);
  });
  // Edits start only here, after the last use of the pointers in `live_styles`.
  apply_drop(c, ListKind::Styles, req.style_drop);
  apply_favourite(c, req.favourite);
  apply_style_action(c, req.style);
}

void habillages_column_body(gui::Ui& ui, const gui::Rect& content, Context& c, ColumnRequests& req) {
  ui.child(gui::Id::of("colonne_habillages"), content, [&] {
    habillages_column(ui, c);
    const gui::Vec2 at = ui.cursor();
    const gui::Rect area{at.x, at.y, content.x1, content.y1};
    CardRects rects;
    ui.child(gui::Id::of("habillages_live"), area, [&] { live_habillage_cards(ui, c, req, rects); });
    habillage_list_drop(ui, area, rects, req.habillage_drop);
  });
  apply_drop(c, ListKind::Habillages, req.habillage_drop);
  apply_habillage_action(c, req.habillage);
}

void finish_live_columns(Context& c, ColumnRequests& req) {
  apply_drop(c, ListKind::Scenes, req.strip_drop);
  apply_strip_action(c, req.strip);
}

}  // namespace ui::bibliotheque
