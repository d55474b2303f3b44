// The scene library's header and chips: the origin and chip stored in the
// settings, the favourites' counts, the thumbnails badge, the options menu
// and the close glyph, through the panel's content as the live panel draws it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chemins/chemins.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "live/live.h"
#include "modeles/names.h"
#include "overlay/overlay.h"
#include "project/config.h"
#include "project/library.h"
#include "project/scene_ops.h"
#include "support/temp_dir.h"
#include "thumbs/thumbs.h"
#include "ui/bibliotheque/scene_header.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui_bibliotheque/shapes.h"

namespace {

namespace bib = ui::bibliotheque;
namespace fs = std::filesystem;
using gui::testing::Harness;

// The panel's content over a page, on a project of two scenes (Projet).
struct Library {
  // The declaration order matters here. The context further down is built from project, live,
  // state and overlay, so these four must stand above it, and the tests rely on it reaching these
  // same objects and not copies.
  testing_support::TempDir dir;
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  bib::Context ctx{project, live, state, overlay, 1.0};
  project::Library library;
  thumbs::Thumbs thumbs;
  std::vector<fs::path> opened;
  bool close = false;
  std::vector<bib::SceneLibraryRequests> asked;
  // Starts from default settings and an empty template folder, then builds a project with one
  // playlist and two procedural scenes. The later counts rest on this: "Tout  2" is these two
  // scenes, and "Tout  3" is the same two plus a video.
  Library() {
    // Settings and scene templates another test of this process left start
    // over: the panel lists the process's own library.
    project::Config::save(project::Config{});
    // With the error code passed in, a folder that can't be removed does not throw, so the
    // constructor carries on.
    std::error_code ec;
    fs::remove_all(modeles::scenes_dir(), ec);
    // The project file sits in a folder of its own, which the options menu test later expects the
    // opener and the tooltip to name.
    project.path = dir / "Soir" / "Soir.kelvaro";
    fs::create_directories(project.path.parent_path());
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Une";
    project.playlists = {pl};
    for (const char* kind : {"proc:galaxie", "proc:cordes"}) project::add_scene(project, kind);
    // Origin 1 is "Projet", the label the tests then look for on the combo.
    state.library_origin = 1;
  }
  // The returned body keeps a pointer to this fixture, so the fixture must outlive every frame
  // drawn with it and must not be moved.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({800, 500});
        const gui::Rect inside{10, 10, 790, 490};
        // A new request object for each frame, so that nothing asked in one frame is carried into
        // the next.
        bib::SceneLibraryRequests req;
        // The library and the thumbnails go in by address, so a test can change them between two
        // frames and see the effect in the next one. The opener just notes the folder, and no file
        // manager is started.
        bib::HeaderInputs in{0, &library, &thumbs, [this](const fs::path& f) { opened.push_back(f); }};
        // The close flag belongs to the fixture and the body does not reset it. Once raised, it
        // stays up for the test to read.
        ui.child(gui::Id::of("volet"), inside, [&] { bib::scene_library(ui, inside, ctx, library, nullptr, in, req, close); });
        asked.push_back(req);
      });
    };
  }
};

const gui::WidgetRecord* starting_with(const Harness& h, const std::string& prefix) {
  // Looking backwards from position 0 can match only at the very start, so this is a plain prefix
  // test. It serves labels whose end a test leaves open; "Favoris  1" would also accept a count of
  // 12. The first match wins, and null means there is none.
  for (const auto& w : h.record().widgets())
    if (w.label.rfind(prefix, 0) == 0) return &w;
  return nullptr;
}

using bibliotheque_testing::text_shown;

// Tooltips are recorded as widgets of their own kind. The text must match whole, and the kind
// keeps a button with the same label from counting.
bool hover_shown(const Harness& h, const std::string& text) {
  for (const auto& w : h.record().widgets())
    if (w.kind == "hover_text" && w.label == text) return true;
  return false;
}

