// Finishing a recording from raw files made by the capture command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "raw.h"
#include "record/summary.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

bool all_raw_present(const fs::path& stem) {
  for (const auto& p : record::raw_files(stem))
    if (!fs::exists(p)) return false;
  return true;
}

// Adds the two raw files that make_raw_video and make_wav do not write, so that all_raw_present
// can hold.
void put_other_raw(const fs::path& stem) {
  testing_support::write_file(record::stem_file(stem, "json.part"), "{}");
  testing_support::write_file(record::stem_file(stem, "ffmpeg.log"), "");
}

TEST(Finalise, AKilledCaptureWithSoundBecomesTheFinalVideoAndTheRawFilesGo) {
  TempDir dir;
  const fs::path stem = dir / "2025-03-05 12-03-07";
  ASSERT_TRUE(rec_test::make_raw_video(stem, 150, true));
  rec_test::make_wav(stem, 3.0);
  put_other_raw(stem);
  const record::Finish f = record::finalise(stem, {}, {}, false);
  ASSERT_EQ(f.outcome.kind, record::Outcome::Kind::File) << f.outcome.error;
  EXPECT_EQ(f.outcome.file, record::stem_file(stem, "mp4"));
  // A warning is for a video that was made but lost something; here the sound is whole.
  EXPECT_FALSE(f.warning);
  // The raw files may go now because the final video exists. The failure tests below check the
  // opposite case.
  for (const auto& p : record::raw_files(stem)) EXPECT_FALSE(fs::exists(p)) << p;
  const std::string streams = rec_test::probe_streams(f.outcome.file);
  EXPECT_NE(streams.find("video"), std::string::npos) << streams;
  // Codec, type, rate and channel count as the probe prints them: the raw sound has become 48 kHz
  // stereo AAC.
  EXPECT_NE(streams.find("aac,audio,48000,2"), std::string::npos) << streams;
  const auto d = record::media_duration(f.outcome.file);
  ASSERT_TRUE(d);
  EXPECT_GT(*d, 1.5);
}

TEST(Finalise, AHeaderOnlyOrMissingSoundKeepsTheVideoAloneWithAWarning) {
  // Two ways to have no sound: a WAV of zero seconds and no WAV at all. Both must end as a file
  // with a warning, not as an error.
  for (const bool header_only : {true, false}) {
    TempDir dir;
    const fs::path stem = dir / "s";
    ASSERT_TRUE(rec_test::make_raw_video(stem, 40));
    if (header_only) rec_test::make_wav(stem, 0.0);
    const record::Finish f = record::finalise(stem, {}, {}, false);
    ASSERT_EQ(f.outcome.kind, record::Outcome::Kind::File) << f.outcome.error;
    EXPECT_EQ(f.warning, std::optional<std::string>("le son de cette capture est perdu : la vidéo est gardée seule"));
    const std::string streams = rec_test::probe_streams(f.outcome.file);
    EXPECT_EQ(streams.find("audio"), std::string::npos) << streams;
    // The empty WAV is deleted with the other raw files, although nothing of it went into the
    // video.
    EXPECT_FALSE(fs::exists(record::stem_file(stem, "wav")));
  }
}

TEST(Finalise, KeepingTheAnalysisGivesThePictureAndAReportWithTheVideosLength) {
  TempDir dir;
  const fs::path stem = dir / "s";
  ASSERT_TRUE(rec_test::make_raw_video(stem, 60));
  rec_test::make_wav(stem, 2.0);
  record::Journal j;
  j.debut = "05/03/2025 12:03";
  j.duree = 99.0f;  // the recorder's clock; the video's length wins
  j.changements = {{0.5f, "drop", "A"}};
  std::vector<audio::LevelFrame> levels(100, audio::LevelFrame{0.0f, 0.1f, 0.1f, 0.1f});
  const record::Finish f = record::finalise(stem, levels, j, true);
  ASSERT_EQ(f.outcome.kind, record::Outcome::Kind::File) << f.outcome.error;
  // With the analysis kept, the outcome names the picture. The video lies beside it under the same
  // stem.
  EXPECT_EQ(f.outcome.file, record::stem_file(stem, "png"));
  auto report = record::read_journal(testing_support::read_file(record::stem_file(stem, "json")));
  ASSERT_TRUE(report.ok());
  // 60 pictures last 2 s at 30 a second, so the 99 set above has been replaced by the measured
  // length.
  EXPECT_NEAR(report->duree, 2.0f, 0.1f);
  EXPECT_EQ(report->changements, j.changements);
  auto png = gfx::read_image(f.outcome.file);
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png->width, 2400u);
  EXPECT_EQ(png->height, 820u);
  EXPECT_FALSE(fs::exists(record::stem_file(stem, "tmp")));
  // Only the final files remain.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"s.json", "s.mp4", "s.png"}));
}

