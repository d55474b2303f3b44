// The window "Capturer une fenêtre": what it shows while the listing runs
// and after, and what a pick, "Actualiser" and "Annuler" do.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/testing.h"
#include "project/project.h"
#include "support/eventually.h"
#include "ui/mod/window_capture.h"
#include "ui/state/ui_state.h"
#include "window.h"

namespace {

using gui::testing::Harness;
using Names = std::optional<std::vector<std::string>>;

constexpr const char* kCaptureTitle = "Capturer une fenêtre";

// Builds a listing in a chosen state without starting a worker. Done with an empty list means that
// the search found nothing, and done without a list means that it failed. No lock is taken, since
// no other thread knows the object yet.
std::shared_ptr<ui::InputListing> job(bool done, Names names = std::nullopt) {
  auto j = std::make_shared<ui::InputListing>();
  j->done = done;
  j->names = std::move(names);
  return j;
}

// The window over a project of three playlists, the active index past the last.
struct Capture {
  Harness h{{1024, 720}};
  ui::UiState state;
  project::Project project;
  int relists = 0;
  // What a new search hands out: a listing still running. The test keeps its own pointer, so it
  // can finish the job later and watch the window follow.
  std::shared_ptr<ui::InputListing> next = job(false);
  bool changed = false;
  Capture() {
    project.playlists.resize(3);
    // One scene is already there, so a pick that goes in at the end can be told from one that
    // replaces the list.
    project.playlists[2].scenes = {"s1"};
    project.active = 7;
  }
  // `changed` is overwritten by each frame. A test has to read it right after the click, before
  // drawing again.
  void frame() {
    h.frame([this](gui::Ui& ui) {
      changed = ui::window_capture_window(ui, state, project, [this] {
        ++relists;
        return next;
      });
    });
  }
  bool shown() const {
    const gui::WidgetRecord* w = h.record().find(kCaptureTitle);
    // The kind is checked as well, so another widget labelled with the same text does not pass for
    // the window.
    return w && w->kind == "window";
  }
  bool says(const char* text) const { return h.record().find(text) != nullptr; }
  void click(const std::string& label) {
    // click_settled looks the label up in the last record before it draws anything. This frame
    // puts the window there when a test has only just set the listing.
    frame();
    ui_mod_testing::click_settled(h, label, [this] { frame(); });
  }
};

TEST(WindowCapture, WhatTheWindowShowsWhileAndAfterTheListing) {
  struct Row {
    const char* what;
    bool done;
    Names names;
    const char* text;
  };
  const Row rows[] = {
      {"running", false, std::nullopt, "Recherche des fenêtres ouvertes…"},
      {"no window", true, std::vector<std::string>{}, "Aucune fenêtre trouvée."},
      {"failed", true, std::nullopt, "Aucune fenêtre trouvée."},
      {"two windows", true, std::vector<std::string>{"Éditeur", "Navigateur"},
       "La fenêtre doit rester ouverte (pas réduite) pendant la capture."},
  };
  for (const Row& r : rows) {
    Capture c;
    ASSERT_TRUE(c.h.ok());
    c.frame();
    // The listing pointer is what opens the window: while it is null, nothing is drawn.
    EXPECT_FALSE(c.shown()) << r.what << ": closed without a listing";
    c.state.window_capture = job(r.done, r.names);
    c.frame();
    c.frame();
    EXPECT_TRUE(c.shown()) << r.what;
    EXPECT_TRUE(c.says(r.text)) << r.what;
    EXPECT_TRUE(c.state.window_capture) << r.what << ": kept while nothing is answered";
    // A missing list and an empty one must both show no name, so the expected value tests for the
    // list before looking inside it.
    EXPECT_EQ(c.says("Éditeur"), r.names && !r.names->empty()) << r.what;
    EXPECT_TRUE(c.says("Actualiser") && c.says("Annuler")) << r.what;
    c.click("Annuler");
    EXPECT_FALSE(c.state.window_capture) << r.what;
    c.frame();
    EXPECT_FALSE(c.shown()) << r.what;
    // Cancelling starts no new search and leaves the project unmarked.
    EXPECT_EQ(c.relists, 0);
    EXPECT_FALSE(c.project.modified);
  }
}

TEST(WindowCapture, APickAddsOneSceneAtTheEndOfTheLastPlaylistAndCloses) {
  Capture c;
  c.state.window_capture = job(true, std::vector<std::string>{"Éditeur", "Navigateur"});
  c.click("Navigateur");
  EXPECT_TRUE(c.changed);
  EXPECT_FALSE(c.state.window_capture);  // closed in the same frame
  ASSERT_EQ(c.project.scenes.size(), 1u);
  // The active index is 7 with three playlists, and the scene lands in the last one, after "s1".
  // The playlist stores the id of the new scene, not its name.
  EXPECT_EQ(c.project.playlists[2].scenes, (std::vector<std::string>{"s1", c.project.scenes[0].id}));
  EXPECT_TRUE(c.project.playlists[0].scenes.empty() && c.project.playlists[1].scenes.empty());
  EXPECT_EQ(project::source_key_text(c.project.scenes[0].source), "window:Navigateur");
  EXPECT_TRUE(c.project.modified);
  c.frame();
  EXPECT_FALSE(c.shown());
  // Another frame must not apply the same pick a second time.
  EXPECT_EQ(c.project.scenes.size(), 1u);

  // Without a playlist the pick has nowhere to go: nothing added, closed.
  Capture none;
  none.project.playlists.clear();
  none.state.window_capture = job(true, std::vector<std::string>{"Éditeur"});
  none.click("Éditeur");
  EXPECT_FALSE(none.changed);
  EXPECT_FALSE(none.state.window_capture);
  EXPECT_TRUE(none.project.scenes.empty());
  EXPECT_FALSE(none.project.modified);
}

TEST(WindowCapture, APositionGivenWithTheListingPlacesTheSceneThereClampedToTheEnd) {
  struct Row {
    std::optional<std::size_t> at;
    std::size_t want;
  };
  // The playlist holds five scenes. 2 puts the new one between "b" and "c", 0 puts it before "a",
  // 9 is cut to 5, and no position means the end, also 5.
  for (const Row& r : {Row{2, 2}, Row{0, 0}, Row{9, 5}, Row{std::nullopt, 5}}) {
    Capture c;
    c.project.playlists[2].scenes = {"a", "b", "c", "d", "e"};
    c.state.window_capture = job(true, std::vector<std::string>{"Éditeur"});
    c.state.window_capture_at = r.at;
    c.frame();  // the position is kept while the window stays
    EXPECT_EQ(c.state.window_capture_at, r.at);
    c.click("Éditeur");
    ASSERT_EQ(c.project.scenes.size(), 1u);
    const auto& scenes = c.project.playlists[2].scenes;
    ASSERT_EQ(scenes.size(), 6u);
    EXPECT_EQ(scenes[r.want], c.project.scenes[0].id) << r.want;
    // The position is cleared with the listing. Left behind, it would decide where the next pick
    // goes.
    EXPECT_FALSE(c.state.window_capture_at);
  }
  // Cancelled: the position goes with the window.
  Capture c;
  c.state.window_capture = job(true, std::vector<std::string>{"Éditeur"});
  c.state.window_capture_at = 1;
  c.click("Annuler");
  EXPECT_FALSE(c.state.window_capture);
  EXPECT_FALSE(c.state.window_capture_at);
}

TEST(WindowCapture, ActualiserReplacesTheListingAndSearchesAgain) {
  Capture c;
  // A second pointer to the first listing, kept so that its owners can be counted at the end.
  const auto first = job(true, std::vector<std::string>{"Éditeur"});
  c.state.window_capture = first;
  c.click("Actualiser");
  EXPECT_EQ(c.relists, 1);
  EXPECT_EQ(c.state.window_capture, c.next);
  c.frame();
  EXPECT_TRUE(c.says("Recherche des fenêtres ouvertes…"));
  EXPECT_FALSE(c.says("Éditeur"));
  // The new listing ends: its names are shown.
  {
    // Both fields change under the listing's lock, as they would on a worker. The block ends
    // before the next frame, so the lock is not held while the window draws.
    std::lock_guard lock(c.next->mutex);
    c.next->names = std::vector<std::string>{"Terminal"};
    c.next->done = true;
  }
  c.frame();
  EXPECT_TRUE(c.says("Terminal"));
  EXPECT_EQ(first.use_count(), 1);  // the old job is the test's alone
}

TEST(WindowCapture, TheOpenersListingEndsOnItsWorker) {
  // Without a display the list is empty; with one, whatever windows are open.
  const auto j = ui::list_open_windows();
  ASSERT_TRUE(j);
  // Each poll takes the lock and lets it go again, which gives the worker its chance to store the
  // result. The two minutes are a limit for a slow machine, not a wait.
  EXPECT_TRUE(testing_support::eventually([&] {
    std::lock_guard lock(j->mutex);
    return j->done;
  }, std::chrono::minutes(2)));
  std::lock_guard lock(j->mutex);
  // An empty list passes: the check is that the search gave an answer, whatever is open on the
  // machine.
  EXPECT_TRUE(j->names.has_value());
}

}  // namespace
