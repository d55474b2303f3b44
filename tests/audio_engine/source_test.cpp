// The start-up source, the settings forms and the probe reading.
#include <gtest/gtest.h>

#include "audio/engine_probe.h"
#include "audio/source.h"
#include "support/temp_dir.h"

using namespace audio;
namespace fs = std::filesystem;

// Compares tables of inputs with expected results for three jobs: choosing the start-up source
// from an environment value and a saved setting, turning a source back into its texts, and reading
// a duration or a reason out of the probe's printed output. No device or decoder runs here. The
// probe test feeds fixed strings to read_probe, and only the first test touches the disk, with two
// small files in a temporary directory.
TEST(StartupSource, Table) {
  testing_support::TempDir dir;
  const auto demo = dir / "demo.mp3";
  const auto music = dir / "morceau.mp3";
  // Named strings, because the cases hold string_views: a temporary built inside the table would
  // leave them dangling. The file contains just "x" and is still accepted, so the choice rests on
  // existence, not on playable content.
  testing_support::write_file(demo, "x");
  testing_support::write_file(music, "x");
  // Not created; it serves both as the saved file that has gone and as the demo path of the rows
  // where the demo is missing.
  const auto absent = dir / "absent.mp3";
  using Opt = std::optional<std::string_view>;
  struct Case {
    Opt env;
    Opt setting;
    bool demo_exists;
    // Empty when no source results. The demo file is the fallback only if both values are unset; a
    // setting that is present but unusable gives nothing, even with the demo there.
    std::optional<Source> want;
  };
  const std::string file_setting = "file:" + music.string();
  const std::string absent_setting = "file:" + absent.string();
  const Case cases[] = {
      {"system", "demo", true, Source{PcSound{}}},
      {"/x/y.mp3", "demo", true, Source{File{"/x/y.mp3"}}},  // the environment wins, even for a missing file
      {"", "demo", true, Source{Demo{}}},                     // empty counts as unset
      {std::nullopt, std::nullopt, true, Source{File{demo}}},
      {std::nullopt, std::nullopt, false, std::nullopt},
      {std::nullopt, "demo", true, Source{Demo{}}},
      {std::nullopt, "system", true, Source{PcSound{}}},
      {std::nullopt, "input:Micro USB", true, Source{Input{"Micro USB"}}},
      {std::nullopt, "input:", true, Source{Input{""}}},
      {std::nullopt, file_setting, true, Source{File{music}}},
      {std::nullopt, absent_setting, true, std::nullopt},
      {std::nullopt, "file:", true, std::nullopt},
      {std::nullopt, "Demo", true, std::nullopt},
      {std::nullopt, "", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env.value_or("-")) + " / " + std::string(c.setting.value_or("-")));
    EXPECT_EQ(startup_source(c.env, c.setting, c.demo_exists ? demo : absent), c.want);
  }
}

TEST(Source, SettingFormsAndNames) {
  EXPECT_EQ(setting_text(Demo{}), "demo");
  EXPECT_EQ(setting_text(PcSound{}), "system");
  EXPECT_EQ(setting_text(Input{"Micro"}), "input:Micro");
  EXPECT_EQ(setting_text(File{"/m/a b.mp3"}), "file:/m/a b.mp3");
  // The byte 0xFF is not valid UTF-8 and becomes U+FFFD, so this text no longer leads back to the
  // file.
  EXPECT_EQ(setting_text(File{"/m/\xff.mp3"}), "file:/m/\xEF\xBF\xBD.mp3");
  EXPECT_EQ(file_display_name("/m/chanson.flac"), "chanson.flac");
  EXPECT_EQ(file_display_name("/"), "");
  EXPECT_NE(Source{Input{"a"}}, Source{Input{"A"}});
  EXPECT_EQ(reconnect_status(Input{"Micro"}), "Entrée débranchée (Micro) : en attente");
}

TEST(Probe, ReadsSoundDurationAndReasons) {
  auto ok = read_probe("Input #0, mp3, from 'x':\n  Duration: 00:00:40.05, start: 0.025057\n"
                       "  Stream #0:0: Audio: mp3, 44100 Hz, stereo\nAt least one output file must be specified\n");
  ASSERT_TRUE(ok.ok());
  // The start offset is not subtracted: 40.05 - 0.025 would miss the tolerance.
  EXPECT_NEAR(*ok, 40.05, 1e-4);
  auto no_duration = read_probe("  Stream #0:0: Audio: pcm_s16le\n");
  ASSERT_TRUE(no_duration.ok());
  // Sound without a stated duration is a success of length 0, not an error.
  EXPECT_EQ(*no_duration, 0.0);
  auto video = read_probe("Input #0, png_pipe, from 'file:/i.png':\n  Duration: N/A, bitrate: N/A\n"
                          "  Stream #0:0: Video: png, rgb24(pc), 16x16\nAt least one output file must be specified\n");
  ASSERT_FALSE(video.ok());
  EXPECT_EQ(video.error(), "aucun son");
  auto bad = read_probe("file:/t.mp3: Invalid data found when processing input\n\n");
  ASSERT_FALSE(bad.ok());
  // The path before ": " is dropped and the blank last line skipped.
  EXPECT_EQ(bad.error(), "Invalid data found when processing input");
  auto plain = read_probe("quelque chose   \n");
  EXPECT_EQ(plain.error(), "quelque chose");
  EXPECT_EQ(read_probe("").error(), "aucun son");
  EXPECT_EQ(read_probe("x: \n").error(), "aucun son");
}
