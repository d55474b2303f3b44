// The scene library: its cards and their filter, the side-panel frame, and
// what a chosen card adds to the active playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.h"
#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "double_click.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "support/temp_dir.h"
#include "thumbs/paths.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/catalogue_card.h"
#include "ui/bibliotheque/library_cards.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui/bibliotheque/strip.h"

namespace {

namespace bib = ui::bibliotheque;
using gui::testing::Harness;

// The label is the last part of the path: "video:films/mer.mp4" gives "mer.mp4". The group is
// "modeles" whatever the kind, videos included.
project::SourceItem file_entry(const std::string& path, project::SourceKind kind = project::SourceKind::Model) {
  return project::SourceItem{path, std::filesystem::path(path).filename().string(), "modeles", kind};
}

// Runs a card walk to its end, which next() marks with an empty optional. The walk is taken by
// value, so the caller's own, if it has one, isn't advanced.
template <class Walk>
std::vector<bib::Card> drain(Walk walk) {
  std::vector<bib::Card> out;
  while (auto c = walk.next()) out.push_back(std::move(*c));
  return out;
}

std::vector<std::string> keys(const std::vector<bib::Card>& cards) {
  std::vector<std::string> out;
  for (const auto& c : cards) out.push_back(c.key);
  return out;
}

TEST(LibraryCards, ProjectScenesThenTheFilesNoSceneNamesByteForByte) {
  project::Project p;
  project::Library lib;
  lib.files = {file_entry("modeles/robot.glb"), file_entry("modeles/Ville.glb"),
               file_entry("video:films/mer.mp4", project::SourceKind::Video)};
  // No scene: one card per file.
  EXPECT_EQ(keys(drain(bib::ProjectCards(p, lib))),
            (std::vector<std::string>{"prf:modeles/robot.glb", "prf:modeles/Ville.glb", "prf:video:films/mer.mp4"}));
  // A scene on robot.glb; one on "modeles/ville.glb" (another case) leaves Ville.glb offered.
  for (const char* path : {"modeles/robot.glb", "modeles/ville.glb"}) {
    project::SceneDef s;
    // The id comes from the count before the push: s1 for the robot, s2 for the lower-case path.
    s.id = std::string("s") + std::to_string(p.scenes.size() + 1);
    s.name = path;
    s.source = project::repr::Blender{path};
    p.scenes.push_back(s);
  }
  // The robot's file card is gone because s1 names that very path. Paths are compared byte for
  // byte, so "modeles/ville.glb" doesn't hide "modeles/Ville.glb", and two scenes plus two files
  // remain.
  const auto cards = drain(bib::ProjectCards(p, lib));
  EXPECT_EQ(keys(cards), (std::vector<std::string>{"scn:s1", "scn:s2", "prf:modeles/Ville.glb", "prf:video:films/mer.mp4"}));
  EXPECT_EQ(cards[0].scene_id, "s1");
  EXPECT_EQ(cards[0].kind, 0);
  // The detail is the path without its "video:" prefix; the key keeps the prefix.
  EXPECT_EQ(cards[3].detail, "films/mer.mp4");
  EXPECT_EQ(bib::category(cards[3].kind), 3u);  // Vidéos
}

TEST(LibraryCards, TemplatesSortByLowerCasedNameKeepingTheListingOrderOfEqualNames) {
  std::vector<bib::SceneTemplate> listed;
  for (const char* n : {"ville", "Aube", "Ville", "aube"}) {
    bib::SceneTemplate t;
    // The folder ends with the listing position (ville0, Aube1, Ville2, aube3), which lets a check
    // tell apart templates whose names differ only by case.
    t.folder = std::string("/modeles/scenes/") + n + std::to_string(listed.size());
    t.model.scene.name = n;
    listed.push_back(t);
  }
  const auto sorted = bib::sorted_templates(listed);
  std::vector<std::string> names;
  for (const auto& t : sorted) names.push_back(t.model.scene.name);
  // Lower-cased, the names form two pairs of equals. Each pair stays in listing order, so "Aube"
  // (1) precedes "aube" (3) and "ville" (0) precedes "Ville" (2); an unstable sort could swap
  // them.
  EXPECT_EQ(names, (std::vector<std::string>{"Aube", "aube", "ville", "Ville"}));
  // No cache: no card; a cache: one "mdl:" card per template with its own picture key first.
  EXPECT_TRUE(drain(bib::ModelCards(std::nullopt)).empty());
  const std::optional<std::vector<bib::SceneTemplate>> cache = sorted;
  const auto cards = drain(bib::ModelCards(cache));
  ASSERT_EQ(cards.size(), 4u);
  // The key is built from the folder's name and not the scene's, so two templates with the same
  // scene name keep distinct keys.
  EXPECT_EQ(cards[0].key, "mdl:Aube1");
  ASSERT_TRUE(cards[0].template_);
  EXPECT_EQ(cards[0].thumbnails.front(), "/modeles/scenes/Aube1/vignette");
}

// A card shows only if it passes the three tests together: favourites, chip and text. Text is
// matched without case or accents against title and detail, so "eclat" finds "Éclats" by its title
// and the video by its folder.
TEST(LibraryCards, TheFilterFoldsAccentsAndLooksAtTheDetailToo) {
  bib::Card eclats{.key = "src:proc:eclats", .title = "Éclats", .kind = 1};
  bib::Card file{.key = "prf:a.mp4", .title = "Mer", .detail = "films/eclat/mer.mp4", .kind = 2};
  bib::Card camera{.key = "src:camera:0", .title = "Caméra", .kind = 3};
  const std::set<std::string> favs{"prf:a.mp4"};
  struct Row {
    bib::CardFilter filter;
    std::vector<bool> want;  // eclats, file, camera
  };
  // Each filter is favourites only, chip, text. Chip 0 lets all kinds through; the others are
  // compared with the card's category, not its kind, so the kinds 1, 2 and 3 used here answer to
  // the chips 1, 3 and 4.
  const std::vector<Row> rows = {
      {{false, 0, ""}, {true, true, true}},
      {{false, 0, "eclat"}, {true, true, false}},
      {{false, 1, ""}, {true, false, false}},
      {{false, 4, ""}, {false, false, true}},
      {{true, 0, ""}, {false, true, false}},
      {{true, 3, "MER"}, {false, true, false}},
      {{true, 3, "rien"}, {false, false, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.filter.text + " chip " + std::to_string(r.filter.chip));
    EXPECT_EQ(bib::visible(eclats, r.filter, favs), r.want[0]);
    EXPECT_EQ(bib::visible(file, r.filter, favs), r.want[1]);
    EXPECT_EQ(bib::visible(camera, r.filter, favs), r.want[2]);
  }
}

// The shelf over inputs the test changes in place between two frames.
struct ShelfInputs {
  project::Project project;
  project::Library library;
  catalogue::Catalogue cat;
  bool with_catalogue = true;
  std::optional<std::vector<bib::SceneTemplate>> templates;
  // A counter the shelf compares between calls: raising it makes the cards again even when the
  // lists themselves haven't changed.
  std::uint64_t withdrawn = 0;
  ShelfInputs() {
    // The project's folder goes into the picture paths of its scenes' cards, so changing this path
    // alone has to remake them.
    project.path = "/tmp/kelvaro-etagere/Soir.kelvaro";
    library.sources = {project::SourceItem{"proc:galaxie", "Galaxie", "", project::SourceKind::Procedural}};
    library.files = {file_entry("modeles/robot.glb")};
    catalogue::Contenu item;
    item.id = "clip";
    item.nom = "Vagues";
    item.famille = "video";
    cat.items = {item};
    project::SceneDef s;
    s.id = "s1";
    s.name = "Ville";
    s.source = project::repr::Procedurale{"galaxie"};
    project.scenes = {s};
    bib::SceneTemplate t;
    t.folder = "/modeles/scenes/Aube";
    t.model.scene.name = "Aube";
    templates = std::vector<bib::SceneTemplate>{t};
  }
  // Bundles the inputs anew for one call, with a null catalogue when with_catalogue is off. The
  // objects stay at the same addresses while a test edits them, so the shelf can't detect a change
  // by comparing pointers. The returned list belongs to the shelf: read it before asking for cards
  // again.
  const std::vector<bib::Card>& cards(bib::CardShelf& shelf, unsigned origin) {
    return shelf.cards(origin, bib::ShelfInputs{project, library, with_catalogue ? &cat : nullptr, templates, withdrawn});
  }
};

// Each row fills a shelf, changes one input in place and asks again. The counter made() tells
// whether the cards were rebuilt, and holds checks that they show the change. Expecting no rebuild
// matters as much: rebuilding for a scene's accent, which no card carries, would be wasted work.
TEST(CardShelf, TheCardsAreMadeAgainWhenWhatTheyAreMadeOfChangesAndOnlyThen) {
  struct Row {
    const char* what;
    unsigned origin;
    std::function<void(ShelfInputs&)> change;
    bool remade;
    std::function<bool(const std::vector<bib::Card>&)> holds;  // about the cards after the change
  };
  // Turns a test on one card into a test on the list. The predicate is captured by copy because
  // the row keeps it long after this call has returned.
  const auto any_card = [](const auto& pred) {
    return [pred](const std::vector<bib::Card>& cards) { return std::any_of(cards.begin(), cards.end(), pred); };
  };
  // Origin 0 gives the sources and the catalogue's items (1 + 1 cards), origin 1 the project's
  // scenes and unused files (1 + 1), origin 2 the templates (1). The sizes expected below count
  // from there.
  const std::vector<Row> rows = {
      {"nothing", 0, [](ShelfInputs&) {}, false, [](const auto& c) { return c.size() == 2; }},
      {"a source renamed", 0, [](ShelfInputs& i) { i.library.sources[0].label = "Galaxie bleue"; }, true,
       any_card([](const bib::Card& c) { return c.title == "Galaxie bleue"; })},
      {"an item's new version", 0, [](ShelfInputs& i) { i.cat.items[0].sha256 = std::string(64, 'b'); }, true,
       any_card([](const bib::Card& c) { return c.catalogue_item && c.catalogue_item->sha256 == std::string(64, 'b'); })},
      {"an item more", 0, [](ShelfInputs& i) { i.cat.items.push_back(i.cat.items[0]); i.cat.items.back().id = "mer"; }, true,
       [](const auto& c) { return c.size() == 3; }},
      {"a withdrawn item looked up", 0, [](ShelfInputs& i) { ++i.withdrawn; }, true, [](const auto& c) { return c.size() == 2; }},
      {"no catalogue", 0, [](ShelfInputs& i) { i.with_catalogue = false; }, true, [](const auto& c) { return c.size() == 1; }},
      {"nothing", 1, [](ShelfInputs&) {}, false, [](const auto& c) { return c.size() == 2; }},
      {"a scene renamed", 1, [](ShelfInputs& i) { i.project.scenes[0].name = "Port"; }, true,
       any_card([](const bib::Card& c) { return c.title == "Port"; })},
      {"a scene on a video", 1, [](ShelfInputs& i) { i.project.scenes[0].source = project::repr::Video{"films/mer.mp4"}; }, true,
       any_card([](const bib::Card& c) { return c.scene_id && bib::category(c.kind) == 3; })},
      {"a scene's look only", 1, [](ShelfInputs& i) { i.project.scenes[0].accent = "#ff0000"; }, false,
       [](const auto& c) { return c.size() == 2; }},
      {"a file more", 1, [](ShelfInputs& i) { i.library.files.push_back(file_entry("modeles/tour.glb")); }, true,
       [](const auto& c) { return c.size() == 3; }},
      {"another project file", 1, [](ShelfInputs& i) { i.project.path = "/tmp/kelvaro-matin/Matin.kelvaro"; }, true,
       any_card([](const bib::Card& c) { return !c.thumbnails.empty() && c.thumbnails[0].find("/tmp/kelvaro-matin/vignettes/s1") == 0; })},
      {"nothing", 2, [](ShelfInputs&) {}, false, [](const auto& c) { return c.size() == 1; }},
      // Stored again under its name: the card's record (what "Ajouter" copies) is the new one.
      {"a template's style", 2,
       [](ShelfInputs& i) {
         project::StyleDef st;
         st.id = "st1";
         st.name = "Grain";
         (*i.templates)[0].model.style = st;
       },
       true, any_card([](const bib::Card& c) { return c.template_ && c.template_->model.style && c.template_->model.style->name == "Grain"; })},
      {"the templates to read again", 2, [](ShelfInputs& i) { i.templates.reset(); }, true, [](const auto& c) { return c.empty(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.what) + " in origin " + std::to_string(r.origin));
    ShelfInputs in;
    bib::CardShelf shelf;
    in.cards(shelf, r.origin);
    // Read after the first fill, so the comparisons below leave that one out.
    const std::uint64_t made = shelf.made();
    r.change(in);
    const std::vector<bib::Card>& cards = in.cards(shelf, r.origin);
    EXPECT_EQ(shelf.made() > made, r.remade);
    EXPECT_TRUE(r.holds(cards));
    // A third call with nothing changed in between. It would count one more rebuild if the shelf
    // failed to remember the changed inputs.
    in.cards(shelf, r.origin);
    EXPECT_EQ(shelf.made(), made + (r.remade ? 1u : 0u)) << "kept once made again";
  }
  // Another origin makes them again.
  ShelfInputs in;
  bib::CardShelf shelf;
  in.cards(shelf, 0);
  EXPECT_EQ(in.cards(shelf, 1).front().key, "scn:s1");
  // One making for each origin asked: switching origin remakes the cards although the inputs are
  // the same.
  EXPECT_EQ(shelf.made(), 2u);
}

TEST(CardShelf, TheViewFollowsTheFilterAndTheFavouritesChangedInPlace) {
  ShelfInputs in;
  in.library.sources.push_back(project::SourceItem{"camera:0", "Caméra", "", project::SourceKind::Camera});
  bib::CardShelf shelf;
  // The view is drawn from the cards of the last cards() call, so the shelf has to be filled
  // before view() is used.
  in.cards(shelf, 0);  // Galaxie, Caméra, Vagues
  std::set<std::string> favourites;
  struct Row {
    const char* what;
    std::function<void(bib::CardFilter&, std::set<std::string>&)> change;
    std::size_t favourite_count;
    std::array<std::size_t, 5> chips;
    std::vector<std::string> shown;
  };
  // The chip counts follow the favourites-only switch but neither the chosen chip nor the text.
  // With two favourites and chip 4 they stay {2, 0, 0, 1, 1} though one card shows; with the text
  // "GALAX" they are back to {3, 1, 0, 1, 1}. The first count is the total, the others go by
  // category.
  const std::vector<Row> rows = {
      {"nothing", [](auto&, auto&) {}, 0, {3, 1, 0, 1, 1}, {"Galaxie", "Caméra", "Vagues"}},
      {"a favourite", [](auto&, auto& f) { f.insert("cat:clip"); }, 1, {3, 1, 0, 1, 1}, {"Galaxie", "Caméra", "Vagues"}},
      {"favourites only", [](auto& k, auto&) { k.favourites_only = true; }, 1, {1, 0, 0, 1, 0}, {"Vagues"}},
      {"another favourite", [](auto&, auto& f) { f.insert("src:camera:0"); }, 2, {2, 0, 0, 1, 1}, {"Caméra", "Vagues"}},
      {"the live chip", [](auto& k, auto&) { k.chip = 4; }, 2, {2, 0, 0, 1, 1}, {"Caméra"}},
      {"every card, a text", [](auto& k, auto&) { k = {false, 0, "GALAX"}; }, 2, {3, 1, 0, 1, 1}, {"Galaxie"}},
  };
  // Filter and favourites live outside the loop: each row adds its change to those of the rows
  // before it, so the order of the rows matters.
  bib::CardFilter filter;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.change(filter, favourites);
    const bib::ShelfView& v = shelf.view(filter, favourites);
    EXPECT_EQ(v.favourites, r.favourite_count);
    EXPECT_EQ(v.chips, r.chips);
    std::vector<std::string> titles;
    // The view holds pointers to the shelf's cards, not copies, so it is to be read before the
    // cards are made again.
    for (const bib::Card* k : v.shown) titles.push_back(k->title);
    EXPECT_EQ(titles, r.shown);
  }
}

// A project in a temporary folder whose only playlist lists one scene. The context is bound to the
// members above it, so don't copy or reorder them; its 12.5 is the present time, found again in
// the flash of an added card.
struct Adding {
  testing_support::TempDir dir;
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  bib::Context ctx{project, live, state, overlay, 12.5};
  Adding() {
    project.path = dir / "Soir" / "Soir.kelvaro";
    // The project's folder must exist on disk, as adding a template can write a picture for the
    // new scene.
    std::filesystem::create_directories(project.path.parent_path());
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Une";
    project.playlists = {pl};
    const std::string id = project::add_scene(project, "proc:galaxie");
    project.scenes.back().name = "Galaxie";
    // Lists the scene explicitly: add_scene gives the project a record and returns its id, while
    // the playlist is filled here.
    project.playlists[0].scenes = {id};
    // The setup isn't a change: cleared so that a test can see the mark set by the request.
    project.modified = false;
  }
  std::vector<std::string>& listed() { return project.playlists[0].scenes; }
};

TEST(SceneLibraryRequests, AProjectSceneTheListHoldsIsCopiedElseListedAgain) {
  Adding a;
  const std::string first = a.listed()[0];
  bib::SceneLibraryRequests req;
  // The playlist already lists this id, so the request makes a new scene. Listing the id twice
  // would tie both cards to one record, and an edit of either would show in both.
  req.add_scene = first;
  bib::apply_scene_library(a.ctx, req);
  ASSERT_EQ(a.listed().size(), 2u);
  EXPECT_NE(a.listed()[1], first);
  EXPECT_EQ(project::find_scene(a.project.scenes, a.listed()[1])->name, "Galaxie (copie)");
  // The flash names the new card by its live key and carries the context's time, from which its
  // age can be counted.
  EXPECT_EQ(a.state.flash, (ui::CardFlash{"scene:" + a.listed()[1], 12.5}));
  EXPECT_TRUE(a.project.modified);
  // A project scene the playlist does not list: the same id.
  const std::string other = project::add_scene(a.project, "proc:cordes");
  req.add_scene = other;
  bib::apply_scene_library(a.ctx, req);
  EXPECT_EQ(a.listed().back(), other);
  // A gone id: nothing.
  req.add_scene = "disparue";
  bib::apply_scene_library(a.ctx, req);
  // The three are the first scene, its copy and the other scene; the unknown id added no entry.
  EXPECT_EQ(a.listed().size(), 3u);
}

TEST(SceneLibraryRequests, SourcesCatalogueNamesAndTheWindowCard) {
  Adding a;
  bib::SceneLibraryRequests req;
  // The pair is the catalogue item's id and its name: the id is kept in the scene's contenu, the
  // name becomes the scene's name if it is free.
  req.add_source = bib::SourceRequest{"proc:cordes", std::pair{std::string("c7"), std::string("Pluie")}};
  bib::apply_scene_library(a.ctx, req);
  const project::SceneDef* s = project::find_scene(a.project.scenes, a.listed().back());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "Pluie");
  EXPECT_EQ(s->contenu, "c7");
  // The same item again: the name is taken, the default name stays.
  req.add_source = bib::SourceRequest{"proc:cordes", std::pair{std::string("c7"), std::string("Pluie")}};
  bib::apply_scene_library(a.ctx, req);
  EXPECT_NE(project::find_scene(a.project.scenes, a.listed().back())->name, "Pluie");
  EXPECT_EQ(a.listed().size(), 3u);
  // "Fenêtre…": the listing asked for, no scene.
  req.add_source = bib::SourceRequest{"window:", std::nullopt};
  // A choice left from an earlier listing, set so that the request can be seen to clear it.
  a.state.window_capture_at = 1;
  bib::apply_scene_library(a.ctx, req);
  EXPECT_TRUE(a.state.window_listing_asked);
  EXPECT_FALSE(a.state.window_capture_at);
  // The window card only asks for the list of windows. The count stays at three: the first scene
  // and the two made from the catalogue item.
  EXPECT_EQ(a.listed().size(), 3u);
}

TEST(SceneLibraryRequests, ATemplateBringsANewIdANewStyleAndItsPicture) {
  // Run with and without a picture, since a template lacking one must still be added, with no
  // picture file left for its scene.
  for (const bool picture : {true, false}) {
    SCOPED_TRACE(picture);
    Adding a;
    bib::SceneTemplate t;
    t.folder = a.dir / "modeles" / "Ville";
    std::filesystem::create_directories(t.folder);
    if (picture) {
      gfx::Image img(4, 4);
      ASSERT_TRUE(gfx::write_png(t.folder / "vignette.png", img).ok());
    }
    // Keeping this id would give two scenes the same one, and a lookup by id could then return the
    // wrong record.
    t.model.scene.id = a.listed()[0];  // an id the project already has
    t.model.scene.name = "Ville";
    t.model.scene.source = project::repr::Procedurale{"galaxie"};
    project::StyleDef st;
    st.id = "st1";
    st.name = "Grain";
    t.model.style = st;
    // Inside the template the scene points to the style by the template's own id. On adding, that
    // reference has to follow the style's id in the project, which the check on s->style verifies.
    t.model.scene.style = "st1";
    bib::SceneLibraryRequests req;
    req.add_template = t;
    bib::apply_scene_library(a.ctx, req);
    ASSERT_EQ(a.listed().size(), 2u);
    const std::string id = a.listed()[1];
    EXPECT_NE(id, t.model.scene.id);
    const project::SceneDef* s = project::find_scene(a.project.scenes, id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "Ville");
    ASSERT_EQ(a.project.styles.size(), 1u);
    EXPECT_EQ(s->style, a.project.styles[0].id);
    const auto key = thumbs::vignette_path(a.project.path, id);
    ASSERT_TRUE(key);
    // vignette_path gives the key and thumb_path the file it stands for. The file is there exactly
    // when the template had a picture to copy.
    EXPECT_EQ(std::filesystem::exists(thumbs::thumb_path(*key)), picture);
    EXPECT_EQ(a.state.flash->key, "scene:" + id);
  }
}

// The stamp is stored outside the UI state: a second, fresh state finds 5000 again although it is
// given 9000. The first check needs a start with no stamp stored, or an older value would come
// back instead of 5000.
TEST(SceneLibraryRequests, TheCatalogueStampIsTakenOnceARun) {
  ui::UiState state;
  bib::stamp_catalogue_seen(state, 5000);
  EXPECT_EQ(bib::catalogue_cards(state).cards.catalogue_seen, 5000u);  // nothing stored: the time now
  bib::stamp_catalogue_seen(state, 9000);
  EXPECT_EQ(bib::catalogue_cards(state).cards.catalogue_seen, 5000u);  // the first value kept
  ui::UiState next_run;
  bib::stamp_catalogue_seen(next_run, 9000);
  EXPECT_EQ(bib::catalogue_cards(next_run).cards.catalogue_seen, 5000u);  // what the first run stored
}

// The grid over a page: three cards (a template, a project scene, a source) or none.
struct Grid {
  Adding a;
  std::vector<bib::Card> cards;
  unsigned origin = 1;
  float scroll = 0.0f;  // how far the cards are moved up, out of the grid's area
  // One entry per run of the body, empty ones included, so a test can look for a request in the
  // latest frames or clear the list before the next gesture.
  std::vector<bib::SceneLibraryRequests> asked;
  Grid() {
    bib::Card t{.key = "mdl:Ville", .title = "Ville"};
    t.template_ = bib::SceneTemplate{"/modeles/scenes/Ville", {}};
    t.template_->model.scene.name = "Ville";
    cards.push_back(t);
    cards.push_back(bib::Card{.key = "scn:" + a.listed()[0], .title = "Galaxie", .scene_id = a.listed()[0], .kind = 1});
    cards.push_back(bib::Card{.key = "src:proc:cordes", .title = "Cordes", .source = "proc:cordes", .kind = 1});
  }
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({10, 10});
        ui.allocate({0, 0});
        ui.set_cursor({10, 10});
        bib::SceneLibraryRequests req;
        // The area is 580 wide: three cards of 160 with two gaps of 10 take 500 and a fourth would
        // need 670. face() and strip() count on this, so a change of width can change the row.
        ui.child(gui::Id::of("grille"), {10, 10, 590, 390}, [&] {
          // Only the cards move with scroll; the child's area stays, so a large value puts them
          // above it, out of sight.
          ui.set_cursor({10, 10 - scroll});
          bib::scene_card_list(ui, cards, a.ctx, origin, req);
        });
        asked.push_back(req);
      });
    };
  }
  // Card k's picture and strip (three cards a row, 170 apart).
  static gui::Rect face(std::size_t k) {
    const float x = 10.0f + 170.0f * static_cast<float>(k);
    return {x, 10.0f, x + 160.0f, 100.0f};
  }
  // The strip is the 26 under the 90 high picture. Together they make the 116 of a card, and the
  // next row starts 126 below this one.
  static gui::Rect strip(std::size_t k) {
    const gui::Rect f = face(k);
    return {f.x0, f.y1, f.x1, f.y1 + 26.0f};
  }
  bool any_asked() const {
    for (const auto& r : asked)
      if (r.add_template || r.add_scene || r.add_source || r.favourite) return true;
    return false;
  }
};

