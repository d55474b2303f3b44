// The encoder probe against fake ffmpeg programs: the first row that works
// wins and the rest never run; a row that hangs is killed at its limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "record/encoder.h"
#include "support/temp_dir.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A fake ffmpeg: logs the encoder it was asked for (the argument after
// "-c:v"), then runs `body` for it.
std::filesystem::path fake_ffmpeg(const TempDir& dir, const std::string& body) {
  const auto path = dir / "ffmpeg";
  // The loop remembers the previous argument, so the one after "-c:v" ends up in enc. The name is
  // logged before the body runs, so a row that fails or hangs is in the log too.
  write_file(path, "#!/bin/sh\nenc=''\nprev=''\nfor a in \"$@\"; do [ \"$prev\" = '-c:v' ] && enc=\"$a\"; prev=\"$a\"; done\n"
                   "echo \"$enc\" >> '" + (dir / "calls").string() + "'\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// One name per line, in the order the programs were started.
std::vector<std::string> calls(const TempDir& dir) {
  std::istringstream in(read_file(dir / "calls"));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The order decides which encoder is used, as the probe stops at the first row that works. The two
// rows without the h264_ prefix come last, as a fallback.
TEST(EncoderProbe, TheTableIsTriedInOrderWithTheLinuxRows) {
  std::vector<std::string> names;
  for (const auto& e : record::encoders()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"h264_nvenc", "h264_qsv", "h264_vaapi", "h264_v4l2m2m", "libx264",
                                              "mpeg4"}));
  EXPECT_EQ(record::encoders()[4].args,
            (std::vector<std::string>{"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"}));
}

TEST(EncoderProbe, TheFirstRowThatWorksWinsAndLaterRowsNeverRun) {
  TempDir dir;
  // The first two rows fail and everything after them would succeed, so the log shows where the
  // probe stopped, not just what it chose.
  const auto ff = fake_ffmpeg(dir, "case \"$enc\" in h264_nvenc|h264_qsv) exit 1;; esac\nexit 0");
  const record::Encoder* e = record::probe_with(ff, record::encoders(), std::chrono::seconds(30));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "h264_vaapi");
  EXPECT_EQ(calls(dir), (std::vector<std::string>{"h264_nvenc", "h264_qsv", "h264_vaapi"}));
}

TEST(EncoderProbe, AHangingRowIsKilledAtItsLimitAndTheNextTried) {
  TempDir dir;
  // exec puts sleep in place of the shell, so the process that gets killed is the one hanging.
  // Without it the shell could die and leave sleep running.
  const auto ff = fake_ffmpeg(dir, "case \"$enc\" in h264_nvenc) exec sleep 1000;; esac\nexit 0");
  // The limit holds per row: h264_nvenc uses up its 300 ms and h264_qsv still gets its own turn.
  const record::Encoder* e = record::probe_with(ff, record::encoders(), std::chrono::milliseconds(300));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "h264_qsv");
}

TEST(EncoderProbe, ABrokenOrMissingFfmpegGivesNone) {
  TempDir dir;
  const auto ff = fake_ffmpeg(dir, "exit 1");
  EXPECT_EQ(record::probe_with(ff, record::encoders(), std::chrono::seconds(30)), nullptr);
  // Six calls for six rows: a failure does not end the search early, and no row is tried twice.
  EXPECT_EQ(calls(dir).size(), 6u);
  // A program that cannot be started gives the same null result as one that fails for each row, so
  // callers have one case to handle.
  EXPECT_EQ(record::probe_with(dir / "nowhere" / "ffmpeg", record::encoders(), std::chrono::seconds(30)), nullptr);
}

TEST(EncoderProbe, TheRealFfmpegHereFindsASoftwareEncoder) {
  const record::Encoder* e = record::probe_encoder();
  ASSERT_NE(e, nullptr);
  // Which row wins depends on the machine, so a hardware one is accepted as well. rfind with
  // position 0 tests for a prefix.
  EXPECT_TRUE(e->name == "libx264" || e->name == "mpeg4" || e->name.rfind("h264_", 0) == 0) << e->name;
}

}  // namespace