// Walks the origin combo through a full round and checks the state, the saved settings and the
// cache after each choice.
TEST(SceneLibraryHeader, TheOriginIsStoredAndDropsTheTemplateCache) {
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Library l;
  l.state.template_cache.emplace();
  auto body = l.body();
  h.frames(2, body);
  struct Row {
    std::string from, to;
    unsigned code;
  };
  // The rows form a chain: each starts from the origin the row before it chose, beginning with
  // "Projet" from the fixture. Changing their order would make the lookup of the combo by its
  // current label fail.
  for (const Row& r : std::vector<Row>{{"Projet", "Modèles", 2}, {"Modèles", "Catalogue", 0}, {"Catalogue", "Projet", 1}}) {
    SCOPED_TRACE(r.to);
    const gui::WidgetRecord* combo = h.record().find(r.from);
    ASSERT_TRUE(combo);
    h.click(combo->rect);
    h.frame(body);
    const gui::WidgetRecord* option = nullptr;
    // The kind is checked as well as the label, because the combo or another widget may carry the
    // same text as the row in the open list.
    for (const auto& w : h.record().widgets())
      if (w.kind == "list_row" && w.label == r.to) option = &w;
    ASSERT_TRUE(option);
    if (r.code == 0) l.state.template_cache.emplace();  // read while Modèles was shown
    h.click(option->rect);
    h.frame(body);
    EXPECT_EQ(l.state.library_origin, r.code);
    EXPECT_EQ(project::Config::load().origine_bibliotheque, r.code);
    // Nothing is asserted on entering "Modèles" (code 2), where the panel needs the templates and
    // may have filled the cache again by the end of the frame.
    if (r.code != 2) {
      EXPECT_FALSE(l.state.template_cache) << "dropped, read again when next needed";
    }
  }
}

// Shows the effect of the dropped cache: the panel first reads an empty folder, a template is
// written while "Projet" is shown, and the return to "Modèles" must list it.
TEST(SceneLibraryHeader, ATemplateAddedWhileAnotherOriginWasShownIsListed) {
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Library l;
  l.state.library_origin = 2;
  auto body = l.body();
  h.frames(2, body);
  EXPECT_TRUE(text_shown(h, "Aucun modèle de scène : enregistrez une scène de la playlist comme modèle (menu de sa carte)."));
  // Chooses an origin as a user would. The first argument is the label the combo shows now, the
  // second the row to take in its list.
  const auto pick = [&](const std::string& from, const std::string& to) {
    h.click(h.record().find(from)->rect);
    h.frame(body);
    for (const auto& w : h.record().widgets())
      if (w.kind == "list_row" && w.label == to) {
        // The click itself draws frames, which may replace the record being walked, so the loop
        // must end right after it.
        h.click(w.rect);
        break;
      }
    h.frame(body);
  };
  // Leaving "Modèles" before the file is written is the point of the test, since the change of
  // origin is what drops the empty list read earlier.
  pick("Modèles", "Projet");
  const fs::path folder = chemins::library_dir() / "scenes" / "Aube";
  fs::create_directories(folder);
  project::SceneModel model;
  model.scene.id = "s1";
  model.scene.name = "Aube";
  model.scene.source = project::repr::Procedurale{"galaxie"};
  std::string text;
  model.to_json(text);
  testing_support::write_file(folder / "scene.json", text);
  pick("Projet", "Modèles");
  EXPECT_TRUE(text_shown(h, "Aube"));
  // The folder is the one shared by the process, so the template is taken away again. A failed
  // expectation above does not stop the test before this line.
  fs::remove_all(folder);
}