TEST(SceneCardGrid, TheStripOrADoubleClickChoosesASingleClickDoesNot) {
  Harness h({600, 400});
  ASSERT_TRUE(h.ok());
  Grid g;
  auto body = g.body();
  // Lets the page settle first, as an area's first frame only sizes it and a click then could meet
  // no card.
  h.frames(2, body);
  h.click(Grid::face(1));
  h.frame(body);
  EXPECT_FALSE(g.any_asked());  // a click on a picture chooses nothing
  h.click(Grid::strip(0));
  // The click runs frames of the last body by itself, so the request may stand in either of the
  // last two entries.
  ASSERT_TRUE(g.asked[g.asked.size() - 2].add_template || g.asked.back().add_template);
  // Emptied between gestures, so that the searches below can't find a request left by the one
  // before.
  g.asked.clear();
  bibliotheque_testing::double_click(h, {Grid::face(1).cx(), Grid::face(1).cy()}, body);
  bool scene = false;
  for (const auto& r : g.asked) scene = scene || r.add_scene == g.a.listed()[0];
  EXPECT_TRUE(scene);
  g.asked.clear();
  h.click(Grid::strip(2));
  bool source = false;
  // A plain source comes without a catalogue item, so the new scene keeps its default name.
  for (const auto& r : g.asked) source = source || (r.add_source && r.add_source->source == "proc:cordes" && !r.add_source->item);
  EXPECT_TRUE(source);
}

