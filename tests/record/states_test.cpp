// The recorder's states through record::update, with the real ffmpeg for
// the capture (a tiny picture, the fast mpeg4 encoder) or a fake one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "record/finalise.h"
#include "record/writers.h"
#include "rig.h"
#include "support/eventually.h"
#include "support/log_capture.h"

namespace {

using rec_test::Rig;
using record::RecState;
using testing_support::eventually;
namespace fs = std::filesystem;

// Steps a Recorder through Idle, Armed, Capturing and Finishing, one record::update per
// Rig::frame, and checks its state, files and messages. A request goes in as rec.toggle and is
// consumed by the next frame. Tests reach Capturing through a toggle, which starts ffmpeg or a
// script in its place, or through Rig::capturing, which sets the state by hand with no process. A
// recording is then ended by abandon or close_discard, which delete its raw files, or by a stop
// and wait_idle, which steps on until the result is in.
std::tm march_5_2025() {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 are March 2025.
  t.tm_year = 125;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_min = 3;
  t.tm_sec = 7;
  return t;
}

void wait_idle(Rig& r) {
  // The result is picked up by update, so each try runs a frame; waiting without stepping would
  // never leave Finishing. A failed ASSERT returns from this helper alone, and the calling test
  // goes on.
  ASSERT_TRUE(eventually([&] {
    r.frame();
    return r.rec.state == RecState::Idle;
  }, std::chrono::seconds(120)));
}

TEST(RecorderNames, StemsFollowTheLocalStartTimeAndNeverReuseAFile) {
  testing_support::TempDir dir;
  EXPECT_EQ(record::stem_name(march_5_2025()), "2025-03-05 12-03-07");
  EXPECT_EQ(record::unique_stem(dir.path(), march_5_2025()), dir / "2025-03-05 12-03-07");
  EXPECT_EQ(record::stem_file(dir / "2025-03-05 12-03-07", "video.mp4"), dir / "2025-03-05 12-03-07.video.mp4");
  testing_support::write_file(dir / "2025-03-05 12-03-07.mp4", "x");
  EXPECT_EQ(record::unique_stem(dir.path(), march_5_2025()), dir / "2025-03-05 12-03-07 (2)");
  // A lone log is enough to take a name, so the next stem is (3) and no file of another recording
  // is written over.
  testing_support::write_file(dir / "2025-03-05 12-03-07 (2).ffmpeg.log", "x");
  EXPECT_EQ(record::unique_stem(dir.path(), march_5_2025()), dir / "2025-03-05 12-03-07 (3)");
}

TEST(RecorderNames, LocalDateAndTimeWithoutSeconds) {
  const auto [date, time] = record::local_date_time(march_5_2025());
  EXPECT_EQ(time, "12:03");
  EXPECT_FALSE(date.empty());
}

TEST(RecorderCommand, TheRateGivesTheFrameRateAndTheKeyframeGap) {
  const auto args = record::capture_args(1080, 1080, 60, *rec_test::mpeg4(), "/r/a.video.mp4");
  // Gives the argument after opt, or an empty string if opt is absent or last, so a missing option
  // fails its comparison.
  auto after = [&](const std::string& opt) {
    auto it = std::find(args.begin(), args.end(), opt);
    return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
  };
  EXPECT_EQ(after("-r"), "60");
  // Two seconds between keyframes: 2 x 60 = 120.
  EXPECT_EQ(after("-g"), "120");
  EXPECT_EQ(after("-s"), "1080x1080");
  // With the header first and a fragment per keyframe, the file can be read up to its last whole
  // fragment after a kill. A plain MP4 gets its index at the end, and a crash would lose the
  // video.
  EXPECT_EQ(after("-movflags"), "+frag_keyframe+empty_moov+default_base_moof");
  // The file: prefix keeps ffmpeg from reading a colon in the path as a protocol.
  EXPECT_EQ(args.back(), "file:/r/a.video.mp4");
}

TEST(RecorderStates, ArmDisarmAndStartAtOnceOrOnTheFirstSound) {
  Rig r;
  r.rec.toggle = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Armed);  // no sound: waits
  EXPECT_FALSE(r.rec.toggle);
  for (int i = 0; i < 5; ++i) r.frame();
  EXPECT_EQ(r.rec.state, RecState::Armed);
  r.rec.toggle = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Idle);

  // Sound flowing, but the live mode has not listened yet, then is silent.
  r.rec.toggle = true;
  r.in.live_sound = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Armed);
  r.live.levels.push_back({-20.0f, -20.0f, -20.0f});
  r.live.silent = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Armed);
  r.live.silent = false;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Capturing);
  // The starting frame did none of the capture's work.
  EXPECT_EQ(r.rec.frames_sent, 0u);
  EXPECT_TRUE(r.rec.journal.mesures.empty());
  EXPECT_EQ(r.rec.journal.reglages.size(), 1u);
  record::abandon(r.rec, &r.tap);

  // Start on the click: the same frame.
  r.rec.on_first_sound = false;
  r.in.live_sound = false;
  r.rec.toggle = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Capturing);
  record::abandon(r.rec, &r.tap);
  EXPECT_EQ(r.rec.state, RecState::Idle);
}

