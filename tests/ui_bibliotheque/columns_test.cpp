// The playlist band and the column headers through the toolkit's harness:
// the chooser's chips, tooltips and menu, and what each header button does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/columns.h"
#include "ui/bibliotheque/live_columns.h"
#include "ui/bibliotheque/playlist_list.h"
#include "web/params.h"

#include "learn.h"

namespace {

namespace bib = ui::bibliotheque;
using gui::testing::Harness;

// Scene ids are stored as given, with no check that they exist or differ. The tests rely on this
// to build playlists with repeated and unknown ids. Fields other than these three keep their
// defaults.
project::PlaylistDef playlist(std::string id, std::string name, std::vector<std::string> scenes) {
  project::PlaylistDef p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.scenes = std::move(scenes);
  return p;
}

// Owns everything a bib::Context refers to and redraws the band and the three columns from it each
// frame. Tests change project, live or state directly between frames, draw, then read the same
// members back. The object must outlive the bodies it hands out, since they capture this.
struct Columns {
  project::Project project;
  project::Library library;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  bib::ColumnRequests last;  // the requests of the last frame, before they were carried out

  // The three playlists hold 0, 1 and 2 scenes, which covers the empty, singular and plural cases.
  // The live entries are computed from the project, so set_scenes has to come after the playlists
  // and the active index are filled in.
  Columns() {
    project.name = "Essai";
    for (const char* id : {"s1", "s2"}) {
      project::SceneDef s;
      s.id = id;
      s.name = std::string("Scène ") + id;
      s.source = project::repr::Procedurale{"galaxie"};
      project.scenes.push_back(s);
    }
    project.playlists = {playlist("p1", "Une", {}), playlist("p2", "Deux", {"s1"}), playlist("p3", "Trois", {"s1", "s2"})};
    project.active = 1;
    live::set_scenes(live, project::playlist_entries(project));
  }

  // The page area starts at (0, 0), so the rectangles given in draw are also window positions, and
  // tests can aim the pointer with the same numbers.
  Harness::Body body() {
    return [this](gui::Ui& ui) { gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] { draw(ui); }); };
  }
  // One frame in the order the columns need: the drawing calls only gather what was asked into
  // req, and finish_live_columns then carries it out on the project and the state. The copy into
  // last is taken between the two, while the requests are still as the widgets left them.
  void draw(gui::Ui& ui) {
      ui.allocate({900, 1});
      // Controls 22 high put the middle of the header row 11 below the columns' top at 54, which
      // is the height icon_button_with sweeps.
      ui.style().interact_size.y = 22.0f;
      bib::Context c{project, live, state, overlay, ui.time()};
      bib::ColumnRequests req;
      bib::playlist_band(ui, {16, 7, 884, 37}, c, req);
      bib::scenes_column_body(ui, {16, 54, 300, 500}, c, library, req);
      bib::styles_column_body(ui, {316, 54, 600, 500}, c, req);
      bib::habillages_column_body(ui, {616, 54, 884, 500}, c, req);
      last = req;
      bib::finish_live_columns(c, req);
  }
};

// Matches the end of the text, so whatever a chip draws before its name does not matter. The first
// match in drawing order wins, and null means none was drawn. The pointer goes into the harness's
// record, so use it before drawing another frame.
const gui::ShapeRecord* text_shape(const Harness& h, const std::string& ends_with) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text.ends_with(ends_with)) return &s;
  return nullptr;
}

// Reads the record of the last frame, so the pointer must already rest on the widget when that
// frame is drawn.
std::vector<std::string> tooltips(const Harness& h) {
  std::vector<std::string> out;
  for (const auto& w : h.record().widgets())
    if (w.kind == "hover_text") out.push_back(w.label);
  return out;
}

// The whole text has to match: "1 scène" is not found in "1 scènes".
bool has_tooltip(const Harness& h, const std::string& text) {
  for (const auto& t : tooltips(h))
    if (t == text) return true;
  return false;
}

// The pointer goes to the middle of the rectangle and stays for three frames, which leaves the
// toolkit time to notice the hover and show the tooltip.
void hover(Harness& h, const gui::Rect& r, const Harness::Body& body) {
  h.move(r.cx(), r.cy());
  h.frames(3, body);
}

