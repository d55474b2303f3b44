// The record bar's logic: labels, clicks, what each choice writes.
#include <gtest/gtest.h>

#include <cmath>

#include "project/config.h"
#include "record/panel.h"
#include "support/temp_dir.h"

namespace {

using record::RecState;

// Drives the logic behind the record bar without drawing anything: plain values or a Recorder go
// in, and texts, flags or saved settings are checked. A click or the key asks for a recording by
// raising rec.toggle, and acting on it is left to record::update, which is not called here.
// Lasting choices go to one settings file shared by the tests, so those that check whether a write
// took place remove it first.
TEST(RecordBar, RecordingTime) {
  struct Row {
    float elapsed;
    const char* want;
  };
  // Seconds are cut, not rounded, so 3599.9 stays 59:59. 3723 is 3600 + 2 x 60 + 3 and shows its
  // hour. NaN has no integer value, so it must be caught before any conversion.
  const Row rows[] = {{5.4f, "0:05"}, {3599.9f, "59:59"}, {3723.0f, "1:02:03"}, {-3.0f, "0:00"},
                      {std::nanf(""), "0:00"}, {754.0f, "12:34"}};
  for (const Row& r : rows) EXPECT_EQ(record::rec_duration(r.elapsed), r.want) << r.elapsed;
}

TEST(RecordBar, TheButtonFollowsTheStateAndIgnoresClicksWhileWriting) {
  record::Recorder rec;
  struct Row {
    RecState state;
    bool first_sound;
    record::Mark mark;
    const char* label;
    const char* tooltip;
    bool clickable;
  };
  const Row rows[] = {
      {RecState::Idle, true, record::Mark::RingRed, "Enregistrer",
       "Armer l'enregistrement : il démarre au premier son (E)", true},
      {RecState::Idle, false, record::Mark::RingRed, "Enregistrer", "Démarrer l'enregistrement (E)", true},
      {RecState::Armed, true, record::Mark::RingOrange, "Armé", "Démarre au premier son. Cliquer (ou E) pour annuler",
       true},
      {RecState::Capturing, true, record::Mark::SquareRed, "REC 1:02:03", "Arrêter l'enregistrement (E)", true},
      {RecState::Finishing, false, record::Mark::RingGrey, "Écriture…", "Démarrer l'enregistrement (E)", false},
  };
  rec.elapsed = 3723.0f;
  for (const Row& r : rows) {
    rec.state = r.state;
    rec.on_first_sound = r.first_sound;
    // Lowered before each click, so that a raised toggle comes from this row.
    rec.toggle = false;
    const record::ButtonLook look = record::record_button(rec);
    EXPECT_EQ(look.mark, r.mark);
    EXPECT_EQ(look.label, r.label);
    EXPECT_EQ(look.tooltip, r.tooltip);
    // The look and the effect must agree: a button that is lit but ignores the click, or the
    // reverse, fails here.
    EXPECT_EQ(look.highlight, r.clickable);
    record::click_record(rec);
    EXPECT_EQ(rec.toggle, r.clickable);
  }
}

TEST(RecordBar, StreamChoicesWriteOnlyWhatChanged) {
  const record::StreamChoice current{0, 30, 0.4f, 0.5f, 0.8f};
  EXPECT_FALSE(record::differs(current, current));
  record::StreamChoice square = current;
  square.format = 3;
  EXPECT_TRUE(record::differs(square, current));
  record::StreamChoice nan = current;
  // NaN is unequal to everything, itself included, so a choice holding one counts as changed even
  // against its own copy.
  nan.crop_y = std::nanf("");
  EXPECT_TRUE(record::differs(current, nan));
  EXPECT_TRUE(record::differs(nan, nan));

  // Format, rate and crop are written together, though the format alone differs from current. The
  // second argument comes back as c.spout.
  record::save_stream_choice(square, true);
  const project::Config c = project::Config::load();
  EXPECT_EQ(c.flux_format, std::optional<std::uint64_t>(3));
  EXPECT_EQ(c.flux_fps, std::optional<std::uint32_t>(30));
  EXPECT_EQ(c.flux_cadre, (std::optional<std::array<float, 3>>{{0.4f, 0.5f, 0.8f}}));
  EXPECT_TRUE(c.spout);
  // The picture size is an argument of the capture command, so it cannot change once that runs; an
  // armed recorder has not started it yet.
  EXPECT_TRUE(record::formats_locked(RecState::Capturing));
  EXPECT_FALSE(record::formats_locked(RecState::Armed));
  const record::StreamChoice centred = record::recentred(current);
  EXPECT_EQ(centred.crop_x, 0.5f);
  EXPECT_EQ(centred.crop_zoom, 1.0f);
}

TEST(RecordBar, OptionsAreAlwaysWrittenAsTrueOrFalse) {
  std::filesystem::remove(project::Config::path());
  record::Recorder rec;
  rec.record_mode = true;
  record::set_option(rec, record::Option::OnFirstSound, true);  // already on: nothing written
  EXPECT_FALSE(std::filesystem::exists(project::Config::path()));
  // One change writes all three options: the two left alone are stored with their current value,
  // true, instead of staying absent.
  record::set_option(rec, record::Option::KeepAnalysis, true);
  project::Config c = project::Config::load();
  EXPECT_EQ(c.enr_au_son, std::optional<bool>(true));
  EXPECT_EQ(c.enr_arret_silence, std::optional<bool>(true));
  EXPECT_EQ(c.enr_analyse, std::optional<bool>(true));
  EXPECT_TRUE(c.enr_mode);
  EXPECT_TRUE(record::comparison_offered(rec));
  record::open_comparison(rec);
  // An optional that holds an empty list means open with nothing chosen, which differs from no
  // value at all.
  EXPECT_EQ(rec.comparison, std::optional<std::vector<std::filesystem::path>>(std::vector<std::filesystem::path>{}));
  record::set_option(rec, record::Option::KeepAnalysis, false);
  EXPECT_FALSE(record::comparison_offered(rec));
}

TEST(RecordBar, TheQuitLockAndLeavingTheMode) {
  // A recorder at work or a running stream is enough to lock; the second argument is the stream.
  EXPECT_FALSE(record::quit_locked(RecState::Idle, false));
  EXPECT_TRUE(record::quit_locked(RecState::Armed, false));
  EXPECT_TRUE(record::quit_locked(RecState::Idle, true));
  EXPECT_EQ(record::quit_tooltip(RecState::Idle, true), "Pendant la diffusion vers OBS, le mode reste ouvert");
  EXPECT_EQ(record::quit_tooltip(RecState::Finishing, false), "Pendant l'enregistrement, le mode reste ouvert");
  EXPECT_EQ(record::quit_tooltip(RecState::Idle, false), "Quitter le mode enregistrement");
  record::Recorder rec;
  rec.record_mode = true;
  rec.stop_on_silence = false;
  record::quit_mode(rec);
  EXPECT_FALSE(rec.record_mode);
  const project::Config c = project::Config::load();
  EXPECT_FALSE(c.enr_mode);
  // Leaving the mode saves the options too. A stored false can be told from a setting that was
  // never written.
  EXPECT_EQ(c.enr_arret_silence, std::optional<bool>(false));
  EXPECT_EQ(c.enr_analyse, std::optional<bool>(false));
}

TEST(RecordBar, TheKeyEOpensTheModeOnceAndOnlyThenWrites) {
  std::filesystem::remove(project::Config::path());
  record::Recorder rec;
  record::toggle_from_key(rec);
  EXPECT_TRUE(rec.toggle);
  EXPECT_TRUE(rec.record_mode);
  EXPECT_TRUE(project::Config::load().enr_mode);
  // The mode is open by now, so the second press must ask for a recording without bringing the
  // file back.
  std::filesystem::remove(project::Config::path());
  rec.toggle = false;
  record::toggle_from_key(rec);
  EXPECT_TRUE(rec.toggle);
  EXPECT_FALSE(std::filesystem::exists(project::Config::path()));
}

TEST(RecordBar, TheFolderButtonMakesTheFolderEvenWithoutAFileManager) {
  testing_support::TempDir dir;
  record::Recorder rec;
  rec.tools.recordings = dir / "Recordings";
  record::open_recordings_folder(rec);
  // The folder alone is checked, so the test passes where nothing can open it.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Recordings"));
}

}  // namespace
