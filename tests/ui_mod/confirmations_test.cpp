// The main window's confirmations: the playlist questions and what their
// answers remove, and "Spectacle en cours" holding back a new project, an
// open and quitting while the show runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dossier/fichier.h"
#include "gfx/image.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "project/project_io.h"
#include "modeles/names.h"
#include "modeles/store.h"
#include "modeles/style_template.h"
#include "ui/elements/style_usages.h"
#include "ui/mod/confirmations.h"
#include "window.h"

namespace {

using ui::PlaylistConfirm;
using ui::ProjectAction;
using ui_mod_testing::click_settled;
using ui_mod_testing::Window;

// Whether the last frame showed a window of that title (a button of the
// panels may carry the same words).
bool window_shown(const gui::testing::Harness& h, const std::string& title) {
  // The record is that of the last frame drawn, so a frame has to run between a change of the
  // state and this check.
  for (const gui::WidgetRecord& r : h.record().widgets())
    if (r.kind == "window" && r.label == title) return true;
  return false;
}

project::PlaylistDef playlist(const char* id, const char* name, std::vector<std::string> scenes) {
  project::PlaylistDef pl;
  pl.id = id;
  pl.name = name;
  pl.scenes = std::move(scenes);
  return pl;
}

// The fixture adds s3 and s4 to the s1 and s2 the window's project starts with, then replaces the
// playlists. The tests change the state directly, run frames through the window, and read the
// outcome from the project, the live resource or the widget record.
struct Confirmations : ::testing::Test {
  Window w;
  void SetUp() override {
    // The tests look widgets up by their exact French text, so the language is fixed before the
    // first frame is drawn.
    i18n::LANGUE = i18n::FR;
    ecs::World& world = w.h.app().world();
    // live() dereferences what the world returns without a check, so the resource has to be
    // inserted before its first use.
    world.insert_resource(live::Live{project::Config{}});
    for (const char* id : {"s3", "s4"}) {
      project::SceneDef s;
      s.id = id;
      project().scenes.push_back(s);
    }
    // s2 is listed by both "Concert" and "Rappel", while s1, s3 and s4 have one playlist each. The
    // deletion and emptying tests rest on this overlap.
    project().playlists = {playlist("p1", "Concert", {"s1", "s2"}), playlist("p2", "Rappel", {"s2", "s3"}),
                           playlist("p3", "Fin", {"s4"})};
    w.frame();
  }
  // Looked up in the world at each call, so a test holds no reference across a frame that may
  // replace the project.
  project::Project& project() { return *w.h.app().world().res_mut<project::Project>(); }
  live::Live& live() { return *w.h.app().world().res_mut<live::Live>(); }
  ui::UiState& state() { return w.state(); }
  const gui::WidgetRecord* find(const std::string& label) { return w.h.record().find(label); }
  // Puts the question in the state as a menu would, then draws two frames. The question may
  // already be gone on return: a target that no longer matches is dropped during those frames.
  void ask(PlaylistConfirm c) {
    state().playlist_confirm = std::move(c);
    w.frame();
    w.frame();
  }
  // The extra frame after the click lets the answer take effect before the test reads the state.
  void click(const std::string& label) {
    click_settled(w.h, label, [&] { w.frame(); });
    w.frame();
  }
  // The ids come in the project's own order, so comparing the lists also checks that the remaining
  // scenes were not reordered.
  std::vector<std::string> scene_ids() {
    std::vector<std::string> ids;
    for (const project::SceneDef& s : project().scenes) ids.push_back(s.id);
    return ids;
  }
};

TEST_F(Confirmations, PlaylistQuestionsUseTheSingularUpToOneScene) {
  struct Row {
    std::vector<std::string> scenes;
    PlaylistConfirm::Kind kind;
    const char* title;
    const char* question;
  };
  // Zero takes the singular as French does, and the plural starts at two. The two kinds build
  // their sentences differently: "Retirer les 2 scènes" against "et ses 2 scènes".
  const Row rows[] = {
      {{}, PlaylistConfirm::Empty, "Vider la playlist", "Retirer 0 scène de « Concert » ?"},
      {{"s1"}, PlaylistConfirm::Empty, "Vider la playlist", "Retirer 1 scène de « Concert » ?"},
      {{"s1", "s2"}, PlaylistConfirm::Empty, "Vider la playlist", "Retirer les 2 scènes de « Concert » ?"},
      {{"s1"}, PlaylistConfirm::Delete, "Supprimer la playlist", "Supprimer « Concert » (1 scène) ?"},
      {{"s1", "s2"}, PlaylistConfirm::Delete, "Supprimer la playlist", "Supprimer « Concert » et ses 2 scènes ?"},
  };
  for (const Row& r : rows) {
    // Written straight into the playlist, which leaves the modified flag alone. That is why the
    // flag can still be expected false after the loop.
    project().playlists[0].scenes = r.scenes;
    // The question carries both a position and an id. They have to name the same playlist, here
    // the first one, or no window would open.
    ask(PlaylistConfirm{r.kind, 0, "p1"});
    EXPECT_TRUE(window_shown(w.h, r.title)) << r.question;
    EXPECT_NE(find(r.question), nullptr) << r.question;
    // Escape cancels and empties the optional, so the next row starts without an open question.
    w.escape();
    EXPECT_FALSE(state().playlist_confirm.has_value());
  }
  // Nothing was removed by the cancelled questions.
  EXPECT_EQ(project().playlists.size(), 3u);
  EXPECT_FALSE(project().modified);
}

TEST_F(Confirmations, DeletingAPlaylistRemovesOnlyTheScenesItAloneListed) {
  // A live scene is set beforehand so that its clearing by the deletion can be seen.
  live().current = 1;
  ask(PlaylistConfirm{PlaylistConfirm::Delete, 1, "p2"});
  click("Supprimer");
  EXPECT_FALSE(state().playlist_confirm.has_value());
  // An ASSERT rather than an EXPECT, since the next line indexes the list. With p2 gone from the
  // middle, p3 moves from position 2 to 1.
  ASSERT_EQ(project().playlists.size(), 2u);
  EXPECT_EQ(project().playlists[1].id, "p3");
  // s3 was listed by the removed playlist alone; s2 stays with "Concert".
  EXPECT_EQ(scene_ids(), (std::vector<std::string>{"s1", "s2", "s4"}));
  EXPECT_TRUE(project().modified);
  EXPECT_FALSE(live().current.has_value());
}

// "Concert" lists s1 and s2. Emptying it takes s1 out of the project, as no other playlist lists
// it, while s2 stays because "Rappel" still does.
TEST_F(Confirmations, EmptyingAPlaylistKeepsItAndItsSharedScenes) {
  ask(PlaylistConfirm{PlaylistConfirm::Empty, 0, "p1"});
  click("Vider");
  ASSERT_EQ(project().playlists.size(), 3u);
  EXPECT_TRUE(project().playlists[0].scenes.empty());
  EXPECT_EQ(scene_ids(), (std::vector<std::string>{"s2", "s3", "s4"}));
}

TEST_F(Confirmations, TheActivePlaylistAfterADeletion) {
  struct Row {
    std::uint64_t active, removed, after;
  };
  // Before the removed one: kept; the removed one itself: kept unless it was
  // last; after it: one less.
  const Row rows[] = {{0, 1, 0}, {1, 1, 1}, {2, 2, 1}, {2, 0, 1}, {1, 0, 0}};
  for (const Row& r : rows) {
    // Each row removes a playlist and its scene, so the playlists, the scenes and the list of
    // removed ids are rebuilt before the next one.
    project().playlists = {playlist("p1", "A", {"s1"}), playlist("p2", "B", {"s2"}), playlist("p3", "C", {"s3"})};
    project().active = r.active;
    project().removed_scenes.clear();
    // Brings the list to three whatever the row before left, four scenes on the first pass. The
    // ids are then rewritten so that scene i is again s(i+1).
    project().scenes.resize(3);
    for (std::size_t i = 0; i < 3; ++i) project().scenes[i].id = "s" + std::to_string(i + 1);
    // The answer is carried out directly, without a window or a frame, so removed_scenes can be
    // read before a frame's end has dealt with it.
    ui::ConfirmTargets t{state(), project(), &live()};
    EXPECT_TRUE(ui::carry_out_playlist(PlaylistConfirm{PlaylistConfirm::Delete, r.removed, ""}, t));
    EXPECT_EQ(project().active, r.after) << r.active << " " << r.removed;
    // The removed playlist's own scene is recorded for the clean-up of the frame's end.
    EXPECT_EQ(project().removed_scenes, (std::vector<std::string>{"s" + std::to_string(r.removed + 1)}));
  }
}

TEST_F(Confirmations, TheOnlyPlaylistIsKeptButTheLiveSceneIsCleared) {
  project().playlists = {playlist("p1", "Concert", {"s1", "s2"})};
  live().current = 0;
  ask(PlaylistConfirm{PlaylistConfirm::Delete, 0, "p1"});
  click("Supprimer");
  ASSERT_EQ(project().playlists.size(), 1u);
  // The confirmed deletion takes nothing from the project. Even s3 and s4, which no playlist lists
  // in this test, are still among the four scenes.
  EXPECT_EQ(project().playlists[0].scenes.size(), 2u);
  EXPECT_EQ(project().scenes.size(), 4u);
  EXPECT_FALSE(live().current.has_value());
}

TEST_F(Confirmations, AQuestionWhosePlaylistWentAwayIsDroppedUnseen) {
  // Another playlist now at that position (an undo, a removal meanwhile).
  ask(PlaylistConfirm{PlaylistConfirm::Empty, 1, "p9"});
  EXPECT_FALSE(state().playlist_confirm.has_value());
  EXPECT_FALSE(window_shown(w.h, "Vider la playlist"));
  // The reverse case: p1 exists, but position 7 is past the end of three playlists. The position
  // has to be checked before it is used as an index.
  ask(PlaylistConfirm{PlaylistConfirm::Delete, 7, "p1"});
  EXPECT_FALSE(state().playlist_confirm.has_value());
  EXPECT_EQ(project().playlists.size(), 3u);
  EXPECT_EQ(project().playlists[1].scenes.size(), 2u);
}

TEST_F(Confirmations, RemovingTheLiveStylesKeepsThemInTheProject) {
  project::StyleDef b;
  b.id = "st2";
  // Joins the st1 the window's project starts with, which makes two styles in the project.
  project().styles.push_back(b);
  project().active = 9;  // clamped to the last playlist
  project().playlists[2].styles = {"st1", "st2"};
  project().playlists[2].style = "st2";
  project().playlists[0].styles = {"st1"};
  // This kind goes by the active playlist and not by the position given. The question names "Fin"
  // at position 2, and the first playlist keeps its st1 although 0 is passed.
  ask(PlaylistConfirm{PlaylistConfirm::RemoveLiveStyles, 0, {}});
  EXPECT_TRUE(window_shown(w.h, "Retirer les styles du live"));
  EXPECT_NE(find("Retirer les 2 styles du live de « Fin » ?"), nullptr);
  click("Retirer");
  EXPECT_TRUE(project().playlists[2].styles.empty());
  EXPECT_FALSE(project().playlists[2].style.has_value());
  EXPECT_EQ(project().playlists[0].styles, (std::vector<std::string>{"st1"}));
  // Both styles are still in the project: the answer only unlinks them from the playlist and
  // clears its chosen style.
  EXPECT_EQ(project().styles.size(), 2u);
}

TEST_F(Confirmations, TheShowRunningWindowGivesTheOutputReasonFirst) {
  // An output window id is enough for the show to count as running. No song is started here, which
  // is why the playback reason is expected to be missing.
  live().output_window = gfx::WindowId(7);
  state().pending_project_action = ProjectAction::new_project();
  w.frame();
  w.frame();
  EXPECT_TRUE(state().show_running);
  EXPECT_TRUE(window_shown(w.h, "Spectacle en cours"));
  EXPECT_NE(find("Créer un nouveau projet ?"), nullptr);
  EXPECT_NE(find("La sortie plein écran est allumée : l'image va changer."), nullptr);
  EXPECT_EQ(find("Un morceau est en lecture."), nullptr);
  // Cancelled: nothing else happens, the show goes on.
  w.escape();
  // The cancelled action must be forgotten, otherwise the next frame would open the window again.
  // The frame drawn below checks that.
  EXPECT_FALSE(state().pending_project_action.has_value());
  EXPECT_FALSE(state().name_prompt.has_value());
  w.frame();
  EXPECT_FALSE(window_shown(w.h, "Spectacle en cours"));
  // Confirmed: the name prompt opens for a new project, with no name.
  state().pending_project_action = ProjectAction::new_project();
  w.frame();
  click("Nouveau projet");
  EXPECT_FALSE(state().pending_project_action.has_value());
  ASSERT_TRUE(state().name_prompt.has_value());
  // The kind is a variant checked by the position of its alternative, so putting another
  // alternative first in that type would break this line.
  EXPECT_EQ(state().name_prompt->kind.index(), 0u);
  EXPECT_EQ(state().name_prompt->text, "");
}

TEST_F(Confirmations, AConfirmedQuitLetsTheWindowClose) {
  // The pending action alone opens the question: this test sets neither an output window nor a
  // song.
  state().pending_project_action = ProjectAction::quit();
  w.frame();
  EXPECT_NE(find("Quitter kelvaro ?"), nullptr);
  w.escape();  // "Annuler": the program runs on, nothing confirmed
  EXPECT_FALSE(state().quit_confirmed);
  state().pending_project_action = ProjectAction::quit();  // closed again: asked again
  w.frame();
  click("Quitter");
  // Confirming only raises this flag. Nothing closes inside the test, so the state can still be
  // read afterwards.
  EXPECT_TRUE(state().quit_confirmed);
  EXPECT_FALSE(state().pending_project_action.has_value());
}

TEST_F(Confirmations, AConfirmedOpenOfAFileWithoutProjectKeepsTheProject) {
  // The process id in the name keeps tests running side by side apart. The folder is cleared first
  // in case an earlier run with the same id left it.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kelvaro-confirm-open-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The extension is right but the content is not a project, so the question opens normally and
  // the failure only comes once the answer is carried out.
  ASSERT_TRUE(dossier::write_atomic(dir / "notes.kelvaro", "pas un projet").ok());
  // Compared after the failed open to show that the project in the world was not swapped for
  // another.
  const std::uint64_t serial = project().serial;
  state().pending_project_action = ProjectAction::open(dir / "notes.kelvaro");
  w.frame();
  // The name in the question is the file's name without folder and extension: "notes.kelvaro"
  // gives "notes".
  EXPECT_NE(find("Ouvrir le projet « notes » ?"), nullptr);
  click("Ouvrir");
  EXPECT_EQ(project().serial, serial);
  ASSERT_TRUE(state().notice.has_value());
  EXPECT_EQ(*state().notice, "Ce fichier ne contient pas de projet.");

  // A real project replaces it and the live show starts again on it.
  project::Project other = project::new_project("Autre");
  // new_project has already given the project a path. Saving writes the file there, and the open
  // below reads it back from the same path.
  ASSERT_TRUE(project::save(other));
  // Lowered first, so that finding it raised afterwards can only come from the open.
  live().restart = false;
  state().pending_project_action = ProjectAction::open(other.path);
  w.frame();
  click("Ouvrir");
  EXPECT_EQ(project().name, "Autre");
  EXPECT_TRUE(live().restart);
  std::filesystem::remove_all(dir);
}

TEST(ConfirmationTexts, TheProjectNameOfAFile) {
  // Only the last extension goes, so "a.b.kelvaro" keeps "a.b". A name without an extension is
  // returned whole, and a path ending in a slash has no file name and gives an empty text.
  const std::pair<const char*, const char*> rows[] = {
      {"/p/Mon live.kelvaro", "Mon live"}, {"x", "x"}, {"/p/a.b.kelvaro", "a.b"}, {"/p/", ""}};
  for (const auto& [file, name] : rows) EXPECT_EQ(ui::project_stem(file), name) << file;
}

}  // namespace