TEST(SceneCardGrid, AMenuOpenOnACardMovedOutOfSightStaysOpen) {
  Harness h({600, 400});
  ASSERT_TRUE(h.ok());
  Grid g;
  auto body = g.body();
  // Looks for a drawn text in the last recorded frame. It must be equal as a whole, so "Ville"
  // isn't found inside a longer label.
  const auto shown = [&](const std::string& text) {
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text) return true;
    return false;
  };
  h.move(Grid::face(0).cx(), Grid::face(0).cy());
  h.frames(2, body);
  EXPECT_TRUE(shown("Ville"));
  // The menu's button in the picture's top right corner: x from 146 to 162 and y from 18 to 30 for
  // the first card.
  h.click({Grid::face(0).x1 - 24.0f, Grid::face(0).y0 + 8.0f, Grid::face(0).x1 - 8.0f, Grid::face(0).y0 + 20.0f});
  h.frame(body);
  ASSERT_TRUE(h.record().find("Supprimer le modèle…"));
  // Far more than the 380 high area, so the card leaves it entirely. A list that skips hidden
  // cards without care for their menus would close this one here.
  g.scroll = 1000.0f;
  h.move(580, 390);
  h.frames(2, body);
  EXPECT_FALSE(shown("Ville")) << "out of sight, not drawn";
  EXPECT_TRUE(h.record().find("Supprimer le modèle…")) << "its menu still open";
  h.click_at(580, 390);  // outside: the menu closes
  h.frames(2, body);
  EXPECT_FALSE(h.record().find("Supprimer le modèle…"));
}

