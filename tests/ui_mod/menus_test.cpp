// The top bar's main menu: the button and its keys, the entries each queue
// one command (none when disabled), the submenus follow the snapshot, and
// the snapshot is read from the program's state only while the menu is open.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/testing.h"
#include "gui/widgets.h"
#include "historique/history.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "project/config.h"
#include "ui/mod/menus.h"
#include "window.h"

namespace {

using gui::testing::Harness;
using ui::Action;

using ui_mod_testing::kEm;

// The main menu alone in the harness over a snapshot the test sets.
struct Menus : ::testing::Test {
  Harness h{{900, 700}};
  ui::MenuState m;
  // No command runs here: the entries pile up until a test clears them, which is why tests reset
  // the queue between clicks.
  ui::ActionQueue queue;
  // Counts the calls to the snapshot function, to show when the menu asks for one.
  int snapshots = 0;
  bool key_left = false;  // a widget drawn after the menu still saw Alt+M
  void SetUp() override { i18n::LANGUE = i18n::FR; }
  void frame() {
    h.frame([&](gui::Ui& ui) {
      ui.row(30.0f, false, [&] {
        ui::main_menu(ui, queue, [&] {
          ++snapshots;
          return m;
        });
      });
      // Tries to take Alt+M after the menu has been drawn: true means the menu let the key
      // through.
      key_left = ui.input().consume_key(SDLK_m, gui::Mods::Alt);
    });
  }
  const gui::WidgetRecord* find(const std::string& label) { return h.record().find(label); }
  // The button's record is on while its menu is open, so no entry needs to be looked up.
  bool open() { return find("menu principal") && find("menu principal")->on; }
  // ASSERT returns from the enclosing function, so these helpers return void, and a failure inside
  // leaves the helper without stopping the calling test.
  void click(const std::string& label) {
    const gui::WidgetRecord* w = find(label);
    ASSERT_NE(w, nullptr) << label;
    h.click(w->rect);
    frame();
  }
  // Opens the main menu, then the submenus along the path (by hovering).
  void open_path(std::initializer_list<std::string> path) {
    // A click on the button of an open menu would close it, so the button is pressed when the menu
    // is shut and skipped otherwise.
    if (!open()) click("menu principal");
    ASSERT_TRUE(open());
    for (const std::string& title : path) {
      const gui::WidgetRecord* w = find(title);
      ASSERT_NE(w, nullptr) << title;
      h.move(w->rect.cx(), w->rect.cy());
      // A submenu opens by hovering and needs a few frames; its title is then on, and the next
      // title of the path can be found.
      for (int i = 0; i < 3; ++i) frame();
      ASSERT_NE(find(title), nullptr);
      ASSERT_TRUE(find(title)->on) << title;
    }
  }
};

// Walks through Alt+M, F10, Escape and the button in turn, each starting from the state the one
// before left.
TEST_F(Menus, KeysAndButtonToggleTheMenuAndNothingElseSeesTheKeys) {
  frame();
  EXPECT_FALSE(open());
  EXPECT_EQ(snapshots, 0);  // closed: no snapshot
  h.key(SDLK_m, KMOD_ALT);
  frame();
  EXPECT_TRUE(open());
  EXPECT_FALSE(key_left);
  EXPECT_NE(find("Quitter"), nullptr);
  EXPECT_GT(snapshots, 0);
  h.key(SDLK_m, KMOD_ALT);  // with the menu open: closes, still taken
  frame();
  // The key is taken in the first frame; the record read below is that of the second, drawn with
  // the menu shut.
  frame();
  EXPECT_FALSE(open());
  EXPECT_FALSE(key_left);
  EXPECT_EQ(find("Quitter"), nullptr);

  h.key(SDLK_F10, KMOD_SHIFT);  // F10 counts without modifiers only
  frame();
  EXPECT_FALSE(open());
  h.key(SDLK_F10);
  frame();
  EXPECT_TRUE(open());
  h.key(SDLK_ESCAPE);
  frame();
  frame();
  EXPECT_FALSE(open());
  // A frame with the menu shut must leave the count as it was.
  const int before = snapshots;
  frame();
  EXPECT_EQ(snapshots, before);
  click("menu principal");
  EXPECT_TRUE(open());
  // Opening and closing the menu queues no command by itself.
  EXPECT_TRUE(queue.empty());
}

TEST_F(Menus, EachDirectEntryQueuesItsOneCommandAndClosesTheMenu) {
  // Both labels are set so that the two entries are enabled; left absent, they would be disabled
  // and queue nothing.
  m.undo_label = "";
  m.redo_label = "";
  const std::vector<std::pair<std::string, Action>> rows = {
      {"Nouveau projet…", Action::of(Action::NewProject)},
      {"Renommer le projet…", Action::of(Action::RenameProject)},
      {"Annuler", Action::of(Action::Undo)},
      {"Rétablir", Action::of(Action::Redo)},
      {"\u2003  Envoyer des statistiques d'utilisation anonymes", Action::of(Action::ToggleStatistics)},
      {"Raccourcis clavier…", Action::of(Action::ShowShortcuts)},
      {"Diffuser vers OBS…", Action::of(Action::ShowObsHelp)},
      {"À propos de kelvaro", Action::of(Action::ShowAbout)},
      {"Quitter", Action::of(Action::Quit)},
  };
  // Off, so the entry carries the blank indent of an unchecked line, which the label in the table
  // expects.
  m.send_statistics = false;
  for (const auto& [label, action] : rows) {
    SCOPED_TRACE(label);
    // Emptied for each row, so a size of 1 means that this entry alone queued something, and once.
    queue.clear();
    frame();
    // An empty path opens the main menu and no submenu.
    open_path({});
    click(label);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0], action);
    frame();
    EXPECT_FALSE(open());
  }
}