TEST(Finalise, AFailingMuxKeepsTheFourRawFilesAndLeavesNoPartialVideo) {
  TempDir dir;
  const fs::path stem = dir / "s";
  ASSERT_TRUE(rec_test::make_raw_video(stem, 40));
  rec_test::make_wav(stem, 1.0);
  put_other_raw(stem);
  // Reads durations like ffmpeg, but its mux writes half a file and fails.
  const fs::path fake = dir / "fake-ffmpeg";
  // The script hands its arguments to the real ffmpeg unless " copy " is among them, so reading
  // durations works and the mux alone fails. The output is the last argument, and "${last#file:}"
  // takes a leading "file:" off it to get a plain path.
  testing_support::write_file(fake, "#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\n"
                                    "case \" $* \" in *' copy '*) echo partial > \"${last#file:}\"; exit 1;; esac\n"
                                    "exec '" + media::ffmpeg_path().string() + "' \"$@\"\n");
  ::chmod(fake.c_str(), 0755);
  const record::Finish f = record::finalise(stem, {}, {}, false, fake);
  EXPECT_EQ(f.outcome.error,
            "l'assemblage du son et de l'image a échoué (les fichiers bruts sont gardés dans le dossier des "
            "enregistrements)");
  EXPECT_TRUE(all_raw_present(stem));
  // The script did write a partial output before failing; it must not be left under the final
  // name, where it would pass for a finished video.
  EXPECT_FALSE(fs::exists(record::stem_file(stem, "mp4")));
  // ffmpeg missing altogether: the raw video's duration cannot be read.
  const record::Finish g = record::finalise(stem, {}, {}, false, dir / "nowhere");
  // The failure comes earlier than in the first call, at reading the duration, hence the other
  // message. The raw files survive this one as well.
  EXPECT_EQ(g.outcome.error, "l'encodage de la vidéo a échoué");
  EXPECT_TRUE(all_raw_present(stem));
}

TEST(Finalise, AnUnreadableRawVideoIsAnErrorAndNothingIsDeleted) {
  TempDir dir;
  const fs::path stem = dir / "s";
  testing_support::write_file(record::stem_file(stem, "video.mp4"), "pas une vidéo");
  rec_test::make_wav(stem, 1.0);
  put_other_raw(stem);
  // Asking for the analysis changes nothing here: the length of the video is read first, and
  // without it no file is made.
  const record::Finish f = record::finalise(stem, {}, {}, true);
  EXPECT_EQ(f.outcome.error, "l'encodage de la vidéo a échoué");
  EXPECT_TRUE(all_raw_present(stem));
  EXPECT_FALSE(fs::exists(record::stem_file(stem, "mp4")));
}

TEST(Finalise, AFolderWithQuotesColonsCommasAndBackslashesStillGetsItsCaptions) {
  TempDir dir;
  // Quotes, colons, commas and backslashes have a meaning in ffmpeg filter arguments, so a path
  // put there without escaping would break the captions. The doubled backslash is one character in
  // the name.
  const fs::path folder = dir / "l'été: a, b\\c";
  fs::create_directories(folder);
  const fs::path stem = folder / "s";
  ASSERT_TRUE(rec_test::make_raw_video(stem, 40));
  record::Journal j;
  j.debut = "titre";
  const record::Finish f = record::finalise(stem, {}, j, true);
  ASSERT_EQ(f.outcome.kind, record::Outcome::Kind::File) << f.outcome.error;
  auto png = gfx::read_image(f.outcome.file);
  ASSERT_TRUE(png.ok());
  // The captions were printed: the picture differs from the bare canvas.
  record::Journal drawn = j;
  // The report takes its length from the video, so the bare picture is drawn with that same
  // length. Otherwise the two could differ for that reason and the check would prove nothing about
  // captions.
  drawn.duree = static_cast<float>(*record::media_duration(record::stem_file(stem, "mp4")));
  const record::Picture bare = record::draw_summary(drawn, {});
  EXPECT_NE(png->rgba, bare.pixels.rgba);
}

}  // namespace