TEST(RecorderStates, EventsListedWhileArmedReachTheFirstFrameOfTheRecording) {
  Rig r;
  r.rec.on_first_sound = true;
  r.rec.toggle = true;
  r.frame();
  r.live.ignored = {{"drop", "écart minimum"}};
  r.frame();  // armed: the list stays
  EXPECT_EQ(r.live.ignored.size(), 1u);
  // Turning the option off while armed starts the recording at the next frame, still without
  // sound.
  r.rec.on_first_sound = false;
  r.frame();  // starts
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  // The starting frame left the list alone; this one moves it into the journal, stamped with the
  // current elapsed time.
  r.frame();
  ASSERT_EQ(r.rec.journal.non_suivies.size(), 1u);
  EXPECT_EQ(r.rec.journal.non_suivies[0].t, r.rec.elapsed);
  record::abandon(r.rec, &r.tap);
  // Idle: the list is emptied every frame.
  r.live.ignored = {{"drop", "écart minimum"}};
  r.frame();
  EXPECT_TRUE(r.live.ignored.empty());
}

TEST(RecorderStates, AbandonDeletesTheRawFilesAndItsLeftover) {
  Rig r;
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  const fs::path stem = r.rec.stem;
  // Abandoning must take its own stem off this list and leave the other one to be offered.
  r.rec.leftovers = {stem, r.dir / "other"};
  for (int i = 0; i < 5; ++i) r.frame(0.05f);
  record::abandon(r.rec, &r.tap);
  EXPECT_EQ(r.rec.state, RecState::Idle);
  for (const auto& p : record::raw_files(stem)) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(r.rec.leftovers, std::vector<fs::path>{r.dir / "other"});
  EXPECT_FALSE(r.tap.capture.has_value());
}

TEST(RecorderStates, NoEncoderOrNoFfmpegIsAnErrorBackToIdle) {
  Rig r;
  r.rec.on_first_sound = false;
  r.rec.tools.encoder = [] { return static_cast<const record::Encoder*>(nullptr); };
  r.rec.toggle = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Idle);
  EXPECT_EQ(r.rec.outcome.error, "aucun encodeur vidéo ne marche sur cet ordinateur (ffmpeg introuvable ?)");

  r.rec.tools.encoder = [] { return rec_test::mpeg4(); };
  // The missing program is noticed before any file is made, which is why the folder is still empty
  // at the end.
  r.rec.tools.ffmpeg = r.dir / "nowhere" / "ffmpeg";
  r.rec.toggle = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Idle);
  EXPECT_EQ(r.rec.outcome.error, "ffmpeg introuvable");
  // Nothing was written.
  EXPECT_TRUE(fs::is_empty(r.dir.path()));
}

TEST(RecorderStates, StopOnSilenceOnlyOnceSoundWasHeard) {
  Rig r;
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  r.live.silent = true;
  // Well past the limit, but heard is still false: a recording started before the music must not
  // stop on the quiet that precedes it.
  r.live.silence_time = 9.0f;
  r.frame();
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Capturing);  // nothing heard yet
  r.live.silent = false;
  r.live.silence_time = 0.0f;
  r.in.live_sound = true;
  r.frame();
  EXPECT_TRUE(r.rec.heard);
  r.live.silent = true;
  // Exactly 5 s is not enough, the limit has to be passed: 5.1 s stops.
  r.live.silence_time = 5.0f;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Capturing);
  r.live.silence_time = 5.1f;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Finishing);
  wait_idle(r);
}