// The options button sits right of the chip's name.
gui::Rect options_of(const gui::ShapeRecord& name) {
  // A box 20 wide and 18 high that starts 6 past the name's end; a click on its middle lands 16
  // right of the name, level with its centre.
  return {name.rect.x1 + 6.0f, name.rect.cy() - 9.0f, name.rect.x1 + 26.0f, name.rect.cy() + 9.0f};
}

TEST(PlaylistBand, ChipsTellTheirSceneCounts) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  auto body = col.body();
  h.frame(body);
  // Zero takes the singular as in French, and the plural starts at two.
  const struct {
    const char* name;
    const char* tip;
  } cases[] = {{"Une", "0 scène"}, {"Deux", "1 scène"}, {"Trois", "2 scènes"}};
  for (const auto& c : cases) {
    // The chip is looked up again on each turn because hover draws new frames, and the record
    // holds the last one.
    const gui::ShapeRecord* s = text_shape(h, std::string("  ") + c.name);
    ASSERT_TRUE(s) << c.name;
    hover(h, s->rect, body);
    EXPECT_TRUE(has_tooltip(h, c.tip)) << c.name;
  }
}

TEST(PlaylistBand, ChoosingAChipAndItsMenu) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  auto body = col.body();
  h.frame(body);
  // Set by hand so that there is a live scene to lose: it has to survive the first two clicks and
  // be cleared by the third.
  col.live.current = 0;

  // The active chip's name: nothing.
  h.click(text_shape(h, "  Deux")->rect);
  h.frame(body);
  EXPECT_EQ(col.project.active, 1u);
  EXPECT_FALSE(col.project.modified);
  EXPECT_TRUE(col.live.current);

  // Its options button: the menu, nothing else.
  h.click(options_of(*text_shape(h, "  Trois")));
  h.frame(body);
  EXPECT_EQ(col.project.active, 1u);
  const gui::WidgetRecord* rename = h.record().find("Renommer…");
  ASSERT_TRUE(rename);
  // The bound of 180 leaves 20 of the menu's width for what surrounds the entry.
  EXPECT_GE(rename->rect.width(), 180.0f);  // the menu is at least 200 wide
  ASSERT_TRUE(h.record().find("Supprimer…"));
  EXPECT_TRUE(h.record().find("Supprimer…")->enabled);
  h.click(h.record().find("Vider…")->rect);
  h.frame(body);
  ASSERT_TRUE(col.state.playlist_confirm);
  // The confirmation names the playlist whose menu was opened, index 2 and id p3, although index 1
  // is still the active one.
  EXPECT_EQ(*col.state.playlist_confirm, (ui::PlaylistConfirm{ui::PlaylistConfirm::Empty, 2, "p3"}));
  EXPECT_FALSE(h.record().find("Vider…"));  // the menu closed

  // Another chip's name: active, modified, the live scene cleared.
  h.click(text_shape(h, "  Trois")->rect);
  h.frame(body);
  EXPECT_EQ(col.project.active, 2u);
  EXPECT_TRUE(col.project.modified);
  EXPECT_FALSE(col.live.current);
}

TEST(PlaylistBand, MenuEntriesAskTheirRequests) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  auto body = col.body();
  h.frame(body);
  h.click(options_of(*text_shape(h, "  Une")));
  h.frame(body);
  h.click(h.record().find("Renommer…")->rect);
  h.frame(body);
  ASSERT_TRUE(col.state.name_prompt);
  // Index 3 of the prompt's variant is RenamePlaylist, the alternative read on the next line. The
  // text starts as the current name, ready to be edited.
  EXPECT_EQ(col.state.name_prompt->kind.index(), 3u);
  EXPECT_EQ(std::get<ui::prompt::RenamePlaylist>(col.state.name_prompt->kind).id, "p1");
  EXPECT_EQ(col.state.name_prompt->text, "Une");

  // Choosing an entry closes the menu, so it is opened again for the next one.
  h.click(options_of(*text_shape(h, "  Une")));
  h.frame(body);
  h.click(h.record().find("Dupliquer")->rect);
  h.frame(body);
  ASSERT_EQ(col.project.playlists.size(), 4u);
  // The copy goes right after its source: "Une" stays at 0 and the copy takes 1, which pushes
  // "Deux" to 2. The active index is still 1 but now designates the copy.
  EXPECT_EQ(col.project.playlists[1].name, "Une (copie)");
  EXPECT_EQ(col.project.active, 1u);

  // "+": the prompt proposes the count plus one, whatever the names.
  h.click(text_shape(h, "+")->rect);
  h.frame(body);
  ASSERT_TRUE(col.state.name_prompt);
  EXPECT_EQ(col.state.name_prompt->kind.index(), 2u);
  // Three playlists plus the copy make four, hence 5.
  EXPECT_EQ(col.state.name_prompt->text, "Playlist 5");
}