TEST(SceneLibraryChips, AChipIsStoredOnlyWhenItChangesAndCountsFollowTheFavourites) {
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Library l;
  // A file of the library that no scene uses, so it is counted beside the two scenes and makes the
  // total 3.
  l.library.files = {project::SourceItem{"video:films/mer.mp4", "mer.mp4", "films", project::SourceKind::Video}};
  auto body = l.body();
  h.frames(2, body);
  // Two procedural scenes and an unused video.
  EXPECT_TRUE(h.record().find("Tout  3"));
  EXPECT_TRUE(h.record().find("Procédurales  2"));
  EXPECT_TRUE(h.record().find("Vidéos  1"));
  EXPECT_TRUE(h.record().find("3D  0"));
  h.click(h.record().find("Vidéos  1")->rect);
  h.frame(body);
  // The chip's code goes both to the state and to the saved settings, 3 for "Vidéos".
  EXPECT_EQ(l.state.library_filter, 3u);
  EXPECT_EQ(project::Config::load().filtre_bibliotheque, 3u);
  // The selected chip again: nothing written.
  project::Config k = project::Config::load();
  // Puts a different value in the settings behind the panel's back. If a click on the selected
  // chip saved again, 3 would replace this 1; finding 1 afterwards proves that nothing was
  // written, while the state still holds 3.
  k.filtre_bibliotheque = 1;
  project::Config::save(k);
  h.click(h.record().find("Vidéos  1")->rect);
  h.frame(body);
  EXPECT_EQ(project::Config::load().filtre_bibliotheque, 1u);
  EXPECT_EQ(l.state.library_filter, 3u);
  // Favourites only: the counts cover the favourite cards alone.
  l.state.favourites = {"scn:" + l.project.scenes[0].id};
  // One scene of the two is a favourite, so the counts fall from 3, 2 and 1 to 1, 1 and 0. The
  // "Vidéos" chip is still selected from above, which is why the list itself is empty and shows
  // its message.
  l.state.scene_favourites_only = true;
  h.frames(2, body);
  EXPECT_TRUE(h.record().find("Tout  1"));
  EXPECT_TRUE(h.record().find("Procédurales  1"));
  EXPECT_TRUE(h.record().find("Vidéos  0"));
  EXPECT_TRUE(starting_with(h, "\u2605 Favoris  1"));
  EXPECT_TRUE(text_shown(h, "Aucun favori : cliquez l'étoile d'une carte pour l'ajouter.")) << "no favourite video";
}

TEST(SceneLibraryChips, TheSelectedChipTakesTheSelectionFillAndInkText) {
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Library l;
  auto body = l.body();
  h.frames(2, body);
  const gui::WidgetRecord* all = h.record().find("Tout  2");
  ASSERT_TRUE(all);
  bool filled = false;
  // Looks for a fill in the selection colour whose first corner lies within one pixel of the
  // chip's. Its size is not compared.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == h.ui().style().selection_fill &&
        std::fabs(s.points[0].x - all->rect.x0) < 1.0f && std::fabs(s.points[0].y - all->rect.y0) < 1.0f)
      filled = true;
  EXPECT_TRUE(filled);
  // The same text lookup with a colour added: the selected chip must use the dark ink, and the
  // unselected one must be present without it.
  EXPECT_TRUE(text_shown(h, "Tout  2", gui::Colour(11, 11, 12)));
  EXPECT_TRUE(text_shown(h, "Procédurales  2")) << "unselected";
  EXPECT_FALSE(text_shown(h, "Procédurales  2", gui::Colour(11, 11, 12)));
}

TEST(SceneLibraryHeader, TheBadgeCountsTheQueueWhileACaptureRuns) {
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Library l;
  auto body = l.body();
  h.frames(2, body);
  EXPECT_FALSE(text_shown(h, "vignettes… 0"));
  l.thumbs.queue = {"proc:a", "proc:b"};
  // The scene to restore is what marks a capture as running. The badge shows the length of the
  // queue, so it still reads 0 when the queue has emptied but a scene waits to be restored.
  l.thumbs.restore = "proc:galaxie";
  h.frame(body);
  EXPECT_TRUE(text_shown(h, "vignettes… 2", gui::Colour(255, 154, 31)));
  l.thumbs.queue.clear();  // the last one is being captured
  h.frame(body);
  EXPECT_TRUE(text_shown(h, "vignettes… 0", gui::Colour(255, 154, 31)));
}