TEST(RecorderStates, FfmpegEndingOnItsOwnStopsWithAWarning) {
  Rig r;
  const fs::path ff = r.dir / "fake-ffmpeg";
  // Ends at once with code 0 and writes no video, so success as an exit code must not hide the
  // early end.
  testing_support::write_file(ff, "#!/bin/sh\nexit 0\n");
  ::chmod(ff.c_str(), 0755);
  r.rec.tools.ffmpeg = ff;
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  ASSERT_TRUE(eventually([&] {
    r.frame();
    return r.rec.state != RecState::Capturing;
  }));
  EXPECT_EQ(r.rec.warning,
            std::optional<std::string>(
                "l'encodeur vidéo s'est arrêté pendant l'enregistrement : la vidéo est gardée jusqu'à ce moment"));
  wait_idle(r);
  // Its raw video never came: the finalisation fails and keeps what there is.
  EXPECT_EQ(r.rec.outcome.error, "l'encodage de la vidéo a échoué");
}

TEST(RecorderStates, AToggleWhileFinishingIsDroppedAndTheNextClearsTheOutcome) {
  Rig r;
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  r.in.live_sound = true;
  for (int i = 0; i < 10; ++i) {
    // 800 frames at 48000 Hz last 1/60 s, the default step of frame, so sound and pictures advance
    // together.
    r.feed_silence_frames(800);
    r.frame();
  }
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Finishing);
  // If this request were kept instead of dropped, a new recording would begin as soon as this one
  // is finished.
  r.rec.toggle = true;
  r.frame();
  EXPECT_FALSE(r.rec.toggle);
  wait_idle(r);
  EXPECT_EQ(r.rec.outcome.kind, record::Outcome::Kind::File) << r.rec.outcome.error;
  EXPECT_TRUE(fs::exists(r.rec.outcome.file));
  r.rec.warning = "old";
  r.rec.on_first_sound = true;
  r.rec.toggle = true;
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Armed);
  EXPECT_TRUE(r.rec.outcome.is_none());
  EXPECT_FALSE(r.rec.warning);
}

TEST(RecorderStates, SkippedPicturesWarnFromHalfASecond) {
  struct Row {
    std::uint64_t skipped;
    bool warns;
  };
  // At 30 pictures a second, 30 skipped make 1 s, and 14 make 0.47 s, just under the half second.
  for (const Row row : {Row{30, true}, Row{14, false}}) {
    Rig r;
    r.capturing();
    r.rec.frames_skipped = row.skipped;
    record::stop(r.rec, &r.tap);
    EXPECT_EQ(r.rec.state, RecState::Finishing);
    if (row.warns)
      EXPECT_EQ(r.rec.warning, std::optional<std::string>("1 s d'images sautées : l'encodage ne suivait pas (baisser "
                                                          "la résolution ou les images par seconde)"));
    else
      EXPECT_FALSE(r.rec.warning);
    wait_idle(r);
  }
}

TEST(RecorderStates, TheLastSamplesAtTheStopAreConvertedAndCounted) {
  Rig r;
  r.capturing(48000);
  {
    // feed_silence_frames takes this same mutex, so the block must end before it is called.
    std::lock_guard l(r.tap.mutex);
    r.tap.rate = 24000;
  }
  r.feed_silence_frames(2400);
  // No frame has run since the feed, so stop itself must fetch, convert and count what the tap
  // still holds.
  record::stop(r.rec, &r.tap);
  // 2400 frames at 24 kHz are 4799 frames at 48 kHz: counted before the length is taken.
  EXPECT_EQ(r.rec.sound_frames, 4799u);
  // 2400 samples have 2399 gaps between them: two outputs per gap and one for the last sample make
  // 4799 frames, of two floats each.
  EXPECT_EQ(r.received().size(), 2u * 4799u);
  wait_idle(r);
}

