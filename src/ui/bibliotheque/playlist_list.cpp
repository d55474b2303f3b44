/*
 * Lays the playlists out as a strip of chips from left to right and turns clicks into requests for
 * the caller. playlist_list moves x from chip to chip; for each one it measures the title, places
 * a name zone and a dots zone, and hands chip_menu to the pop-up under the dots. Choosing and
 * duplicating leave through the two optionals as positions, while renaming, emptying, deleting and
 * creating leave as a prompt or a question in UiState. The playlists themselves are only read, so
 * the positions handed out match the list that was drawn.
 */
#include "ui/bibliotheque/playlist_list.h"

#include <algorithm>
#include <string>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/apprentissage/widgets.h"
#include "ui/bibliotheque/requests.h"
#include "ui/elements/look.h"

namespace ui::panneau_live {

namespace el = ui::elements;

namespace {

constexpr float kGap = 6.0f;
constexpr float kNameMax = 260.0f;  // a longer name is cut with "…"

// Each entry records one request and closes the pop-up. The rename, empty and delete requests
// carry the position together with the playlist's id; duplication carries the position alone.
void chip_menu(gui::Ui& ui, std::size_t i, const project::PlaylistDef& pl, std::size_t count, UiState& state,
               std::optional<std::size_t>& duplicate) {
  if (gui::menu_item(ui, {i18n::tr("Renommer…")})) {
    state.name_prompt = NamePrompt{prompt::RenamePlaylist{i, pl.id}, pl.name};
    gui::close_current_popup(ui);
  }
  if (gui::menu_item(ui, {i18n::tr("Dupliquer")})) {
    duplicate = i;
    gui::close_current_popup(ui);
  }
  gui::menu_separator(ui);
  if (gui::menu_item(ui, {i18n::tr("Vider…")})) {
    state.playlist_confirm = PlaylistConfirm{PlaylistConfirm::Empty, i, pl.id};
    gui::close_current_popup(ui);
  }
  // With a single playlist the delete entry is disabled and shows the reason. The same test guards
  // the click below, so a lone playlist yields no Delete question whatever menu_item answers.
  const bool can_delete = count > 1;
  if (gui::menu_item(ui, {i18n::tr("Supprimer…"), {}, can_delete,
                          can_delete ? std::string_view() : i18n::tr("Un projet garde au moins une playlist.")})) {
    if (can_delete) state.playlist_confirm = PlaylistConfirm{PlaylistConfirm::Delete, i, pl.id};
    gui::close_current_popup(ui);
  }
}

}  // namespace

// The identity rests on the position and not on the playlist's id, so the menu belongs to the
// place in the strip.
gui::Id playlist_menu_id(std::size_t index) { return gui::Id::of("playlist_puce_menu", index); }

void playlist_list(gui::Ui& ui, const std::vector<project::PlaylistDef>& playlists, std::uint64_t active,
                   std::optional<std::size_t>& chosen, UiState& state, std::optional<std::size_t>& duplicate) {
  const gui::Point origin{ui.cursor().x, ui.cursor().y};
  // At least 26 high, so the chips and the 24-high "+" have a band to be centred in even when
  // little height is left.
  const float band_h = std::fmax(ui.available().y, 26.0f);
  const gui::TextStyle name_style{gui::Family::Ui, 12.5f, el::kText};
  const std::string icon = ui.fonts().icon("list-music");
  gui::Painter p = ui.painter();
  float x = origin.x;
  for (std::size_t i = 0; i < playlists.size(); ++i) {
    const project::PlaylistDef& pl = playlists[i];
    const bool on = i == active;
    const gui::Colour ink = on ? el::kInk : el::kText;
    gui::TextRun run{{gui::Family::Ui, 12.5f, ink}};
    run.max_width = kNameMax;
    // The icon and the two spaces count towards kNameMax, since the cut applies to the whole
    // title.
    const std::string title = gui::fit_text(ui, run, icon + "  " + pl.name);
    // Measured in name_style but drawn with `run`: family and size must stay equal in both, only
    // the colour may differ.
    const gui::Vec2 ts = ui.text_size(name_style, title);
    const float h = std::fmax(ts.y, 18.0f) + 8.0f;
    // Left margin, title, gap, dots zone, right margin: a title 100 wide gives 10 + 100 + 6 + 20 +
    // 4 = 140, with the dots from 116 to 136.
    const float w = 10.0f + ts.x + kGap + 20.0f + 4.0f;
    const float y0 = origin.y + (band_h - h) * 0.5f;
    const gui::Rect chip{x, y0, x + w, y0 + h};
    p.rect_filled(chip, on ? el::kAccent : el::kInk, gui::Rounding::all(8));
    p.rect_stroke(chip, gui::Stroke{1.0f, on ? el::kAccent : el::kOutline}, gui::Rounding::all(8), true);

    const gui::Rect name_r{x + 10.0f, y0 + 4.0f, x + 10.0f + ts.x, y0 + h - 4.0f};
    const gui::Id chip_id = gui::Id::of("playlist_puce", i);
    const gui::Response name = ui.interact(name_r, chip_id.with("nom"), gui::Sense::Click);
    p.text({name_r.x0, name_r.cy() - ts.y * 0.5f}, title, run);
    if (name.hovered) {
      ui.set_cursor_shape(gui::Cursor::PointingHand);
      ui.hover_text(ui::bibliotheque::scene_count_text(pl.scenes.size()));
    }
    if (name.clicked) chosen = i;

    // Starts kGap after the name zone, so the two zones never overlap and opening the menu does
    // not also choose the playlist.
    const gui::Rect dots{name_r.x1 + kGap, chip.cy() - 9.0f, name_r.x1 + kGap + 20.0f, chip.cy() + 9.0f};
    const gui::Response opt = ui.interact(dots, chip_id.with("options"), gui::Sense::Click);
    if (opt.hovered) {
      p.rect_filled(dots, on ? gui::Colour(0, 0, 0, 40) : el::kVeil18, gui::Rounding::all(5));
      ui.hover_text(i18n::tr("Options de la playlist"));
    }
    for (float dx : {-4.5f, 0.0f, 4.5f}) p.circle_filled({dots.cx() + dx, dots.cy()}, 1.6f, ink);
    const gui::Id menu = playlist_menu_id(i);
    if (opt.clicked) gui::open_popup(ui, menu);
    gui::popup_below(ui, menu, dots, 200.0f, [&] { chip_menu(ui, i, pl, playlists.size(), state, duplicate); });

    ui::apprentissage::mark(ui, chip, "playlist/" + pl.id + "/choisir");
    x = chip.x1 + kGap;
  }
  // "+": a plain button after the last chip.
  const gui::Vec2 plus_size{26.0f, 24.0f};
  const gui::Rect plus{x, origin.y + (band_h - plus_size.y) * 0.5f, x + plus_size.x,
                       origin.y + (band_h + plus_size.y) * 0.5f};
  const gui::Response add = ui.interact(plus, gui::Id::of("playlist_nouvelle"), gui::Sense::Click);
  p.rect_filled(plus, add.hovered ? el::kOutline : gui::Colour(22, 22, 25), gui::Rounding::all(6));
  p.text_centred({plus.cx(), plus.cy()}, "+", name_style);
  if (add.hovered) ui.hover_text(i18n::tr("Nouvelle playlist"));
  // The suggested name comes from the count alone: with three playlists it is "Playlist 4", even
  // if a playlist already bears that name.
  if (add.clicked)
    state.name_prompt =
        NamePrompt{prompt::NewPlaylist{}, i18n::tr_args("Playlist {n}", {{"n", playlists.size() + 1}})};
  // The strip's extent, so the band scrolls over it.
  ui.allocate({plus.x1 - origin.x, 1.0f});
}

}  // namespace ui::panneau_live