TEST(SceneLibraryHeader, TheOptionsMenu) {
  Harness h({1100, 500});  // room for the menu, which opens rightwards under its glyph
  ASSERT_TRUE(h.ok());
  Library l;
  // The one source without a thumbnail, and so the one key expected in the queue later. The scene
  // shown live is what the capture must note for restoring.
  l.library.sources = {project::SourceItem{"modeles/robot.glb", "robot.glb", "modeles", project::SourceKind::Model}};
  l.live.scenes = {"proc:galaxie"};
  auto body = l.body();
  h.frames(2, body);
  const auto open_menu = [&] {
    h.click(h.record().find("Options de la bibliothèque")->rect);
    h.frame(body);
  };
  const std::string make = "Créer les vignettes manquantes";
  struct Row {
    bool queued, full_screen, enabled;
  };
  // The entry is disabled while thumbnails are queued, disabled while an output window is open,
  // and enabled when neither holds. The enabled row comes last and leaves the state the click
  // after the loop needs.
  for (const Row& r : std::vector<Row>{{true, false, false}, {false, true, false}, {false, false, true}}) {
    SCOPED_TRACE(testing::Message() << r.queued << r.full_screen);
    l.thumbs = {};
    if (r.queued) l.thumbs.queue = {"proc:a"};
    l.live.output_window.reset();
    if (r.full_screen) l.live.output_window = gfx::WindowId{7};
    open_menu();
    const gui::WidgetRecord* entry = h.record().find(make);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->enabled, r.enabled);
    if (r.full_screen) {
      // The reason shows as a tooltip on the disabled entry, after the pointer has rested on it
      // for a few frames.
      h.move(entry->rect.cx(), entry->rect.cy());
      h.frames(3, body);
      EXPECT_TRUE(hover_shown(h, "Fermez la sortie plein écran : la génération fait défiler les scènes."));
    }
    h.click_at(700, 470);  // outside: the menu closes
    h.frame(body);
  }
  open_menu();
  h.click(h.record().find(make)->rect);
  h.frame(body);
  EXPECT_EQ(l.thumbs.queue, std::vector<std::string>{"modeles/robot.glb"}) << "the sources without a thumbnail";
  EXPECT_EQ(l.thumbs.restore, "proc:galaxie");
  EXPECT_FALSE(h.record().find(make)) << "the menu closed";
  // The project's folder: its tooltip, then the opener.
  open_menu();
  const gui::WidgetRecord* folder = h.record().find("Ouvrir le dossier du projet");
  ASSERT_TRUE(folder);
  // The tooltip has to be read before the click, because choosing the entry closes the menu.
  h.move(folder->rect.cx(), folder->rect.cy());
  h.frames(3, body);
  EXPECT_TRUE(hover_shown(h, (l.dir / "Soir").string()));
  h.click(h.record().find("Ouvrir le dossier du projet")->rect);
  h.frame(body);
  EXPECT_EQ(l.opened, (std::vector<fs::path>{l.dir / "Soir"}));
  // Without a file: the working folder.
  EXPECT_EQ(bib::project_folder(project::Project{}), fs::absolute("."));
  // The list refreshed at once.
  l.library.project_path = l.project.path;
  // With the list emptied and the file written only now, finding robot.glb can come from nothing
  // but the refresh.
  l.library.files.clear();
  testing_support::write_file(l.dir / "Soir" / "robot.glb", "glb");
  open_menu();
  h.click(h.record().find("Actualiser la liste")->rect);
  h.frame(body);
  bool robot = false;
  for (const auto& f : l.library.files) robot = robot || f.key.find("robot.glb") != std::string::npos;
  EXPECT_TRUE(robot);
}

TEST(SceneLibraryHeader, TheCloseGlyphRaisesTheCloseRequest) {
  Harness h({800, 500});
  ASSERT_TRUE(h.ok());
  Library l;
  auto body = l.body();
  h.frames(2, body);
  EXPECT_FALSE(l.close);
  // No frame is asked for after this click, since the click draws its own and the flag is already
  // up when it returns.
  h.click(h.record().find("Fermer la bibliothèque (Échap)")->rect);
  EXPECT_TRUE(l.close);
}

}  // namespace