TEST(RecorderStates, ATapWithoutARateRecordsAt48000) {
  Rig r;
  {
    std::lock_guard l(r.tap.mutex);
    r.tap.rate = 0;
  }
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  EXPECT_EQ(r.rec.rate, 48000u);
  record::abandon(r.rec, &r.tap);
}

}  // namespace

namespace {

TEST(RecorderCloseDialog, KeepStopsDiscardAbandonsBothQuitAfter) {
  {
    Rig r;
    r.rec.on_first_sound = false;
    r.rec.toggle = true;
    r.frame();
    ASSERT_EQ(r.rec.state, RecState::Capturing);
    r.rec.close_asked = true;
    // Keeping raises the toggle and the stop comes with the next frame, whereas close_discard
    // below acts at once and so needs the tap.
    record::close_keep(r.rec);
    EXPECT_TRUE(r.rec.toggle);
    EXPECT_FALSE(r.rec.close_asked);
    EXPECT_TRUE(r.rec.quit_after);
    r.frame();
    EXPECT_EQ(r.rec.state, RecState::Finishing);
    wait_idle(r);
  }
  {
    Rig r;
    r.rec.on_first_sound = false;
    r.rec.toggle = true;
    r.frame();
    const fs::path stem = r.rec.stem;
    r.rec.close_asked = true;
    record::close_discard(r.rec, &r.tap);
    EXPECT_EQ(r.rec.state, RecState::Idle);
    EXPECT_TRUE(r.rec.quit_after);
    EXPECT_FALSE(fs::exists(record::stem_file(stem, "video.mp4")));
  }
  record::Recorder rec;
  rec.close_asked = true;
  record::close_cancel(rec);
  EXPECT_FALSE(rec.close_asked);
  EXPECT_FALSE(rec.quit_after);
}

}  // namespace

