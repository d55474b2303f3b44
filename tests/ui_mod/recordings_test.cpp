// The two windows that protect recordings: an interrupted recording offered
// back (recovered, deleted, left for later) and the choice when the main
// window is closed during a recording.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/testing.h"
#include "live/live.h"
#include "record/finalise.h"
#include "record/leftovers.h"
#include "record/record.h"
#include "record/update.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "ui/mod/recordings_at_risk.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;
using gui::testing::Harness;
using testing_support::TempDir;
using testing_support::write_file;
using record::RecState;

constexpr const char* kInterrupted = "Enregistrement interrompu";
constexpr const char* kRecording = "Enregistrement en cours";
constexpr const char* kWriting = "Écriture de l'enregistrement… L'appli se ferme ensuite.";
constexpr const char* kAskDelete = "Supprimer définitivement cet enregistrement ? Ses fichiers seront effacés.";
constexpr const char* kAskQuit = "Quitter sans garder l'enregistrement ? Il sera perdu.";

// The raw files a run leaves for one recording.
fs::path leave_raw_files(const fs::path& dir, const std::string& name) {
  const fs::path stem = dir / name;
  for (const fs::path& f : record::raw_files(stem)) write_file(f, "raw");
  return stem;
}

bool any_raw_file(const fs::path& stem) {
  for (const fs::path& f : record::raw_files(stem))
    if (fs::exists(f)) return true;
  return false;
}

// Both windows in their frame order over a recorder of the test's own.
struct Windows {
  TempDir dir;
  Harness h{{1024, 720}};
  record::Recorder rec;
  bool changed = false;
  Windows() { rec.tools.ffmpeg = dir / "no-ffmpeg"; }
  void frame() {
    h.frame([this](gui::Ui& ui) {
      changed = ui::interrupted_recording_window(ui, rec);
      if (ui::quit_while_recording_window(ui, rec, nullptr)) changed = true;
    });
  }
  bool shown(const char* title) const { return ui_mod_testing::window_shown(h, title); }
  bool says(const std::string& text) const { return h.record().find(text) != nullptr; }
  void click(const std::string& label) { ui_mod_testing::click_between_frames(h, label, [this] { frame(); }); }
  void escape() {
    h.key(SDLK_ESCAPE);
    frame();
  }
};

std::string offer_of(const fs::path& stem) {
  return "L'enregistrement du " + stem.filename().string() + " a été interrompu. Le récupérer ?";
}

TEST(InterruptedRecording, RecoveringTheFirstOffersTheSecondOnlyOnceItEnded) {
  Windows w;
  const fs::path a = leave_raw_files(w.dir.path(), "2026-12-15 20-00-00");
  const fs::path b = leave_raw_files(w.dir.path(), "2026-12-16 21-30-00");
  w.rec.leftovers = record::find_leftovers(w.dir.path());
  ASSERT_EQ(w.rec.leftovers, (std::vector<fs::path>{a, b}));
  w.frame();
  w.frame();
  ASSERT_TRUE(w.shown(kInterrupted));
  EXPECT_TRUE(w.says(offer_of(a)));
  EXPECT_TRUE(w.says("La vidéo et le son écrits jusqu'à l'arrêt sont assemblés."));

  w.click("Récupérer");
  EXPECT_EQ(w.rec.leftovers, std::vector<fs::path>{b});
  // Writing the recovered one: nothing offered meanwhile.
  EXPECT_EQ(w.rec.state, RecState::Finishing);
  EXPECT_FALSE(w.shown(kInterrupted));
  live::Live live;
  ASSERT_TRUE(testing_support::eventually([&] {
    record::update(w.rec, live, record::FrameInput{});
    return w.rec.state == RecState::Idle;
  }));
  // Without an ffmpeg the recovery fails and says so; the raw files stay.
  EXPECT_TRUE(w.rec.outcome.is_error());
  EXPECT_TRUE(any_raw_file(a));
  w.frame();
  w.frame();
  EXPECT_TRUE(w.shown(kInterrupted));
  EXPECT_TRUE(w.says(offer_of(b)));
}

TEST(InterruptedRecording, PlusTardDismissesEveryOneAndKeepsTheFiles) {
  for (const bool by_escape : {false, true}) {
    Windows w;
    const fs::path a = leave_raw_files(w.dir.path(), "2026-12-15 20-00-00");
    const fs::path b = leave_raw_files(w.dir.path(), "2026-12-16 21-30-00");
    w.rec.leftovers = {a, b};
    w.frame();
    w.frame();
    if (by_escape)
      w.escape();
    else
      w.click("Plus tard");
    EXPECT_TRUE(w.rec.leftovers.empty()) << by_escape;
    w.frame();
    EXPECT_FALSE(w.shown(kInterrupted)) << by_escape;
    EXPECT_TRUE(any_raw_file(a) && any_raw_file(b)) << by_escape;
    // The next start finds them again.
    EXPECT_EQ(record::find_leftovers(w.dir.path()).size(), 2u);
  }
}