// Whatever the count, width and place of a long grid, the range it draws
// holds every card that shows, and its first and last rows each show.
TEST(SceneCardGrid, TheRowsInViewAreThoseOfTheCardsThatShow) {
  struct Row {
    std::size_t count;
    float width;
    float top;  // the grid's top against the area's, which spans 30 to 570
  };
  // Height from one row's top to the next: 90 + 26 + 10. The tops below are multiples of it, to
  // put a row's edge exactly where a case needs it.
  const float step = bib::kFaceH + bib::kStripH + bib::kCardGap;  // 126
  // At 700 wide a row holds four cards (4 x 170 - 10 = 670), so 800 cards make 200 rows. In the
  // gap case the area's top falls 40 x 126 - 4 = 5036 into the grid, between the end of row 39 at
  // 5030 and the start of row 40 at 5040.
  const std::vector<Row> rows = {
      {800, 700, 30},                  // the list's start
      {800, 700, 30 - 40 * step},      // scrolled into its middle
      {800, 700, 30 - 40 * step + 4},  // the area's top in a gap between rows
      {800, 700, 30 - 3 * step - 116},  // a row's bottom on the area's top
      {800, 700, 570},                 // the grid's top on the area's bottom
      {800, 700, 900},                 // wholly below
      {800, 700, -1e5f},               // wholly above
      {7, 700, 30},                    // a short last row
      {800, 120, 30 - 200 * step},     // narrower than a card: one a row
      {1, 700, 560},
  };
  Harness h({800, 600});
  ASSERT_TRUE(h.ok());
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.count << " cards over " << r.width << " from " << r.top);
    bool check = false;  // the area's first frame only sizes it
    const Harness::Body body = [&](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.allocate({800, 600});
        ui.child(gui::Id::of("grille"), {20, 30, 20 + r.width, 570}, [&] {
          if (!check) return;
          const gui::Point at{20, r.top};
          // The range is half open, from first up to but not including last, so last may equal the
          // count and an empty range has both equal.
          const auto [first, last] = bib::flow_in_view(ui, at, r.width, r.count);
          ASSERT_LE(first, last);
          ASSERT_LE(last, r.count);
          std::vector<std::size_t> seen;
          // The slow answer to compare with: each card's rectangle is tested against the visible
          // area. It goes through flow_rect, so the range is checked against the places the cards
          // are given.
          for (std::size_t k = 0; k < r.count; ++k)
            if (ui.rect_visible(bib::flow_rect(at, r.width, k))) seen.push_back(k);
          if (seen.empty()) {
            // With nothing in sight the range must be empty, wherever it stands. Returning here
            // also keeps seen.front() and last - 1 below from being used with no card.
            EXPECT_EQ(first, last);
            return;
          }
          EXPECT_LE(first, seen.front());
          EXPECT_GE(last, seen.back() + 1);
          // Holding all the visible cards isn't enough, as the full range would do so too. This
          // check and the next keep the range tight, to a row at either end.
          EXPECT_TRUE(ui.rect_visible(bib::flow_rect(at, r.width, first))) << "the first row shows";
          EXPECT_TRUE(ui.rect_visible(bib::flow_rect(at, r.width, last - 1))) << "the last row shows";
        });
      });
    };
    h.frame(body);
    // Set between the two frames: the first gives the area its size, the second runs the checks
    // with a true visible area.
    check = true;
    h.frame(body);
  }
}