namespace {

project::Assoc binding(const std::string& path) {
  project::Assoc a;
  a.chemin = path;
  return a;
}

// Reduces the bindings to their paths in the project's order, so one comparison shows both which
// ones stayed and that they were not moved.
std::vector<std::string> binding_paths(const project::Project& p) {
  std::vector<std::string> out;
  for (const project::Assoc& a : p.midi) out.push_back(a.chemin);
  return out;
}

TEST(StyleUsages, TheUsesInAFewWords) {
  i18n::LANGUE = i18n::FR;
  project::ProjectRecord p;
  p.scenes.resize(3);
  p.playlists.resize(2);
  struct Row {
    int scenes;
    bool live;
    std::optional<std::string> text;
  };
  // No use at all is an empty optional, not an empty text. Scenes come first, then the live part,
  // joined by a comma when both apply.
  const Row rows[] = {{0, false, std::nullopt}, {1, false, "1 scène"}, {3, false, "3 scènes"},
                      {0, true, "le live"},      {1, true, "1 scène, le live"}};
  for (const Row& r : rows) {
    // The first r.scenes scenes take st2 and the others st9, so the count is exact. With 1, scene
    // 0 uses st2 while scenes 1 and 2 use another style and must not be counted.
    for (int i = 0; i < 3; ++i) p.scenes[i].style = i < r.scenes ? std::optional<std::string>("st2") : "st9";
    // st1 is listed in both cases, so only the presence of st2 decides the live part. The second
    // playlist is used to show that the search goes past the first.
    p.playlists[1].styles = r.live ? std::vector<std::string>{"st1", "st2"} : std::vector<std::string>{"st1"};
    EXPECT_EQ(ui::elements::style_usages(p, "st2"), r.text) << r.scenes << r.live;
  }
}

TEST(StyleTemplatePrompt, OpensOverAnyPromptWithTheStylesName) {
  ui::UiState st;
  // A prompt of another kind is already open with a text. Both its kind and its text must be
  // replaced.
  st.name_prompt = ui::NamePrompt{ui::prompt::NewPlaylist{}, "Live"};
  project::StyleDef s;
  s.id = "st4";
  s.name = "Néon";
  ui::elements::prompt_style_template({s}, st, "st4");
  EXPECT_EQ(st.name_prompt, (ui::NamePrompt{ui::prompt::StyleAsTemplate{"st4"}, "Néon"}));
  // An id missing from the list still opens the prompt, with the id kept in its kind and an empty
  // name to fill in.
  ui::elements::prompt_style_template({s}, st, "st9");
  EXPECT_EQ(st.name_prompt, (ui::NamePrompt{ui::prompt::StyleAsTemplate{"st9"}, ""}));
}

TEST_F(Confirmations, AStyleUsedNowhereGoesAtOnceAUsedOneAfterTheQuestion) {
  project::StyleDef a, b;
  // The ids st2 and st22 are chosen so that one begins with the other, for the check on the
  // bindings further down.
  a.id = "st2";
  a.name = "Aube";
  b.id = "st22";
  b.name = "Brume";
  project().styles.push_back(a);
  project().styles.push_back(b);
  // No scene or playlist uses st22, so a single frame removes it without a window, leaving st1 and
  // st2.
  state().style_delete = "st22";
  w.frame();
  EXPECT_FALSE(state().style_delete.has_value());
  EXPECT_FALSE(window_shown(w.h, "Supprimer du projet"));
  ASSERT_EQ(project().styles.size(), 2u);

  project().scenes[0].style = "st2";
  project().playlists[1].styles = {"st2", "st1"};
  project().playlists[1].style = "st2";
  // Bindings name their style in the path. Matching "style/st2" without the slash after it would
  // also take "style/st22/fx0/force".
  project().midi = {binding("style/st2/fx0/force"), binding("style/st22/fx0/force"), binding("style/st1/a")};
  // The workshop is open on the style about to go, with one of its effects selected. Both must be
  // let go, or the selection would point into a style that no longer exists.
  state().styles_workshop = "st2";
  state().selected_effect = 1;
  state().style_delete = "st2";
  w.frame();
  w.frame();
  EXPECT_TRUE(window_shown(w.h, "Supprimer du projet"));
  EXPECT_NE(find("Supprimer le style « Aube » du projet ?"), nullptr);
  EXPECT_NE(find("Il est débranché partout : 1 scène, le live."), nullptr);
  click("Supprimer");
  ASSERT_EQ(project().styles.size(), 1u);
  EXPECT_FALSE(project().scenes[0].style.has_value());
  EXPECT_EQ(project().playlists[1].styles, (std::vector<std::string>{"st1"}));
  EXPECT_FALSE(project().playlists[1].style.has_value());
  // The binding of a style whose id merely begins the same stays.
  EXPECT_EQ(binding_paths(project()), (std::vector<std::string>{"style/st22/fx0/force", "style/st1/a"}));
  EXPECT_EQ(state().styles_workshop, std::string());
  EXPECT_FALSE(state().selected_effect.has_value());
}

TEST_F(Confirmations, ARemovedDressingLeavesItsPlaylistsBindingsAndWorkshop) {
  // As with the styles, h1 is the beginning of h12, so that matching a binding by a bare prefix
  // would show.
  for (const char* id : {"h1", "h12"}) {
    project::Habillage h;
    h.id = id;
    h.name = std::string("Habillage ") + id;
    project().habillages.push_back(h);
  }
  ecs::World& world = w.h.app().world();
  overlay::Overlay& workshop = *world.res_mut<overlay::Overlay>();
  // Used by no playlist: the question alone.
  state().habillage_delete = "h1";
  w.frame();
  w.frame();
  EXPECT_TRUE(window_shown(w.h, "Supprimer l'habillage"));
  EXPECT_NE(find("Supprimer « Habillage h1 » du projet ?"), nullptr);
  // The hint's text contains the number of playlists, so its absence is checked on the opening
  // words of every label and not on one exact sentence.
  for (const gui::WidgetRecord& r : w.h.record().widgets()) EXPECT_EQ(r.label.find("Il est utilisé"), std::string::npos);
  w.escape();
  EXPECT_EQ(project().habillages.size(), 2u);
  // Used by one playlist: the hint keeps its plural.
  project().playlists[0].habillages = {"h1", "h12"};
  project().playlists[0].habillage = "h1";
  project().midi = {binding("hab/h1/l0/opacite"), binding("hab/h12/l0/opacite")};
  workshop.habillage = "h1";
  // A layer number only has meaning inside its own dressing. When the workshop passes from h1 to
  // h12, the remaining dressing of the playlist, the selected layer has to be dropped.
  workshop.layer = 2;
  state().habillage_delete = "h1";
  w.frame();
  w.frame();
  EXPECT_NE(find("Il est utilisé par 1 playlists : il en sera retiré."), nullptr);
  click("Supprimer");
  ASSERT_EQ(project().habillages.size(), 1u);
  EXPECT_EQ(project().playlists[0].habillages, (std::vector<std::string>{"h12"}));
  EXPECT_FALSE(project().playlists[0].habillage.has_value());
  EXPECT_EQ(binding_paths(project()), (std::vector<std::string>{"hab/h12/l0/opacite"}));
  EXPECT_EQ(workshop.habillage, std::optional<std::string>("h12"));
  EXPECT_FALSE(workshop.layer.has_value());
  // A dressing gone meanwhile: no window.
  state().habillage_delete = "h7";
  w.frame();
  EXPECT_FALSE(state().habillage_delete.has_value());
}

TEST_F(Confirmations, TemplateRemovalsTakeTheirFilesAndOnlyTheirs) {
  namespace fs = std::filesystem;
  // An ASSERT inside this lambda leaves only the lambda: a failed write is reported, but the test
  // itself runs on.
  auto touch = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(dossier::write_atomic(p, "{}").ok());
  };
  // A style template and its backup; an id outside the grammar names no file.
  touch(modeles::styles_dir() / "stm5.json");
  touch(modeles::styles_dir() / "stm5.json.bak");
  // This is the file that "../x" would reach if the id were simply joined to the styles folder. It
  // must survive a confirmed deletion.
  touch(modeles::styles_dir().parent_path() / "x.json");
  // Both ids get the same question and the same answer. The difference only shows on the disk,
  // where "../x" removes nothing.
  for (const char* id : {"../x", "stm5"}) {
    state().style_template_delete = std::pair<std::string, std::string>{id, "Néon"};
    w.frame();
    w.frame();
    EXPECT_NE(find("Supprimer le modèle « Néon » ?"), nullptr);
    click("Supprimer");
  }
  EXPECT_FALSE(fs::exists(modeles::styles_dir() / "stm5.json"));
  EXPECT_FALSE(fs::exists(modeles::styles_dir() / "stm5.json.bak"));
  EXPECT_TRUE(fs::exists(modeles::styles_dir().parent_path() / "x.json"));

