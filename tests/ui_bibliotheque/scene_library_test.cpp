// The scene library: its cards and their filter, the side-panel frame, and
// what a chosen card adds to the active playlist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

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
#include "ui/bibliotheque/catalogue_card.h"
#include "ui/bibliotheque/library_cards.h"
#include "ui/bibliotheque/scene_library.h"

namespace {

namespace bib = ui::bibliotheque;
using gui::testing::Harness;

project::SourceItem file_entry(const std::string& path, project::SourceKind kind = project::SourceKind::Model) {
  return project::SourceItem{path, std::filesystem::path(path).filename().string(), "modeles", kind};
}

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
    s.id = std::string("s") + std::to_string(p.scenes.size() + 1);
    s.name = path;
    s.source = project::repr::Blender{path};
    p.scenes.push_back(s);
  }
  const auto cards = drain(bib::ProjectCards(p, lib));
  EXPECT_EQ(keys(cards), (std::vector<std::string>{"scn:s1", "scn:s2", "prf:modeles/Ville.glb", "prf:video:films/mer.mp4"}));
  EXPECT_EQ(cards[0].scene_id, "s1");
  EXPECT_EQ(cards[0].kind, 0);
  EXPECT_EQ(cards[3].detail, "films/mer.mp4");
  EXPECT_EQ(bib::category(cards[3].kind), 3u);  // Vidéos
}

TEST(LibraryCards, TemplatesSortByLowerCasedNameKeepingTheListingOrderOfEqualNames) {
  std::vector<bib::SceneTemplate> listed;
  for (const char* n : {"ville", "Aube", "Ville", "aube"}) {
    bib::SceneTemplate t;
    t.folder = std::string("/modeles/scenes/") + n + std::to_string(listed.size());
    t.model.scene.name = n;
    listed.push_back(t);
  }
  const auto sorted = bib::sorted_templates(listed);
  std::vector<std::string> names;
  for (const auto& t : sorted) names.push_back(t.model.scene.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Aube", "aube", "ville", "Ville"}));
  // No cache: no card; a cache: one "mdl:" card per template with its own picture key first.
  EXPECT_TRUE(drain(bib::ModelCards(std::nullopt)).empty());
  const std::optional<std::vector<bib::SceneTemplate>> cache = sorted;
  const auto cards = drain(bib::ModelCards(cache));
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].key, "mdl:Aube1");
  ASSERT_TRUE(cards[0].template_);
  EXPECT_EQ(cards[0].thumbnails.front(), "/modeles/scenes/Aube1/vignette");
}

TEST(LibraryCards, TheFilterFoldsAccentsAndLooksAtTheDetailToo) {
  bib::Card eclats{.key = "src:proc:eclats", .title = "Éclats", .kind = 1};
  bib::Card file{.key = "prf:a.mp4", .title = "Mer", .detail = "films/eclat/mer.mp4", .kind = 2};
  bib::Card camera{.key = "src:camera:0", .title = "Caméra", .kind = 3};
  const std::set<std::string> favs{"prf:a.mp4"};
  struct Row {
    bib::CardFilter filter;
    std::vector<bool> want;  // eclats, file, camera
  };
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

struct Adding {
  testing_support::TempDir dir;
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  bib::Context ctx{project, live, state, overlay, 12.5};
  Adding() {
    project.path = dir / "Soir" / "Soir.kelvaro";
    std::filesystem::create_directories(project.path.parent_path());
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Une";
    project.playlists = {pl};
    const std::string id = project::add_scene(project, "proc:galaxie");
    project.scenes.back().name = "Galaxie";
    project.playlists[0].scenes = {id};
    project.modified = false;
  }
  std::vector<std::string>& listed() { return project.playlists[0].scenes; }
};

TEST(SceneLibraryRequests, AProjectSceneTheListHoldsIsCopiedElseListedAgain) {
  Adding a;
  const std::string first = a.listed()[0];
  bib::SceneLibraryRequests req;
  req.add_scene = first;
  bib::apply_scene_library(a.ctx, req);
  ASSERT_EQ(a.listed().size(), 2u);
  EXPECT_NE(a.listed()[1], first);
  EXPECT_EQ(project::find_scene(a.project.scenes, a.listed()[1])->name, "Galaxie (copie)");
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
  EXPECT_EQ(a.listed().size(), 3u);
}

TEST(SceneLibraryRequests, SourcesCatalogueNamesAndTheWindowCard) {
  Adding a;
  bib::SceneLibraryRequests req;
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
  a.state.window_capture_at = 1;
  bib::apply_scene_library(a.ctx, req);
  EXPECT_TRUE(a.state.window_listing_asked);
  EXPECT_FALSE(a.state.window_capture_at);
  EXPECT_EQ(a.listed().size(), 3u);
}

TEST(SceneLibraryRequests, ATemplateBringsANewIdANewStyleAndItsPicture) {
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
    t.model.scene.id = a.listed()[0];  // an id the project already has
    t.model.scene.name = "Ville";
    t.model.scene.source = project::repr::Procedurale{"galaxie"};
    project::StyleDef st;
    st.id = "st1";
    st.name = "Grain";
    t.model.style = st;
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
    EXPECT_EQ(std::filesystem::exists(thumbs::thumb_path(*key)), picture);
    EXPECT_EQ(a.state.flash->key, "scene:" + id);
  }
}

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
        ui.child(gui::Id::of("grille"), {10, 10, 590, 390}, [&] { bib::scene_card_list(ui, cards, a.ctx, origin, req); });
        asked.push_back(req);
      });
    };
  }
  // Card k's picture and strip (three cards a row, 170 apart).
  static gui::Rect face(std::size_t k) {
    const float x = 10.0f + 170.0f * static_cast<float>(k);
    return {x, 10.0f, x + 160.0f, 100.0f};
  }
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
  h.frames(2, body);
  h.click(Grid::face(1));
  h.frame(body);
  EXPECT_FALSE(g.any_asked());  // a click on a picture chooses nothing
  h.click(Grid::strip(0));
  ASSERT_TRUE(g.asked[g.asked.size() - 2].add_template || g.asked.back().add_template);
  g.asked.clear();
  bibliotheque_testing::double_click(h, {Grid::face(1).cx(), Grid::face(1).cy()}, body);
  bool scene = false;
  for (const auto& r : g.asked) scene = scene || r.add_scene == g.a.listed()[0];
  EXPECT_TRUE(scene);
  g.asked.clear();
  h.click(Grid::strip(2));
  bool source = false;
  for (const auto& r : g.asked) source = source || (r.add_source && r.add_source->source == "proc:cordes" && !r.add_source->item);
  EXPECT_TRUE(source);
}

TEST(SceneCardGrid, EmptyTextsByFavouritesThenOrigin) {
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
  bool open = true;
  bool drawn_inside = false;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({600, 400});
      });
      drawn_inside = false;
      bib::side_panel(ui, {0, 100, 300, 400}, "scenes", open, [&](const gui::Rect&, bool&) { drawn_inside = true; });
    };
  }
};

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
  h.click_at(40, 300);  // the dimmed third
  EXPECT_FALSE(pnl.open);
  h.frame(body);
  EXPECT_TRUE(pnl.drawn_inside);  // still sliding out
  h.frames(3, body);
  EXPECT_FALSE(pnl.drawn_inside);
  pnl.open = true;
  h.frames(3, body);
  h.key(SDLK_ESCAPE);
  h.frame(body);
  EXPECT_FALSE(pnl.open);
}

}  // namespace