TEST(InterruptedRecording, DeletingAsksFirstAndTheStepLastsOverFrames) {
  Windows w;
  const fs::path a = leave_raw_files(w.dir.path(), "2026-12-15 20-00-00");
  const fs::path b = leave_raw_files(w.dir.path(), "2026-12-16 21-30-00");
  w.rec.leftovers = {a, b};
  w.frame();
  w.click("Supprimer…");
  for (int i = 0; i < 3; ++i) w.frame();
  EXPECT_TRUE(w.says(kAskDelete));
  EXPECT_TRUE(w.says(offer_of(a)));  // the question and its hint stay above the warning
  // "Annuler", then Escape in the second step: back to the offer, nothing deleted.
  w.click("Annuler");
  EXPECT_TRUE(w.says(offer_of(a)));
  w.click("Supprimer…");
  w.escape();
  w.frame();
  EXPECT_TRUE(w.says(offer_of(a)));
  EXPECT_EQ(w.rec.leftovers.size(), 2u);
  EXPECT_TRUE(any_raw_file(a));

  w.click("Supprimer…");
  w.click("Supprimer");
  EXPECT_FALSE(any_raw_file(a));
  EXPECT_TRUE(any_raw_file(b));
  EXPECT_EQ(w.rec.leftovers, std::vector<fs::path>{b});
  w.frame();
  // The next one starts at the first step again.
  EXPECT_TRUE(w.says(offer_of(b)));
}

TEST(InterruptedRecording, NothingIsOfferedWhileTheRecorderIsBusy) {
  for (const RecState s : {RecState::Armed, RecState::Capturing, RecState::Finishing}) {
    Windows w;
    w.rec.leftovers = {leave_raw_files(w.dir.path(), "2026-12-15 20-00-00")};
    w.rec.state = s;
    w.frame();
    w.frame();
    EXPECT_FALSE(w.shown(kInterrupted)) << static_cast<int>(s);
  }
}

// A recording under way whose raw files are on disk (no capture process).
void recording(Windows& w) {
  w.rec.stem = leave_raw_files(w.dir.path(), "2026-12-16 22-00-00");
  w.rec.state = RecState::Capturing;
  w.rec.close_asked = true;
  w.frame();
  w.frame();
}

TEST(QuitWhileRecording, AnnulerLetsTheRecordingGoOnAndAClosingAsksAgain) {
  Windows w;
  recording(w);
  ASSERT_TRUE(w.shown(kRecording));
  EXPECT_TRUE(w.says("Un enregistrement est en cours. Que faire avant de quitter ?"));
  w.click("Quitter sans le garder…");
  EXPECT_TRUE(w.says(kAskQuit));
  w.click("Annuler");
  EXPECT_TRUE(w.says("Un enregistrement est en cours. Que faire avant de quitter ?"));
  w.click("Annuler");
  EXPECT_FALSE(w.rec.close_asked);
  EXPECT_FALSE(w.rec.quit_after);
  EXPECT_EQ(w.rec.state, RecState::Capturing);
  EXPECT_FALSE(w.shown(kRecording));
  EXPECT_TRUE(any_raw_file(w.rec.stem));
  // Closed again, the first step again; Escape cancels too.
  w.rec.close_asked = true;
  w.frame();
  w.frame();
  EXPECT_TRUE(w.says("Un enregistrement est en cours. Que faire avant de quitter ?"));
  w.escape();
  EXPECT_FALSE(w.rec.close_asked);
  EXPECT_EQ(w.rec.state, RecState::Capturing);
}

TEST(QuitWhileRecording, StopAndKeepStopsItThenOnlyTheWritingMessage) {
  Windows w;
  recording(w);
  w.click("L'arrêter et le garder");
  EXPECT_TRUE(w.rec.toggle);  // the recorder stops it at its next update
  EXPECT_FALSE(w.rec.close_asked);
  EXPECT_TRUE(w.rec.quit_after);
  w.frame();
  EXPECT_TRUE(w.shown(kRecording));
  EXPECT_TRUE(w.says(kWriting));
  EXPECT_FALSE(w.says("L'arrêter et le garder"));
}

TEST(QuitWhileRecording, QuitWithoutKeepingLeavesNoRawFile) {
  Windows w;
  recording(w);
  w.click("Quitter sans le garder…");
  w.click("Quitter sans le garder");
  EXPECT_EQ(w.rec.state, RecState::Idle);
  EXPECT_TRUE(w.rec.quit_after);
  EXPECT_FALSE(w.rec.close_asked);
  EXPECT_FALSE(any_raw_file(w.rec.stem));
}

TEST(QuitWhileRecording, ClosedWhileWritingOrTurnedToWritingShowsOnlyTheMessage) {
  // Closed while the file is written; then a recorder that turns to writing
  // while the choice is open.
  for (const bool turned : {false, true}) {
    Windows w;
    w.rec.state = turned ? RecState::Capturing : RecState::Finishing;
    w.rec.close_asked = true;
    w.frame();
    w.frame();
    if (turned) {
      EXPECT_TRUE(w.says("Un enregistrement est en cours. Que faire avant de quitter ?"));
      w.rec.state = RecState::Finishing;
      w.frame();
    }
    EXPECT_FALSE(w.rec.close_asked) << turned;
    EXPECT_TRUE(w.rec.quit_after) << turned;
    w.frame();
    EXPECT_TRUE(w.says(kWriting)) << turned;
    EXPECT_FALSE(w.says("Annuler")) << turned;
  }
}

}  // namespace