// An absent step gives a disabled entry; a step with an empty name gives the bare word, enabled; a
// named one is added after a colon.
TEST_F(Menus, UndoAndRedoLabelsFollowTheSteps) {
  struct Case {
    std::optional<std::string> undo;
    std::string label;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "Annuler", false},
      {"", "Annuler", true},
      {"ajout de la scène « Ville »", "Annuler : ajout de la scène « Ville »", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    m.undo_label = c.undo;
    frame();
    open_path({});
    const gui::WidgetRecord* w = find(c.label);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->enabled, c.enabled);
    h.click(w->rect);
    frame();
    // The click is made in each case, so the disabled row also proves that such an entry queues
    // nothing.
    EXPECT_EQ(queue.size(), c.enabled ? 1u : 0u);
    queue.clear();
    // Clicking a disabled entry need not close the menu; Escape brings each case back to a shut
    // menu.
    h.key(SDLK_ESCAPE);
    frame();
    frame();
  }
}

// The two flags are tried in their four combinations, because pasting depends on the clipboard
// alone and the other entries on the current scene alone.
TEST_F(Menus, SceneEntriesFollowTheCurrentSceneAndTheClipboard) {
  for (const bool selected : {false, true}) {
    for (const bool clip : {false, true}) {
      SCOPED_TRACE(testing::Message() << selected << clip);
      m.scene_selected = selected;
      m.clipboard_has_scene = clip;
      frame();
      open_path({"Scène"});
      for (const char* l : {"Copier la scène", "Dupliquer la scène", "Renommer la scène…",
                            "Retirer la scène de la playlist", "Enregistrer la scène comme modèle"}) {
        ASSERT_NE(find(l), nullptr) << l;
        EXPECT_EQ(find(l)->enabled, selected) << l;
      }
      EXPECT_EQ(find("Coller la scène")->enabled, clip);
      // The menu is closed before the next path, so that it opens anew from the button.
      h.key(SDLK_ESCAPE);
      frame();
      frame();
      open_path({"Affichage"});
      EXPECT_EQ(find("Studio")->enabled, selected);
      h.key(SDLK_ESCAPE);
      frame();
      frame();
    }
  }
  // A disabled entry queues nothing.
  m.scene_selected = false;
  frame();
  open_path({"Scène"});
  h.click(find("Copier la scène")->rect);
  frame();
  EXPECT_TRUE(queue.empty());
  h.move(find("Coller la scène")->rect.cx(), find("Coller la scène")->rect.cy());
  frame();
}

