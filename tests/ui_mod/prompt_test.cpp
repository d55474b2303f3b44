// The name prompt in the main window: opened by the commands and the
// panels, validated or dropped, and what each kind does with the name.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>

#include "chemins/chemins.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "modeles/store.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/dialogues/name_prompt.h"
#include "project/project_io.h"
#include "ui/mod/commands.h"
#include "ui/mod/prompt.h"
#include "window.h"

namespace {

using ui::Action;
using ui::NamePrompt;
using ui_mod_testing::Window;
namespace prompt = ui::prompt;

// Drives the whole window one frame at a time: a test sets the state or queues input, and the
// result is there to check once a frame has run. The tests rely on the ids of the window's
// starting project: "s1" and "s2" are scenes[0] and scenes[1], and "st1" is styles[0].
struct Prompt : ::testing::Test {
  Window w;
  void SetUp() override {
    i18n::LANGUE = i18n::FR;
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Concert";
    pl.scenes = {"s1", "s2"};
    // Replaces the whole list, so "p1" sits at position 0 and a playlist added by a test lands at
    // position 1.
    project().playlists = {pl};
    project().scenes[0].name = "Ville";
    project().styles[0].name = "Néon";
    w.frame();
  }
  ecs::World& world() { return w.h.app().world(); }
  project::Project& project() { return *world().res_mut<project::Project>(); }
  ui::UiState& state() { return w.state(); }
  // Null when the label was not drawn in the last frame, which is how the tests check that a
  // message is absent.
  const gui::WidgetRecord* find(const std::string& label) { return w.h.record().find(label); }
  const gui::WidgetRecord* field() {
    for (const gui::WidgetRecord& r : w.h.record().widgets())
      if (r.kind == "text_field") return &r;
    return nullptr;
  }
  // Writes the prompt straight into the state, without a command, so it also replaces one already
  // open. A prompt whose target does not exist is already closed when this returns.
  void open(NamePrompt p) {
    state().name_prompt = std::move(p);
    w.frame();
    w.frame();  // the window sized to its content settles
  }
  // Types into the focused field, one frame.
  void type(const std::string& text) {
    w.h.text(text);
    w.frame();
  }
  void enter() {
    w.h.key(SDLK_RETURN);
    w.frame();
  }
};

TEST_F(Prompt, BlankNamesCannotBeValidatedAndNamesAreTrimmed) {
  // (The field holds the text while it has the focus: each case is a prompt of its own.)
  for (const char* blank : {"", "   ", "\t", " \u00a0 "}) {
    open(NamePrompt{prompt::NewPlaylist{}, blank});
    ASSERT_NE(find("Valider"), nullptr);
    EXPECT_FALSE(find("Valider")->enabled) << blank;
    // A blank name disables the button without being reported as a clash.
    EXPECT_EQ(find("Un projet porte déjà ce nom."), nullptr);
    // Enter is a second way to validate, so it has to be refused just as the disabled button is.
    enter();
    EXPECT_TRUE(state().name_prompt.has_value());
  }
  open(NamePrompt{prompt::NewPlaylist{}, "  Live  "});
  EXPECT_TRUE(find("Valider")->enabled);
  enter();
  EXPECT_FALSE(state().name_prompt.has_value());
  ASSERT_EQ(project().playlists.size(), 2u);
  EXPECT_EQ(project().playlists[1].name, "Live");
  // The new playlist becomes the active one: position 1, after "Concert".
  EXPECT_EQ(project().active, 1u);
  EXPECT_TRUE(project().modified);
}

TEST_F(Prompt, TheProposedNameIsSelectedSoTypingReplacesIt) {
  open(NamePrompt{prompt::RenameScene{"s1"}, "Ville"});
  // Without the selection the text would hold "Ville" as well as the "x".
  type("x");
  ASSERT_TRUE(state().name_prompt.has_value());
  EXPECT_EQ(state().name_prompt->text, "x");
  // A prompt opened over the open one drops it and starts selected too.
  open(NamePrompt{prompt::RenameStyle{"st1"}, "Néon"});
  type("y");
  ASSERT_TRUE(state().name_prompt.has_value());
  EXPECT_TRUE(std::holds_alternative<prompt::RenameStyle>(state().name_prompt->kind));
  EXPECT_EQ(state().name_prompt->text, "y");
  // Only the opening selects the text: "y" replaced "Néon", and "z" is then added after it.
  type("z");
  EXPECT_EQ(state().name_prompt->text, "yz");
  enter();
  EXPECT_EQ(project().styles[0].name, "yz");
  EXPECT_EQ(project().scenes[0].name, "Ville");  // the dropped prompt did nothing
}

TEST_F(Prompt, EscapeClosesEvenWhileTheNameClashes) {
  // A bare folder in the projects directory is enough to take the name; no project file is needed
  // in it.
  std::filesystem::create_directories(chemins::projects_dir() / "Pris");
  open(NamePrompt{prompt::NewProject{}, "Pris"});
  ASSERT_NE(find("Un projet porte déjà ce nom."), nullptr);
  EXPECT_FALSE(find("Valider")->enabled);
  enter();
  EXPECT_TRUE(state().name_prompt.has_value());
  w.escape();
  EXPECT_FALSE(state().name_prompt.has_value());
  EXPECT_EQ(project().name, "");
}

TEST_F(Prompt, AStyleTemplateNameInAnyCaseClashes) {
  project::StyleDef s;
  s.name = "Neon";
  // Stored as "Neon" and asked for as "NEON": the comparison ignores case.
  ASSERT_TRUE(modeles::store_style(s.effects, "Neon"));
  open(NamePrompt{prompt::StyleAsTemplate{"st1"}, "NEON"});
  EXPECT_NE(find("Un modèle porte déjà ce nom."), nullptr);
  enter();
  EXPECT_TRUE(state().name_prompt.has_value());
  // A style of the project named like another style is no clash.
  open(NamePrompt{prompt::RenameStyle{"st1"}, "Neon"});
  EXPECT_EQ(find("Un modèle porte déjà ce nom."), nullptr);
}

TEST_F(Prompt, StoringAStyleAsTemplateThenAskingAgainShowsTheClash) {
  open(NamePrompt{prompt::StyleAsTemplate{"st1"}, "Aurore"});
  EXPECT_EQ(find("Un modèle porte déjà ce nom."), nullptr);
  enter();
  EXPECT_FALSE(state().name_prompt.has_value());
  ASSERT_TRUE(state().notice.has_value());
  EXPECT_EQ(*state().notice, "Style enregistré dans la bibliothèque : Aurore");
  // Clashes only if the template names are read again after the first prompt stored "Aurore"; a
  // list kept from before would miss it.
  open(NamePrompt{prompt::StyleAsTemplate{"st1"}, "aurore"});
  EXPECT_NE(find("Un modèle porte déjà ce nom."), nullptr);
}

TEST_F(Prompt, RenamingTheStudioSceneRenamesItsViewInTheSameFrame) {
  w.open_studio();
  // The studio's view holds its own copy of the scene name, so a rename has to write both. It
  // starts equal to the project's name here.
  w.edit().name = "Ville";
  state().actions = {Action::of(Action::RenameScene)};
  w.frame();
  w.frame();
  ASSERT_TRUE(state().name_prompt.has_value());
  EXPECT_EQ(state().name_prompt->text, "Ville");
  type("Forêt");
  enter();
  EXPECT_EQ(project().scenes[0].name, "Forêt");
  EXPECT_EQ(w.edit().name, "Forêt");
}

TEST_F(Prompt, TheCommandsOpenTheirPrompts) {
  project().name = "Soir";
  struct Row {
    Action::Tag tag;
    // Position of the expected alternative in the variant NamePrompt::kind. Reordering that
    // variant changes these numbers.
    std::size_t kind;
    std::string text;
  };
  const Row rows[] = {
      {Action::NewProject, 0, ""},
      {Action::RenameProject, 1, "Soir"},
      {Action::NewPlaylist, 2, ""},
      {Action::RenameScene, 4, "Ville"},  // the live scene at position 0
      {Action::NewStyle, 5, "Style 2"},
  };
  for (const Row& r : rows) {
    // Dropped before each command, so the prompt found afterwards was opened by this row and not
    // left by the previous one.
    state().name_prompt.reset();
    state().actions = {Action::of(r.tag)};
    w.frame();
    ASSERT_TRUE(state().name_prompt.has_value()) << r.tag;
    EXPECT_EQ(state().name_prompt->kind.index(), r.kind) << r.tag;
    EXPECT_EQ(state().name_prompt->text, r.text) << r.tag;
  }
  // While a show runs, a new project waits for the confirmation instead.
  state().name_prompt.reset();
  state().show_running = true;
  // The commands are run directly, without a frame, so the pending action is read before a window
  // could act on it.
  ui::CommandTargets t{state(), project(), w.edit(), *world().res_mut<overlay::Overlay>()};
  state().actions = {Action::of(Action::NewProject)};
  ui::run_commands(t);
  EXPECT_FALSE(state().name_prompt.has_value());
  EXPECT_EQ(state().pending_project_action, ui::ProjectAction::new_project());
}

TEST_F(Prompt, NewStylesGoToThePlaylistOrTheScene) {
  open(NamePrompt{prompt::NewStyle{}, "Style 2"});
  enter();
  ASSERT_EQ(project().styles.size(), 2u);
  // A copy, not a reference: the second style added below may move the elements of the vector.
  const std::string a = project().styles[1].id;
  EXPECT_EQ(project().playlists[0].styles, (std::vector<std::string>{a}));
  // A style made from the playlist prompt is both offered by the playlist and chosen as its
  // current one.
  EXPECT_EQ(project().playlists[0].style, a);
  EXPECT_EQ(state().styles_workshop_request, a);

  state().styles_workshop_request.reset();
  open(NamePrompt{prompt::NewSceneStyle{"s2"}, "Effet scène"});
  enter();
  ASSERT_EQ(project().styles.size(), 3u);
  const std::string b = project().styles[2].id;
  // A style made for a scene is set on that scene alone, here "s2" at position 1.
  EXPECT_EQ(project().scenes[1].style, b);
  EXPECT_EQ(project().playlists[0].styles, (std::vector<std::string>{a}));  // not offered by the playlist
  EXPECT_EQ(project().playlists[0].style, a);
  EXPECT_EQ(state().styles_workshop_request, b);
}

TEST_F(Prompt, ARemovedTargetClosesThePromptWithoutEffect) {
  open(NamePrompt{prompt::RenameScene{"s2"}, "Plage"});
  project().scenes.erase(project().scenes.begin() + 1);
  w.frame();
  EXPECT_FALSE(state().name_prompt.has_value());
  // The prompt closes silently: a vanished target is not reported as an error.
  EXPECT_FALSE(state().notice.has_value());
  // A playlist renamed by position acts only on the playlist it was opened for.
  open(NamePrompt{prompt::RenamePlaylist{0, "p9"}, "Autre"});
  EXPECT_FALSE(state().name_prompt.has_value());
  EXPECT_EQ(project().playlists[0].name, "Concert");
}

TEST(PromptKinds, ProjectRenameAndNewProject) {
  Window w;
  project::Project& p = *w.h.app().world().res_mut<project::Project>();
  // Assigned in place, so the window's own project is replaced and p stays valid. It is saved
  // first because the rename below acts on its folder.
  p = project::new_project("Avant");
  ASSERT_TRUE(project::save(p));
  ui::UiState& st = w.state();
  live::Live live{project::Config{}};
  ui::PromptTargets t{st, p, &live};
  // A taken name is refused with a notice and the name kept.
  std::filesystem::create_directories(chemins::projects_dir() / "Pris");
  // carry_out is called without the window, so it must refuse a taken name itself and not count on
  // the disabled button.
  EXPECT_FALSE(ui::carry_out(prompt::RenameProject{}, "Pris", t));
  EXPECT_EQ(p.name, "Avant");
  EXPECT_TRUE(st.notice.has_value());
  EXPECT_TRUE(ui::carry_out(prompt::RenameProject{}, "Après", t));
  EXPECT_EQ(p.name, "Après");
  // The folder follows the name, and the project's path is updated with it.
  EXPECT_EQ(p.path.parent_path().filename(), "Après");

  // A new project replaces the saved one and restarts the live mode on it.
  const std::uint64_t serial = p.serial;
  // Given a value first, so that the reset checked below is visible.
  live.current = 1;
  EXPECT_TRUE(ui::carry_out(prompt::NewProject{}, "Neuf", t));
  EXPECT_EQ(p.name, "Neuf");
  EXPECT_NE(p.serial, serial);
  EXPECT_FALSE(live.current.has_value());
  EXPECT_TRUE(live.restart);
}

TEST(PromptKinds, TitlesAndClashes) {
  i18n::LANGUE = i18n::FR;
  EXPECT_EQ(ui::dialogues::prompt_title(prompt::NewSceneStyle{}), "Nouveau style");
  EXPECT_EQ(ui::dialogues::prompt_title(prompt::RenameLayer{}), "Renommer le calque");
  // Accented capitals are lowered too: "É" becomes "é", which a plain ASCII conversion would leave
  // alone.
  EXPECT_EQ(ui::dialogues::lower_case("NÉON"), "néon");
  // The known template name is given in lower case; the typed "NEON" is lowered to match it.
  const ui::dialogues::PromptChecks checks{{"neon"}};
  EXPECT_TRUE(ui::dialogues::name_clash(prompt::StyleAsTemplate{}, "NEON", checks));
  // The same name clashes for a template only; renaming a style of the project ignores the list.
  EXPECT_FALSE(ui::dialogues::name_clash(prompt::RenameStyle{}, "NEON", checks));
  EXPECT_FALSE(ui::dialogues::name_clash(prompt::StyleAsTemplate{}, "", checks));
}

}  // namespace