TEST(SceneCardGrid, EmptyTextsByFavouritesThenOrigin) {
  // The favourites switch wins over the origin: the first row is in origin 2 like the third but
  // gives the favourites' text.
  const std::vector<std::tuple<bool, unsigned, std::string>> rows = {
      {true, 2, "Aucun favori : cliquez l'étoile d'une carte pour l'ajouter."},
      {false, 1, "Aucune scène dans le projet."},
      {false, 2, "Aucun modèle de scène : enregistrez une scène de la playlist comme modèle (menu de sa carte)."},
      {false, 0, "Aucune source pour ce filtre."},
  };
  for (const auto& [favourites, origin, text] : rows) {
    Harness h({600, 400});
    ASSERT_TRUE(h.ok());
    Grid g;
    g.cards.clear();
    g.origin = origin;
    g.a.state.scene_favourites_only = favourites;
    auto body = g.body();
    h.frame(body);
    bool shown = false;
    for (const auto& s : h.record().shapes()) shown = shown || (s.kind == gui::ShapeRecord::Kind::Text && s.text == text);
    EXPECT_TRUE(shown) << text;
  }
}

// The frame over a column of the page, its flag flipped by the test.
struct Panel {
  // Handed to side_panel by reference: the test sets it to open or close the panel, and the panel
  // itself clears it on a click outside or on Escape.
  bool open = true;
  bool drawn_inside = false;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({600, 400});
      });
      // Cleared at each frame, so afterwards it tells whether the panel's content ran in the
      // latest one, which goes on while it slides out.
      drawn_inside = false;
      // The column is 300 wide. The panel takes the right two thirds, 200, and the left 100 stays
      // visible, dimmed.
      bib::side_panel(ui, {0, 100, 300, 400}, "scenes", open, [&](const gui::Rect&, bool&) { drawn_inside = true; });
    };
  }
};