TEST(PlaylistBand, TheLastPlaylistCannotBeDeleted) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  // Only "Une" is left, so the active index must go down to 0 to stay inside the list.
  col.project.playlists.resize(1);
  col.project.active = 0;
  auto body = col.body();
  h.frame(body);
  h.click(options_of(*text_shape(h, "  Une")));
  h.frame(body);
  const gui::WidgetRecord* del = h.record().find("Supprimer…");
  ASSERT_TRUE(del);
  EXPECT_FALSE(del->enabled);
  // "Une" has no scene, yet its menu still offers to empty it. The header's trash button differs:
  // it is disabled on an empty playlist.
  EXPECT_TRUE(h.record().find("Vider…")->enabled);
  hover(h, del->rect, body);
  EXPECT_TRUE(has_tooltip(h, "Un projet garde au moins une playlist."));
  h.click(del->rect);
  h.frame(body);
  EXPECT_FALSE(col.state.playlist_confirm);
}

TEST(PlaylistBand, TwoHundredPlaylistsAndLongNamesDrawFinite) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  // Each playlist repeats s1 and names a scene the project does not have, so the band must cope
  // with both as well as with 300-character names.
  for (int i = 0; i < 200; ++i)
    col.project.playlists.push_back(playlist("q" + std::to_string(i), std::string(300, 'x'), {"s1", "s1", "gone"}));
  // The first three playlists come from the fixture, so index 150 is "q147", far beyond the chips
  // that fit in the band's width.
  col.project.active = 150;
  auto body = col.body();
  h.frames(2, body);
  // Height 20 is inside the band, which spans 7 to 37, so the wheel turns over the chips.
  h.move(400, 20);
  h.wheel(0, -5);
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

// --- headers --------------------------------------------------------------------------

gui::Rect icon_button_with(Harness& h, Columns& col, const std::string& tip) {
  // The icon buttons have no label of their own: hover across the header
  // row until the tooltip shows.
  auto body = col.body();
  // Goes from right to left, so the rightmost button with this tooltip is found first. With steps
  // of 13, a button at least that wide cannot be jumped over.
  for (float x = 880; x > 10; x -= 13) {
    h.move(x, 54 + 11);
    h.frame(body);
    h.frame(body);
    // The tooltip's record carries the rectangle that callers then click as the button's own.
    for (const auto& w : h.record().widgets())
      if (w.kind == "hover_text" && w.label == tip) return w.rect;
  }
  // An empty rectangle means the tooltip never showed; callers check that the width is above zero
  // before clicking.
  return {};
}

TEST(Headers, EmptyListsDimTheirRemoveButtons) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  col.project.active = 0;  // no scene, no style
  auto body = col.body();
  h.frame(body);
  // A disabled button still shows its tooltip, which is how the sweep finds it while the playlist
  // is empty.
  const gui::Rect trash = icon_button_with(h, col, "Vider la playlist");
  ASSERT_GT(trash.width(), 0.0f);
  h.click(trash);
  h.frame(body);
  EXPECT_FALSE(col.state.playlist_confirm);
  const gui::Rect styles_trash = icon_button_with(h, col, "Retirer tous les styles du live");
  ASSERT_GT(styles_trash.width(), 0.0f);
  h.click(styles_trash);
  h.frame(body);
  EXPECT_FALSE(col.state.playlist_confirm);

  // Moving to "Trois", which has two scenes, enables the button. The rectangle found earlier is
  // clicked again, so the refusal above came from the empty list and not from a missed click.
  col.project.active = 2;
  h.frame(body);
  h.click(trash);
  h.frame(body);
  ASSERT_TRUE(col.state.playlist_confirm);
  EXPECT_EQ(*col.state.playlist_confirm, (ui::PlaylistConfirm{ui::PlaylistConfirm::Empty, 2, "p3"}));
}