  // A dressing template: its file, backup and images.
  const fs::path file = modeles::habillage_file("Cadre");
  touch(file);
  // replace_extension changes the path in place, so it works on a copy. It swaps the last
  // extension, turning a name ending in .json into one ending in .json.bak.
  touch(fs::path(file).replace_extension("json.bak"));
  touch(modeles::habillage_images_folder("Cadre") / "a.png");
  state().habillage_template_delete = "Cadre";
  w.frame();
  w.frame();
  EXPECT_NE(find("Supprimer « Cadre » et ses images ?"), nullptr);
  click("Supprimer");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(fs::path(file).replace_extension("json.bak")));
  EXPECT_FALSE(fs::exists(modeles::habillage_images_folder("Cadre")));

  // A scene template: its folder inside the library, never one outside.
  const fs::path inside = modeles::scenes_dir() / "Ville";
  const fs::path outside = fs::temp_directory_path() / ("kelvaro-hors-" + std::to_string(::getpid()));
  touch(inside / "scene.json");
  touch(outside / "scene.json");
  // A cache that is present, though empty, so that its reset can be seen. A list kept after the
  // deletion could still offer the removed template.
  state().template_cache = std::vector<modeles::SceneTemplate>{};
  // Both folders carry the same display name and are confirmed alike, so only their place on the
  // disk decides which one is deleted.
  for (const fs::path& folder : {outside, inside}) {
    state().scene_template_delete = std::pair<fs::path, std::string>{folder, "Ville"};
    w.frame();
    w.frame();
    EXPECT_NE(find("Supprimer le modèle « Ville » et ses fichiers ?"), nullptr);
    click("Supprimer");
  }
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(outside / "scene.json"));
  EXPECT_FALSE(state().template_cache.has_value());
  // The program rightly left this folder alone, so the test has to remove it.
  fs::remove_all(outside);
}

}  // namespace