namespace {

// Each name starts from whatever the previous one left, renamed or not, so a failed rename must
// leave a project that can still be renamed.
TEST(PromptKinds, LongAndControlCharacterNamesNeverLoseTheProject) {
  Window w;
  project::Project& p = *w.h.app().world().res_mut<project::Project>();
  p = project::new_project("Long");
  ASSERT_TRUE(project::save(p));
  ui::UiState& st = w.state();
  live::Live live{project::Config{}};
  ui::PromptTargets t{st, p, &live};
  // "é" takes two bytes in UTF-8, so the loop below ends at 250 letters and 500 bytes, above the
  // 255-byte limit common for one file name.
  std::string long_name;
  while (long_name.size() < 500) long_name += "é";
  // The literal is split after \x01 because "c" is a hex digit and would be read as part of the
  // escape. "../x" would lead out of the project's parent folder if used as a path.
  for (const std::string& name : {long_name, std::string("a\tb\x01" "c"), std::string("../x")}) {
    st.notice.reset();
    (void)ui::carry_out(prompt::RenameProject{}, name, t);
    // Renamed or refused with a notice: the project's file is always there.
    EXPECT_TRUE(std::filesystem::exists(p.path)) << name.size();
    // Never half done: either the exact name was taken or a notice explains the refusal. The
    // notice is cleared for each name so an old one cannot satisfy this.
    EXPECT_TRUE(p.name == name || st.notice.has_value()) << name.size();
    // A playlist's name is not a file name, so the same three names are accepted and kept
    // unchanged.
    EXPECT_TRUE(ui::carry_out(prompt::NewPlaylist{}, name, t));
    EXPECT_EQ(p.playlists.back().name, name);
  }
}

}  // namespace