TEST(Headers, TheDressingEyeFlipsAndIsLearnable) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  auto body = col.body();
  h.frame(body);
  // The tooltip names what a click would do, not the current state: the dressing starts shown, so
  // it offers to hide it.
  const gui::Rect eye = icon_button_with(h, col, "Masquer l'habillage (H)");
  ASSERT_GT(eye.width(), 0.0f);
  {  // in learn mode a press picks the eye's path and flips nothing
    std::optional<std::string> picked;
    auto learning = bib_test::in_learn_mode(body, picked);
    // Learn mode has to be drawn once before the click, so that the press meets the eye in that
    // mode.
    h.frame(learning);
    h.click(eye);
    h.frame(learning);
    EXPECT_EQ(picked, "hab/on");
    EXPECT_TRUE(col.project.habillage_on);
    // The plain body is wrapped once more to leave learn mode; without this the clicks below would
    // still pick a path instead of flipping the eye.
    body = bib_test::out_of_learn_mode(col.body());
    h.frames(2, body);
  }
  h.click(eye);
  h.frame(body);
  EXPECT_FALSE(col.project.habillage_on);
  EXPECT_TRUE(col.project.modified);
  // Cleared so that the second flip has to set it again by itself.
  col.project.modified = false;
  hover(h, eye, body);
  EXPECT_TRUE(has_tooltip(h, "Afficher l'habillage (H)"));
  h.click(eye);
  h.frame(body);
  EXPECT_TRUE(col.project.habillage_on);
  EXPECT_TRUE(col.project.modified);
}

TEST(Headers, AddButtonsOpenAndCloseTheirPanels) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  auto body = col.body();
  h.frame(body);
  std::vector<const gui::WidgetRecord*> adds;
  // The record follows drawing order, so the three buttons come as scenes, styles, habillages, the
  // order in which draw calls the columns.
  for (const auto& w : h.record().widgets())
    if (w.label == "+ AJOUTER") adds.push_back(&w);
  ASSERT_EQ(adds.size(), 3u);
  // The rectangles are copied out because the pointers belong to this frame's record, and the
  // clicks draw new frames.
  const gui::Rect scenes = adds[0]->rect, styles = adds[1]->rect, habillages = adds[2]->rect;
  h.click(scenes);
  h.frame(body);
  h.click(styles);
  h.frame(body);
  h.click(habillages);
  h.frame(body);
  // Opening one panel leaves the others open; each button toggles only its own.
  EXPECT_TRUE(col.state.scenes_library_open);
  EXPECT_TRUE(col.state.styles_library_open);
  EXPECT_TRUE(col.state.habillages_library_open);
  h.click(scenes);
  h.frame(body);
  EXPECT_FALSE(col.state.scenes_library_open);
}

TEST(Headers, ThePasteHintKeepsTheCopiedName) {
  Harness h({900, 520});
  ASSERT_TRUE(h.ok());
  Columns col;
  auto body = col.body();
  // The clipboard holds a copy of the whole scene, so renaming the original afterwards does not
  // reach it and the hint still says "Scène s1".
  col.state.scene_clipboard = col.project.scenes[0];
  col.project.scenes[0].name = "Autre nom";
  h.frame(body);
  EXPECT_TRUE(text_shape(h, "copiée : Scène s1 · Ctrl+V pour coller"));
}

// --- what the header buttons make ----------------------------------------------------

struct Made {
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  bib::Context ctx{project, live, state, overlay, 0.0};
  Made() {
    project.playlists = {playlist("p1", "Une", {})};
  }
};

TEST(RandomScene, ACordesSceneAndTheFifthAskedFor) {
  // The look is drawn at random, so twenty fresh rounds check the ranges on more than one draw.
  for (int round = 0; round < 20; ++round) {
    Made m;
    project::Library lib;
    // Only one source is procedural, so the new scene has to come from it; the model is there to
    // be passed over.
    lib.sources = {{"proc:cordes", "Cordes", "", project::SourceKind::Procedural},
                   {"/x/a.glb", "A", "", project::SourceKind::Model}};
    // Four scenes come first, so the random one lands at index 4, the position the live set is
    // then asked to play.
    for (int i = 0; i < 4; ++i) m.project.playlists[0].scenes.push_back(project::add_scene(m.project, "proc:cordes"));
    live::set_scenes(m.live, project::playlist_entries(m.project));
    ASSERT_TRUE(bib::random_scene(m.ctx, lib));
    ASSERT_EQ(m.project.playlists[0].scenes.size(), 5u);
    const project::SceneDef* s = project::find_scene(m.project.scenes, m.project.playlists[0].scenes[4]);
    ASSERT_TRUE(s);
    // The speed is fixed. The other three values are drawn from ranges that include the lower
    // bound and exclude the upper one, such as 0.6 up to but not including 1.4.
    EXPECT_EQ(s->look.speed, 0.4f);
    EXPECT_GE(s->look.intensity, 0.6f);
    EXPECT_LT(s->look.intensity, 1.4f);
    EXPECT_GE(s->look.rotation, -0.3f);
    EXPECT_LT(s->look.rotation, 0.3f);
    EXPECT_GE(s->look.pulse, 0.2f);
    EXPECT_LT(s->look.pulse, 1.0f);
    // Parameters whose widget is 0, 1 or 2 each receive a value; those with a higher widget are
    // left out of the map altogether.
    for (const web::ParamSpec& spec : web::param_specs("cordes"))
      EXPECT_EQ(s->look.params.count(std::string(spec.key)), spec.widget <= 2 ? 1u : 0u) << spec.key;
    ASSERT_TRUE(m.live.pending);
    EXPECT_EQ(*m.live.pending, 4u);
    EXPECT_TRUE(m.live.manual);
    EXPECT_TRUE(m.project.modified);
  }
}