namespace {

// Each window of the main window's questions drawn with its fill; with
// KELVARO_CAPTURES_FENETRES=<folder> its picture is written there for a look by eye.
TEST_F(Confirmations, TheQuestionWindowsAsTheyAreDrawn) {
  struct Row {
    const char* title;
    std::function<void()> open;
    const char* file;
  };
  const Row rows[] = {
      {"Nouvelle playlist", [&] { state().name_prompt = ui::NamePrompt{ui::prompt::NewPlaylist{}, "Rappel"}; },
       "invite-nom.png"},
      {"Supprimer la playlist", [&] { state().playlist_confirm = PlaylistConfirm{PlaylistConfirm::Delete, 1, "p2"}; },
       "playlist.png"},
      {"Spectacle en cours",
       [&] {
         // Stays set for the row after this one, as cancelling the question does not put the
         // output out.
         live().output_window = gfx::WindowId(3);
         state().pending_project_action = ProjectAction::quit();
       },
       "spectacle-en-cours.png"},
      {"Retrouver les fichiers manquants",
       [&] { state().missing_files = std::vector<std::string>{"/media/clip.mp4", "/media/robot.glb"}; },
       "fichiers-manquants.png"},
  };
  for (const Row& r : rows) {
    r.open();
    w.frame();
    w.frame();
    w.frame();
    const gui::WidgetRecord* win = nullptr;
    // The pointer leads into the record of the last frame, so it is used before the next frame is
    // drawn.
    for (const gui::WidgetRecord& rec : w.h.record().widgets())
      if (rec.kind == "window" && rec.label == r.title) win = &rec;
    ASSERT_NE(win, nullptr) << r.title;
    const gui::Rect rect = win->rect;
    // The inner margin, left of the content at mid-height, shows the dialogs' fill.
    EXPECT_TRUE(w.pixel_near(rect.x0 + 8.0f, rect.cy(), 18, 18, 20)) << r.title;
    // Without the variable nothing is written. The result of the writing is ignored, so a folder
    // that cannot be written to does not fail the test.
    if (const char* dir = std::getenv("KELVARO_CAPTURES_FENETRES"))
      (void)gfx::write_png(std::filesystem::path(dir) / r.file, w.h.picture());
    // Closes this row's window so that the next picture shows one question only.
    w.escape();
    w.frame();
  }
}

}  // namespace