TEST_F(Menus, SubmenusShowTheSnapshot) {
  m.recent_projects = {{"Soir", "/p/Soir/Soir.kelvaro"}, {"Matin", "/p/Matin/Matin.kelvaro"}};
  m.output_definition = 0;
  m.fps_cap = 30;
  m.recording = true;
  m.midi_inputs = {};
  frame();
  open_path({"Ouvrir"});
  ASSERT_NE(find("Matin"), nullptr);
  click("Matin");
  ASSERT_EQ(queue.size(), 1u);
  // The command carries the position in recent_projects: Matin is second, so 1.
  EXPECT_EQ(queue[0], Action::at(Action::OpenRecent, 1));
  queue.clear();

  open_path({"Performances", "Définition de la sortie"});
  EXPECT_NE(find(ui::checked_label(h.ui(), true, "Pleine (100 %)")), nullptr);
  EXPECT_NE(find(kEm + "Équilibrée (75 %)"), nullptr);
  // No adapter has been given yet, so the entry is left out rather than disabled; two cards are
  // set further down.
  EXPECT_EQ(find("Carte graphique"), nullptr);  // fewer than two adapters
  h.key(SDLK_ESCAPE);
  frame();
  frame();
  open_path({"Performances", "Images par seconde"});
  EXPECT_NE(find(kEm + "60 au plus"), nullptr);
  EXPECT_NE(find(kEm + "Celle de l'écran"), nullptr);
  // The checked label is built by the same function as the menu's, so the test does not depend on
  // how the mark is written.
  click(ui::checked_label(h.ui(), true, "30 au plus"));
  ASSERT_EQ(queue.size(), 1u);
  // The argument is the number of the choice, 1, and not the cap of 30 itself.
  EXPECT_EQ(queue[0], Action::at(Action::SetFrameRate, 1));
  queue.clear();

  open_path({"Live"});
  // While recording, the entry to stop takes the place of the one to start.
  EXPECT_NE(find("Arrêter l'enregistrement"), nullptr);
  EXPECT_EQ(find("Enregistrer"), nullptr);
  h.key(SDLK_ESCAPE);
  frame();
  frame();
  open_path({"MIDI et clavier", "Entrées MIDI"});
  ASSERT_NE(find("Aucune entrée MIDI"), nullptr);
  EXPECT_FALSE(find("Aucune entrée MIDI")->enabled);
  h.key(SDLK_ESCAPE);
  frame();
  frame();

  // Changed while the menu is shut; the next opening must show the new values, with no trace of
  // the old list.
  m.recent_projects.clear();
  m.gpu_adapters = {"Carte A", "Carte B"};
  m.gpu_choice = "Carte B";
  open_path({"Ouvrir"});
  EXPECT_EQ(find("Soir"), nullptr);
  EXPECT_NE(find("Ouvrir…"), nullptr);
  h.key(SDLK_ESCAPE);
  frame();
  frame();
  open_path({"Performances", "Carte graphique"});
  EXPECT_NE(find(kEm + "Automatique (la plus puissante)"), nullptr);
  click(ui::checked_label(h.ui(), true, "Carte B"));
  ASSERT_EQ(queue.size(), 1u);
  // Carte B is at index 1 in gpu_adapters but is sent as 2, one higher, as the submenu also offers
  // the automatic choice.
  EXPECT_EQ(queue[0], Action::at(Action::SetGpu, 2));
}

TEST_F(Menus, LanguagesAreCheckedByTheCurrentOne) {
  frame();
  open_path({"Langue"});
  EXPECT_NE(find(ui::checked_label(h.ui(), true, "Français")), nullptr);
  // The choice is only queued: nothing runs the command here, so the language stays French for the
  // rest of the test.
  click(kEm + "Español");
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0], Action::language(i18n::ES));
}

// The logo is read once: a picture shows 24 points high at its own
// proportions; without one the word stays for the rest of the run.
TEST(Logo, ThePictureOrTheWordAndOneTry) {
  Harness h{{400, 100}};
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present);
    // A fresh slot for each case; it is what remembers, from one frame to the next, that the
    // loading has been tried.
    ui::UiState::Logo slot = ui::UiState::Logo::NotTried;
    int loads = 0;
    auto load = [&]() -> std::optional<gfx::Image> {
      ++loads;
      if (!present) return std::nullopt;
      // 48 x 12 is four times as wide as high, so at 24 points high the picture must be 96 wide.
      gfx::Image im(48, 12);
      for (std::size_t i = 0; i < im.rgba.size(); i += 4) {
        im.rgba[i] = 200;
        im.rgba[i + 3] = 128;
      }
      return im;
    };
    // Three frames, yet the loader must run once, whether it gives a picture or fails.
    for (int i = 0; i < 3; ++i) h.frame([&](gui::Ui& ui) { ui::logo(ui, slot, load); });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(slot, present ? ui::UiState::Logo::Loaded : ui::UiState::Logo::Failed);
    const gui::WidgetRecord* word = h.record().find("kelvaro");
    bool image = false;
    for (const gui::ShapeRecord& sh : h.record().shapes())
      if (sh.kind == gui::ShapeRecord::Kind::Image) {
        image = true;
        EXPECT_FLOAT_EQ(sh.rect.height(), 24.0f);
        EXPECT_FLOAT_EQ(sh.rect.width(), 96.0f);
      }
    // The picture and the word exclude each other: exactly one of them is drawn in the last frame.
    EXPECT_EQ(image, present);
    EXPECT_EQ(word != nullptr, !present);
  }
}

TEST(UpdateNotice, ShownWhileOfferedAndNotDismissed) {
  Harness h{{400, 100}};
  i18n::LANGUE = i18n::FR;
  ui::UiState state;
  maj::Maj maj;
  auto body = [&](gui::Ui& ui) { ui::update_notice(ui, state, &maj); };
  // Without a manifest there is no offer, so the notice stays hidden.
  h.frame(body);
  EXPECT_EQ(h.record().find("Mise à jour 0.2.0"), nullptr);
  maj.manifest = maj::Version{};
  maj.manifest->version = "0.2.0";
  h.frame(body);
  const gui::WidgetRecord* b = h.record().find("Mise à jour 0.2.0");
  ASSERT_NE(b, nullptr);
  h.click(b->rect, 0);
  h.frame(body);
  EXPECT_TRUE(state.update_open);
  // The manifest is still there: the dismissal alone hides the notice.
  maj.dismissed = true;
  h.frame(body);
  EXPECT_EQ(h.record().find("Mise à jour 0.2.0"), nullptr);
}