// Finds the colour of a filled rectangle by its top left corner, within half a unit. If several
// start there the last one drawn wins, being the one on top; with none the result is empty.
std::optional<gui::Colour> fill_at(const Harness& h, float x0, float y0) {
  std::optional<gui::Colour> found;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.points.size() == 2 && std::fabs(s.points[0].x - x0) < 0.5f &&
        std::fabs(s.points[0].y - y0) < 0.5f)
      found = s.colour;
  return found;
}

TEST(SidePanel, SlidesInDimsTheThirdAndClosesOnItOrOnEscape) {
  Harness h({600, 400});
  ASSERT_TRUE(h.ok());
  // Half the slide's 0.18 s, so two frames complete it and one frame stops at the middle, where
  // positions are easy to work out.
  h.set_dt(0.09);
  Panel pnl;
  pnl.open = false;
  auto body = pnl.body();
  h.frame(body);
  EXPECT_FALSE(pnl.drawn_inside);  // closed: nothing drawn
  pnl.open = true;
  h.frame(body);  // half way after 0.09 s of 0.18
  EXPECT_TRUE(pnl.drawn_inside);
  EXPECT_EQ(fill_at(h, 0.0f, 100.0f), gui::Colour(0, 0, 0, 55));
  EXPECT_EQ(fill_at(h, 200.0f, 100.0f), gui::Colour(18, 18, 20));  // the panel's left edge: 300 - 0.5 x 200
  h.frames(2, body);
  // x = 40 is in the dimmed part, which ends at 100 once the panel is fully in. The click runs the
  // body itself, so the flag is already cleared at the next check.
  h.click_at(40, 300);  // the dimmed third
  EXPECT_FALSE(pnl.open);
  h.frame(body);
  EXPECT_TRUE(pnl.drawn_inside);  // still sliding out
  // Three frames make 0.27 s, more than the slide out takes, so the content is no longer called.
  h.frames(3, body);
  EXPECT_FALSE(pnl.drawn_inside);
  // Opened again from fully closed, with time to slide in, so Escape is tested on a panel at rest.
  pnl.open = true;
  h.frames(3, body);
  h.key(SDLK_ESCAPE);
  // The key takes effect when the panel next runs, so a frame is needed before the flag is read.
  h.frame(body);
  EXPECT_FALSE(pnl.open);
}

}  // namespace