namespace {

// The five removal questions and the prompt's clash as the main window draws
// them: each at least 320 wide with the dialogs' fill, the clash in its red;
// with KELVARO_CAPTURES_FENETRES=<folder> each picture is written there.
TEST_F(Confirmations, TheRemovalQuestionsAndThePromptsClashAsTheyAreDrawn) {
  project::Habillage h;
  h.id = "h1";
  h.name = "Cadre";
  project().habillages.push_back(h);
  project().playlists[0].habillages = {"h1"};
  project().styles[0].name = "Brume";
  // A style used nowhere would be deleted at once without a question, so scene 0 uses st1 to make
  // the window appear.
  project().scenes[0].style = "st1";
  // A template named "Néon" the prompt's name clashes with.
  ASSERT_TRUE(modeles::store_style({}, "Néon").ok());
  struct Row {
    const char* title;
    std::function<void()> open;
    const char* text;  // a text of the window
    const char* file;
  };
  // Three rows share the title "Supprimer le modèle", so each also gives a text that tells its
  // window from the others. The last row types "NÉON" against the stored "Néon": the clash is
  // found across capitals, accented letter included.
  const Row rows[] = {
      {"Supprimer du projet", [&] { state().style_delete = "st1"; }, "Supprimer le style « Brume » du projet ?",
       "supprimer-style.png"},
      {"Supprimer le modèle",
       [&] { state().style_template_delete = std::pair<std::string, std::string>{"stm9", "Néon"}; },
       "Supprimer le modèle « Néon » ?", "supprimer-modele-style.png"},
      {"Supprimer l'habillage", [&] { state().habillage_delete = "h1"; }, "Supprimer « Cadre » du projet ?",
       "supprimer-habillage.png"},
      {"Supprimer le modèle", [&] { state().habillage_template_delete = "Cadre"; }, "Supprimer « Cadre » et ses images ?",
       "supprimer-modele-habillage.png"},
      {"Supprimer le modèle",
       [&] {
         state().scene_template_delete =
             std::pair<std::filesystem::path, std::string>{modeles::scenes_dir() / "Ville", "Ville"};
       },
       "Supprimer le modèle « Ville » et ses fichiers ?", "supprimer-modele-scene.png"},
      {"Enregistrer le style comme modèle",
       [&] { state().name_prompt = ui::NamePrompt{ui::prompt::StyleAsTemplate{"st1"}, "NÉON"}; },
       "Un modèle porte déjà ce nom.", "invite-nom-erreur.png"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    r.open();
    w.frame();
    w.frame();
    w.frame();
    const gui::WidgetRecord* win = nullptr;
    for (const gui::WidgetRecord& rec : w.h.record().widgets())
      if (rec.kind == "window" && rec.label == r.title) win = &rec;
    ASSERT_NE(win, nullptr) << r.title;
    EXPECT_GE(win->rect.width(), 320.0f);
    EXPECT_TRUE(w.pixel_near(win->rect.x0 + 8.0f, win->rect.cy(), 18, 18, 20));
    const gui::WidgetRecord* text = find(r.text);
    ASSERT_NE(text, nullptr) << r.text;
    // The text has to lie within the window's width, so a long sentence that spills over either
    // side fails here.
    EXPECT_TRUE(text->rect.x0 >= win->rect.x0 && text->rect.x1 <= win->rect.x1) << r.text;
    // Turned into a std::string because comparing two char pointers would compare addresses and
    // not the words.
    if (r.file == std::string("invite-nom-erreur.png")) {
      // The clash's ink: its reddest pixel close to (255, 61, 46).
      int best = 0;
      const std::uint8_t* at = nullptr;
      for (int y = int(text->rect.y0); y < int(text->rect.y1); ++y)
        for (int x = int(text->rect.x0); x < int(text->rect.x1); ++x) {
          const std::uint8_t* p = w.h.picture().pixel(x, y);
          // Redness is measured as red minus green: 194 for the expected ink, 0 for the fill (18,
          // 18, 20) and for greys. A text without any red leaves the pointer null, which the
          // ASSERT below catches.
          if (p[0] - p[1] > best) {
            best = p[0] - p[1];
            at = p;
          }
        }
      ASSERT_NE(at, nullptr);
      // The limits are wider than the ink's 255 and 61, which leaves room for thin strokes blended
      // with the fill.
      EXPECT_GE(at[0], 200);
      EXPECT_LE(at[1], 110);
    }
    if (const char* dir = std::getenv("KELVARO_CAPTURES_FENETRES"))
      (void)gfx::write_png(std::filesystem::path(dir) / r.file, w.h.picture());
    w.escape();
    w.frame();
  }
  // Every question was cancelled: nothing went.
  EXPECT_EQ(project().habillages.size(), 1u);
  // st1 is in use and was asked about, so finding it here shows that Escape did not count as an
  // answer.
  EXPECT_EQ(project().styles.size(), 1u);
}

}  // namespace