// The snapshot over the main window's resources.
struct Snapshot : ::testing::Test {
  ui_mod_testing::Window w;
  ecs::World& world() { return w.h.app().world(); }
  ui::UiState& state() { return w.state(); }
  project::Project& project() { return *world().res_mut<project::Project>(); }
  model::Edit& edit() { return *world().res_mut<model::Edit>(); }
  // An object of the fixture, given to the snapshot by address, so the tests set its fields
  // directly.
  live::Live live{project::Config{}};
  void SetUp() override {
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.scenes = {"s1", "s2"};
    project().playlists = {pl};
    // The same two scenes in the same order as the playlist, so index 0 is s1 and index 1 is s2 on
    // both sides.
    live::set_scenes(live, {"scene:s1", "scene:s2"});
  }
  // The sources are gathered anew at each call, so a change made between two calls shows in the
  // second.
  ui::MenuState snap(const project::Config& c = {}) {
    ui::MenuSources s{state(), project(), edit(), &live};
    return ui::menu_state(s, c);
  }
};

TEST_F(Snapshot, ScalesSettingsAndSteps) {
  // 1, 0.75 and 0.5 are the three choices of the menu; a scale between them, like 0.6, falls back
  // to index 0.
  const std::vector<std::pair<float, int>> scales = {{1.0f, 0}, {0.75f, 1}, {0.5f, 2}, {0.6f, 0}};
  for (const auto& [scale, index] : scales) {
    live.definition = scale;
    EXPECT_EQ(snap().output_definition, index) << scale;
  }
  project::Config c;
  // Statistics count as on until the settings say otherwise.
  EXPECT_TRUE(snap(c).send_statistics);  // absent key
  c.statistiques = false;
  EXPECT_FALSE(snap(c).send_statistics);
  EXPECT_FALSE(snap(c).gpu_choice);
  c.carte_graphique = "Carte B";
  EXPECT_EQ(snap(c).gpu_choice, "Carte B");
  EXPECT_FALSE(snap().undo_label);
  EXPECT_TRUE(snap().midi_inputs.empty());
  EXPECT_TRUE(snap().gpu_adapters.empty());
  EXPECT_TRUE(snap().source_is_demo == false);  // no sound engine
  // The cards the start-up published and the card drawing reach the menu.
  state().gpu = ui::UiState::GpuChoice{{"Carte A", "Carte B"}, std::nullopt};
  state().gpu_in_use = "Carte A";
  EXPECT_EQ(snap().gpu_adapters, (std::vector<std::string>{"Carte A", "Carte B"}));
  EXPECT_EQ(snap().gpu_in_use, "Carte A");
}

TEST_F(Snapshot, TheCurrentSceneOnEachScreen) {
  state().live_shown = true;
  live.current = 1;
  EXPECT_TRUE(snap().scene_selected);
  // With two scenes, 7 points at nothing; pending is cleared as well, since it would count on its
  // own.
  live.current = 7;  // past the playlist's end
  live.pending.reset();
  EXPECT_FALSE(snap().scene_selected);
  live.pending = 1;  // the pending scene counts
  EXPECT_TRUE(snap().scene_selected);
  // In the studio the edited scene decides: the pending scene set above is still there, yet
  // without a scene_id nothing is selected.
  state().live_shown = false;
  edit().scene_id.reset();  // a source opened alone
  EXPECT_FALSE(snap().scene_selected);
  edit().scene_id = "s2";
  EXPECT_TRUE(snap().scene_selected);
}

// Through the main window: the menu's entry runs in the same frame's command step.
TEST(MenuBar, AnEntryChosenInTheBarRunsInTheSameFrame) {
  ui_mod_testing::Window w;
  w.frame();
  const gui::WidgetRecord* button = w.h.record().find("menu principal");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->rect.width(), 30.0f);
  w.h.click(button->rect);
  w.frame();
  const gui::WidgetRecord* entry = w.h.record().find("Raccourcis clavier…");
  ASSERT_NE(entry, nullptr);
  w.h.click(entry->rect);
  // No frame() comes after the click: the window is already open and the queue already emptied, so
  // the command ran in the frame that took the click.
  EXPECT_TRUE(w.state().shortcuts_open);
  EXPECT_TRUE(w.state().actions.empty());
}

}  // namespace