namespace {

// A capture that runs with sound and pictures for `seconds`.
void run_for(Rig& r, double seconds, float dt = 0.05f) {
  r.in.live_sound = true;
  // The division is cut to a whole number and 0.05f lies a hair above 0.05, so 1.0 s makes 19
  // steps, 0.95 s of sound.
  const auto frames = static_cast<int>(seconds / dt);
  // Ends early when the capture does, so that a recorder already finishing is fed nothing more.
  for (int i = 0; i < frames && r.rec.state == RecState::Capturing; ++i) {
    r.feed_silence_frames(static_cast<std::size_t>(48000 * dt));
    r.in.frame = r.picture(static_cast<std::uint8_t>(i * 9));
    r.frame(dt);
  }
}

TEST(RecorderBadInputs, FfmpegKilledMidWayKeepsTheVideoSoFarWithAWarning) {
  Rig r;
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  const fs::path raw = record::stem_file(r.rec.stem, "video.mp4");
  run_for(r, 3.0);
  // Some video must be on disk before the kill, or there would be nothing to keep and the
  // recording would end in an error.
  ASSERT_TRUE(eventually([&] {
    std::error_code ec;
    return fs::file_size(raw, ec) > 1000 && !ec;
  }));
  r.rec.child->kill();
  r.frame();
  EXPECT_EQ(r.rec.state, RecState::Finishing);
  EXPECT_TRUE(r.rec.warning);
  // Kept to check that the finalisation neither clears nor replaces it.
  const std::string warning = *r.rec.warning;
  wait_idle(r);
  ASSERT_EQ(r.rec.outcome.kind, record::Outcome::Kind::File) << r.rec.outcome.error;
  EXPECT_EQ(r.rec.warning, std::optional<std::string>(warning));
  EXPECT_TRUE(fs::exists(r.rec.outcome.file));
}

TEST(RecorderBadInputs, ASlowEncoderHoldsAtMostFourPicturesAndCountsTheSkips) {
  Rig r;
  const fs::path ff = r.dir / "slow-ffmpeg";
  // exec puts sleep in the shell's place, so killing the child ends the sleep itself.
  testing_support::write_file(ff, "#!/bin/sh\nexec sleep 600\n");  // never reads its input
  ::chmod(ff.c_str(), 0755);
  r.rec.tools.ffmpeg = ff;
  r.rec.tools.capture_grace = std::chrono::milliseconds(500);
  // 256 x 256 x 4 is 262144 bytes against the usual 64 KiB of a Linux pipe: the writer blocks on
  // its first picture and the queue behind it fills.
  r.in.width = 256;
  r.in.height = 256;  // a picture larger than the pipe holds
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  for (int i = 0; i < 30; ++i) {
    run_for(r, 0.1);
    // The writer thread shares this queue, so its size is read under its lock.
    std::lock_guard l(r.rec.frames->mutex);
    ASSERT_LE(r.rec.frames->entries.size(), 4u);
  }
  EXPECT_GT(r.rec.frames_skipped, 0u);
  r.rec.toggle = true;
  r.frame();
  wait_idle(r);  // the stuck ffmpeg is killed at its limit; nothing hangs
  EXPECT_EQ(r.rec.outcome.error, "l'encodage de la vidéo a échoué");
}

// An encoder far behind the stop but still taking its pictures (a busy
// machine) is waited for: the recording keeps its whole length. A limit
// counted from the stop killed it and kept a fraction, or nothing.
TEST(RecorderBadInputs, ASlowEncoderStillMovingIsWaitedForAndTheVideoKeepsItsLength) {
  Rig r;
  const fs::path ff = r.dir / "slow-ffmpeg";
  // The real encoder behind a slow pipe: half a picture of input every
  // 0.1 s, so the second recorded takes it about six, three times the grace.
  // Pictures larger than the pipe holds, as every real one is: the writer's
  // last write returns only once ffmpeg has nearly all of it.
  r.in.width = 256;
  r.in.height = 256;
  // dd gathers 131072 bytes, half of a 262144-byte picture, however small the reads. An empty
  // piece means the input was closed: the loop ends, and the real ffmpeg sees the end of its input
  // and completes the file. Its arguments are handed on unchanged.
  testing_support::write_file(ff, "#!/bin/sh\n"
                                  "while :; do\n"
                                  "  dd bs=131072 count=1 iflag=fullblock 2>/dev/null > \"$0.piece\"\n"
                                  "  [ -s \"$0.piece\" ] || break\n"
                                  "  cat \"$0.piece\"; sleep 0.1\n"
                                  "done | \"" + record::ffmpeg_or_default({}).string() + "\" \"$@\"\n");
  ::chmod(ff.c_str(), 0755);
  r.rec.tools.ffmpeg = ff;
  r.rec.tools.capture_grace = std::chrono::seconds(2);
  r.rec.on_first_sound = false;
  r.rec.toggle = true;
  r.frame();
  ASSERT_EQ(r.rec.state, RecState::Capturing);
  run_for(r, 1.0);
  r.rec.toggle = true;
  r.frame();
  wait_idle(r);
  ASSERT_EQ(r.rec.outcome.kind, record::Outcome::Kind::File) << r.rec.outcome.error;
  // Said at most: the pictures it could not take as they came were repeated.
  EXPECT_NE(r.rec.warning.value_or("images sautées").find("images sautées"), std::string::npos) << *r.rec.warning;
  const std::optional<double> length = record::media_duration(r.rec.outcome.file);
  ASSERT_TRUE(length);
  // The margin leaves room for the 0.95 s that run_for feeds.
  EXPECT_NEAR(*length, 1.0, 0.1);
}

TEST(RecorderBadInputs, TheDeviceRateChangingMidWayIsConvertedFromThen) {
  Rig r;
  r.capturing(48000);
  r.in.live_sound = true;
  r.feed_silence_frames(48000);
  r.frame();
  EXPECT_EQ(r.rec.sound_frames, 48000u);
  {
    std::lock_guard l(r.tap.mutex);
    r.tap.rate = 44100;
  }
  r.feed_silence_frames(44100);
  r.frame();
  // One second at each rate makes 48000 + 48000; the conversion may be a frame or so short at its
  // ends, hence the margin.
  EXPECT_NEAR(static_cast<double>(r.rec.sound_frames), 96000.0, 2.0);
  // Two frames of 1/60 s were run, yet 2 s are counted: elapsed follows the sound received, 96000
  // / 48000, not the frame time.
  EXPECT_NEAR(r.rec.elapsed, 2.0f, 1e-4f);
  // The recording keeps the rate it started with, as its sound header has a single rate field.
  EXPECT_EQ(r.rec.rate, 48000u);
}

}  // namespace