// With only a model in the library the call returns false and changes nothing: no scene is added
// and none is asked for live.
TEST(RandomScene, NothingWithoutAProceduralSource) {
  Made m;
  project::Library lib;
  lib.sources = {{"/x/a.glb", "A", "", project::SourceKind::Model}};
  EXPECT_FALSE(bib::random_scene(m.ctx, lib));
  EXPECT_TRUE(m.project.scenes.empty());
  EXPECT_FALSE(m.live.pending);
}

TEST(NewItems, StylesCountAndDressingsGetUniqueNames) {
  Made m;
  // With two styles present the next one is numbered 3, and that name is already used here by the
  // first style.
  project::new_style(m.project, "Style 3", {});
  project::new_style(m.project, "Autre", {});
  // Applies "Autre" beforehand, to show that a new style joins the playlist's list without
  // replacing the applied one.
  m.project.playlists[0].style = m.project.styles[1].id;
  bib::new_live_style(m.ctx);
  ASSERT_EQ(m.project.styles.size(), 3u);
  EXPECT_EQ(m.project.styles[2].name, "Style 3");  // taken, kept as it is
  EXPECT_EQ(m.state.styles_workshop_request, m.project.styles[2].id);
  EXPECT_EQ(m.project.playlists[0].styles.back(), m.project.styles[2].id);
  EXPECT_EQ(m.project.playlists[0].style, m.project.styles[1].id);  // the applied one kept

  // The same setup for dressings: two exist, so "Habillage 3" is proposed, and being taken it
  // gains the suffix 2. Styles accept the duplicate, dressings do not.
  project::add_habillage(m.project, "Habillage 3", {});
  project::add_habillage(m.project, "Autre", {});
  bib::new_live_habillage(m.ctx);
  ASSERT_EQ(m.project.habillages.size(), 3u);
  EXPECT_EQ(m.project.habillages[2].name, "Habillage 3 2");
  EXPECT_EQ(m.overlay.request, m.project.habillages[2].id);
  EXPECT_EQ(m.project.playlists[0].habillages.back(), m.project.habillages[2].id);
}

TEST(RandomStyle, NamedByItsLabelsLastAndApplied) {
  for (int round = 0; round < 20; ++round) {
    Made m;
    m.state.live_shown = true;
    bib::random_style(m.ctx);
    ASSERT_EQ(m.project.styles.size(), 1u);
    const project::StyleDef& s = m.project.styles[0];
    ASSERT_GE(s.effects.size(), 1u);
    ASSERT_LE(s.effects.size(), 3u);
    std::size_t pluses = 0;
    // Labels are joined by " + ", so a name like "A + B + C" has two separators for three effects.
    // Each search starts one past the last hit.
    for (std::size_t at = s.name.find(" + "); at != std::string::npos; at = s.name.find(" + ", at + 1)) ++pluses;
    EXPECT_EQ(pluses + 1, s.effects.size()) << s.name;
    EXPECT_EQ(m.project.playlists[0].styles.back(), s.id);
    // Unlike new_live_style, a random style is applied at once, and it does not ask for the
    // workshop.
    EXPECT_EQ(m.project.playlists[0].style, s.id);
    EXPECT_TRUE(m.project.modified);
    EXPECT_TRUE(m.state.live_shown);
    EXPECT_FALSE(m.state.styles_workshop_request);
  }
}

}  // namespace