namespace {

// A small tmpfs of the test's own, unmounted at the end; skipped where
// mounting is refused.
struct SmallDisk {
  std::filesystem::path dir;
  bool mounted = false;
  // mounted becomes true only if mount ran and returned 0. A refusal is not an error here: the
  // test reads the flag and skips.
  SmallDisk(const std::filesystem::path& at, std::uintmax_t bytes) : dir(at) {
    std::filesystem::create_directories(dir);
    auto out = platform::run({"mount", "-t", "tmpfs", "-o", "size=" + std::to_string(bytes), "tmpfs", dir.string()},
                             std::chrono::seconds(30));
    mounted = out && out->exit_code == 0;
  }
  // Declare it after the TempDir that holds it: locals are destroyed in reverse order, so the disk
  // is unmounted before its folder is removed.
  ~SmallDisk() {
    if (mounted) (void)platform::run({"umount", dir.string()}, std::chrono::seconds(30));
  }
};

TEST(Finalise, AFullDiskIsAnErrorWithTheRawFilesKeptAndNoPartialVideo) {
  TempDir dir;
  // Made outside the small disk, because its size is worked out from theirs.
  const fs::path made = dir / "made" / "s";
  fs::create_directories(made.parent_path());
  ASSERT_TRUE(rec_test::make_raw_video(made, 90));
  rec_test::make_wav(made, 2.0);
  put_other_raw(made);
  std::uintmax_t total = 0;
  for (const auto& p : record::raw_files(made)) total += fs::file_size(p);
  // Room for the raw files and hardly more. With 4096-byte pages, video and sound each round up to
  // whole pages, the two-byte json.part takes one and the empty log none, which three spare pages
  // cover. A total of 10000 bytes gives (2 + 3) * 4096 = 20480. What is left is too small for the
  // assembled video.
  SmallDisk disk(dir / "disk", (total / 4096 + 3) * 4096);
  if (!disk.mounted) GTEST_SKIP() << "no tmpfs here";
  const fs::path stem = disk.dir / "s";
  for (const auto& p : record::raw_files(made)) fs::copy_file(p, disk.dir / p.filename());
  const record::Finish f = record::finalise(stem, {}, {}, true);
  EXPECT_EQ(f.outcome.error,
            "l'assemblage du son et de l'image a échoué (les fichiers bruts sont gardés dans le dossier des "
            "enregistrements)");
  // Space must not be won by deleting raw files before the final video is complete.
  EXPECT_TRUE(all_raw_present(stem));
  EXPECT_FALSE(fs::exists(record::stem_file(stem, "mp4")));
}

}  // namespace

TEST(FinaliseLevels, OverallLevelsAreScaledByTheLargestBandsKept) {
  using L = audio::LevelFrame;
  const float nan = std::nanf("");
  struct Row {
    std::vector<L> in, out;
  };
  // Totals are divided by the largest one: 0.5 and 0.25 become 1 and 0.5, while a band of 2 stays
  // 2. In the first row the largest is 0, and the totals stay 0 instead of being divided by it.
  const Row rows[] = {
      {{{0.0f, 0.2f, 0.3f, 0.4f}, {0.0f, 0.0f, 0.0f, 0.0f}}, {{0.0f, 0.2f, 0.3f, 0.4f}, {0.0f, 0.0f, 0.0f, 0.0f}}},
      {{{0.5f, 1.0f, 1.0f, 1.0f}, {0.25f, 2.0f, 0.0f, 0.0f}}, {{1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 2.0f, 0.0f, 0.0f}}},
      // A level that is not a number is passed over (it stays one); the others are scaled.
      {{{nan, 0.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f, 0.0f}}, {{nan, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}}},
      {{}, {}},
  };
  for (const Row& r : rows) {
    // Copied because the levels are changed in place and the rows are const.
    std::vector<L> levels = r.in;
    record::normalise_levels(levels);
    ASSERT_EQ(levels.size(), r.out.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      // NaN is not equal to itself, so an ordinary comparison would fail on the right result.
      if (std::isnan(r.out[i].total))
        EXPECT_TRUE(std::isnan(levels[i].total));
      else
        EXPECT_FLOAT_EQ(levels[i].total, r.out[i].total) << i;
      EXPECT_EQ(levels[i].low, r.out[i].low);
      EXPECT_EQ(levels[i].high, r.out[i].high);
    }
  }
}
