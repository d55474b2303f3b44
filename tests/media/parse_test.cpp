// The media layer's readings and commands as tables: durations, ffmpeg's log
// lines, the argument vector of each source kind, the locator's order, the
// capture devices of a fake sysfs, window titles and the crop rectangle.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "media/capture_lists.h"
#include "media/decoder.h"
#include "media/duration.h"
#include "media/ffmpeg_path.h"
#include "media/source_key.h"
#include "media/stream.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_file;

// Each case goes through parse_source_key and back through source_key. The canonical texts must
// return unchanged, which covers a title that starts with a space and holds a colon, a name with
// an accent, and a proc key with nothing after its colon.
TEST(SourceKey, CanonicalFormAfterAParse) {
  for (const char* canonical : {"screen:Écran 2|1920|0|1280|1024", "video:C:\\v.mp4", "window:a: b", "proc:"})
    EXPECT_EQ(media::source_key(media::parse_source_key(canonical)), canonical);
  // The four numbers are read as integers and written afresh, so plus signs and leading zeros
  // vanish: +0640 becomes 640, -05 becomes -5 and 007 becomes 7.
  EXPECT_EQ(media::source_key(media::parse_source_key("screen:Écran 2|+0640|-05|007|1")), "screen:Écran 2|640|-5|7|1");
  // A text without a known prefix is a plain path whose backslashes become slashes. The video key
  // above keeps its own backslashes, so the two kinds must not share that conversion.
  EXPECT_EQ(media::source_key(media::parse_source_key("D:\\m\\robot.glb")), "D:/m/robot.glb");
}

// The reading is hours * 3600 + minutes * 60 + seconds, taken from the text between "Duration:"
// and the next comma or the end. For 00:03:25.47 that is 3 * 60 + 25.47 = 205.47, and the spaced "
// 1 : 2 : 3.5 " gives 3600 + 120 + 3.5 = 3723.5. Anything but three finite pieces gives no value
// rather than zero.
TEST(Duration, FromFfmpegLog) {
  struct Row {
    const char* text;
    std::optional<float> want;
  };
  const Row rows[] = {
      {"  Duration: 00:03:25.47, start: 0.000000, bitrate: 320 kb/s", 205.47f},
      {"  Duration: 01:00:00.00, start: 0.0", 3600.0f},
      {"  Duration: N/A, bitrate: N/A", std::nullopt},
      {"Stream #0:0: Audio: mp3", std::nullopt},
      {"", std::nullopt},
      {"Duration: 00:00:02.00", 2.0f},
      // The first one counts, up to the next "Duration:".
      {"Duration: 00:00:01.50, x\nDuration: 00:00:09.00,", 1.5f},
      {"Duration: 00:01, start", std::nullopt},      // two pieces
      {"Duration: 1e39:00:00,", std::nullopt},       // not finite in f32
      {"Duration: inf:00:00,", std::nullopt},
      {"Duration:  1 : 2 : 3.5 ,", 3723.5f},
  };
  // The floats are compared exactly, so a change in the order or precision of the arithmetic can
  // fail a row even when the result is very close.
  for (const Row& r : rows) EXPECT_EQ(media::parse_duration(r.text), r.want) << r.text;
}

// The lines of a 320 × 240, 25 fps clip as ffmpeg 5.1 prints them.
const char* const kClipLog[] = {
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:/tmp/bars.mp4':",
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 14 kb/s",
    "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 320x240 [SAR 1:1 DAR 4:3], "
    "8 kb/s, 25 fps, 25 tbr, 12800 tbn (default)",
    "Stream mapping:",
    "  Stream #0:0 -> #0:0 (h264 (native) -> rawvideo (native))",
    "Output #0, rawvideo, to 'pipe:':",
    "  Stream #0:0(und): Video: rawvideo (RGBA / 0x41424752), rgba(pc, gbr/unknown/unknown, progressive), 960x720 "
    "[SAR 1:1 DAR 4:3], q=2-31, 552960 kb/s, 25 fps, 25 tbn (default)",
    "frame=   50 fps=0.0 q=-0.0 Lsize=  135000kB time=00:00:02.00 bitrate=552960.0kbits/s speed=4.01x    ",
};

// Feeds the lines one by one, as a reader of ffmpeg's log would, and goes on after the size is
// published. That lets it catch a second publication, and leaves the scanner's last_line at the
// true end of the log.
std::optional<media::StreamInfo> scan(media::LogScan& s, const std::vector<std::string>& lines) {
  std::optional<media::StreamInfo> got;
  for (const std::string& l : lines)
    if (auto i = s.line(l)) {
      // A non-fatal check: the remaining lines are still fed, and the later value is the one
      // returned.
      EXPECT_FALSE(got) << "published twice";
      got = i;
    }
  return got;
}

// The log names two sizes and two rates. The size must come from the output stream, 960x720,
// because that is the shape of the raw frames in the pipe; the rate and the duration come from the
// input lines before it.
TEST(LogScan, ClipLinesGiveSizeRateAndDuration) {
  media::LogScan s(true);
  const auto got = scan(s, std::vector<std::string>(std::begin(kClipLog), std::end(kClipLog)));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, 960u);
  EXPECT_EQ(got->height, 720u);
  EXPECT_EQ(got->fps, 25.0f);
  EXPECT_EQ(got->duration, 2.0f);
  // The log line ends in spaces in kClipLog and comes back without them.
  EXPECT_EQ(s.last_line(), "frame=   50 fps=0.0 q=-0.0 Lsize=  135000kB time=00:00:02.00 bitrate=552960.0kbits/s speed=4.01x");
  // A live source publishes the size alone.
  media::LogScan live(false);
  const auto l = scan(live, std::vector<std::string>(std::begin(kClipLog), std::end(kClipLog)));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->fps, std::nullopt);
  EXPECT_EQ(l->duration, std::nullopt);
}

// Each row is a short log fed to a fresh scanner. A rate is read from video lines before the
// output mark and a size from those after it, so the position of a line matters as much as its
// text.
TEST(LogScan, RatesSizesAndBounds) {
  struct Row {
    std::vector<std::string> lines;
    std::optional<float> fps;
    // A zero width marks a row where nothing at all may be published, even if a rate was read on
    // the way.
    std::uint32_t w, h;  // 0: no size
  };
  const std::string out = "Output #0, rawvideo, to 'pipe:':";
  // Sizes on a line are tried from left to right until one fits: in "0x20, 64x15, 64x16" the first
  // two are passed over and 64x16 is taken. 1281x720 and 1280x721 each exceed the 1280x720 bound
  // by one pixel. 4294967296 is 2^32, one more than 32 bits can hold, and must not wrap round to a
  // small width.
  const Row rows[] = {
      // Rates of 1 and 240 are ignored; a later input line replaces an earlier one.
      {{"  Stream #0:0: Video: h264, 1 fps, 1 tbr", out, "  Stream #0:0: Video: rawvideo, 320x240, 1 fps"},
       std::nullopt, 320, 240},
      {{"  Stream #0:0: Video: h264, 240 fps", out, "  Stream: Video: rawvideo, 320x240"}, std::nullopt, 320, 240},
      {{"  Stream #0:0: Video: h264, 239.76 fps", out, "  Stream: Video: rawvideo, 320x240"}, 239.76f, 320, 240},
      {{"  Stream #0:0: Video: h264, 30 fps", "  Stream #0:1: Video: h264, 29.97 fps", out, "Video: 32x32"}, 29.97f, 32,
       32},
      // Rates after the output mark are not the input's.
      {{out, "  Stream: Video: rawvideo, 320x240, 50 fps"}, std::nullopt, 320, 240},
      // The hexadecimal tag reads 0 wide and is passed over; 15 high is too small.
      {{out, "  Video: rawvideo (RGBA / 0x41424752), 0x20, 64x15, 64x16"}, std::nullopt, 64, 16},
      // A size before the output mark is the input's.
      {{"  Stream #0:0: Video: h264, 320x240"}, std::nullopt, 0, 0},
      // Beyond the filter's bound: refused (a crafted file name must not size the frames).
      {{out, "  Video: rawvideo, 100000x100000, 1281x720, 1280x721"}, std::nullopt, 0, 0},
      {{out, "  Video: rawvideo, 4294967296x16, -16x16, 16x16"}, std::nullopt, 16, 16},
  };
  for (const Row& r : rows) {
    media::LogScan s(true);
    const auto got = scan(s, r.lines);
    if (r.w == 0) {
      EXPECT_FALSE(got) << r.lines.back();
      continue;
    }
    ASSERT_TRUE(got) << r.lines.back();
    EXPECT_EQ(got->width, r.w) << r.lines.back();
    EXPECT_EQ(got->height, r.h) << r.lines.back();
    EXPECT_EQ(got->fps, r.fps) << r.lines.back();
  }
}

// Stands in for the display, the camera lookup and the window list, so the planned arguments do
// not depend on the machine that runs the tests.
media::LiveEnv fake_env() {
  media::LiveEnv env;
  env.display = ":7";
  env.camera_node = [](std::string_view name) -> std::optional<fs::path> {
    if (name == "USB Cam") return fs::path("/dev/video2");
    return std::nullopt;
  };
  // Two windows read "Lecteur" once trimmed, with the ids 0x400001 and 0x400002, so a lookup by
  // title has to choose between them. The third title holds a colon, which must not cut the key
  // short.
  env.windows = [] {
    return core::Result<std::vector<platform::WindowEntry>>(std::vector<platform::WindowEntry>{
        {0x400001, "Lecteur"}, {0x400002, "  Lecteur "}, {0x2a, "Autre: fenêtre"}});
  };
  return env;
}

// Six arguments of head and eight of tail are fixed, so argv must hold at least 14. With a start
// and a length, a video key adds eight between them, 22 in all. A plan that failed has an empty
// argv, so check its failure before calling this.
std::vector<std::string> tail_of(const std::vector<std::string>& argv) {
  // What stands between the common head and the common tail.
  EXPECT_GE(argv.size(), 6u + 8u);
  return std::vector<std::string>(argv.begin() + 6, argv.end() - 8);
}

// The argument vector is checked in three parts: the common head, the input that depends on the
// kind of source, and the common tail. The start and the length appear in the input part of video
// keys; live sources have neither.
TEST(PlanDecoder, ArgumentsOfEachKind) {
  // Relative names are made absolute against the working directory, so the expected text has to be
  // computed at run time.
  const std::string abs = fs::absolute("rel dir/clip.mp4").string();
  struct Row {
    std::string key;
    float start;
    std::optional<float> length;
    bool backwards;
    std::vector<std::string> input;
  };
  const Row rows[] = {
      {"video:/m/a b'c\"é.mp4", 12.5f, std::nullopt, false,
       {"-ss", "12.500", "-protocol_whitelist", "file", "-i", "file:/m/a b'c\"é.mp4"}},
      {"video:/m/x.mp4", 12.5f, 3.0f, true,
       {"-ss", "12.500", "-t", "3.000", "-protocol_whitelist", "file", "-i", "file:/m/x.mp4"}},
      {"video:rel dir/clip.mp4", 0.0f, std::nullopt, false,
       {"-ss", "0.000", "-protocol_whitelist", "file", "-i", "file:" + abs}},
      // Texts that ffmpeg would read as a protocol, a list or an option stay file names.
      {"video:http://x", 0.0f, std::nullopt, false,
       {"-ss", "0.000", "-protocol_whitelist", "file", "-i", "file:" + fs::absolute("http://x").string()}},
      {"video:-x", 0.0f, std::nullopt, false,
       {"-ss", "0.000", "-protocol_whitelist", "file", "-i", "file:" + fs::absolute("-x").string()}},
      {"camera:USB Cam", 0.0f, std::nullopt, false, {"-f", "v4l2", "-i", "/dev/video2"}},
      {"screen:Écran 2|1920|0|1280|1024", 0.0f, std::nullopt, false,
       {"-f", "x11grab", "-framerate", "30", "-video_size", "1280x1024", "-i", ":7+1920,0"}},
      // x11grab refuses negative offsets.
      {"screen:Écran 1|-1920|-5|1920|1080", 0.0f, std::nullopt, false,
       {"-f", "x11grab", "-framerate", "30", "-video_size", "1920x1080", "-i", ":7+0,0"}},
      // The first window of that title, in the display's order.
      {"window:Lecteur", 0.0f, std::nullopt, false,
       {"-f", "x11grab", "-framerate", "30", "-window_id", "0x400001", "-i", ":7"}},
      {"window:Autre: fenêtre", 0.0f, std::nullopt, false,
       {"-f", "x11grab", "-framerate", "30", "-window_id", "0x2a", "-i", ":7"}},
  };
  for (const Row& r : rows) {
    const auto plan = media::plan_decoder("/opt/ffmpeg", r.key, r.start, r.length, r.backwards, fake_env());
    // These two checks are fatal because the lines after them index into argv: a missing plan or a
    // failed one would leave nothing to slice.
    ASSERT_TRUE(plan) << r.key;
    ASSERT_FALSE(plan->failure) << r.key;
    EXPECT_EQ(plan->is_file, r.key.starts_with("video:"));
    const std::vector<std::string> head = {"/opt/ffmpeg", "-hide_banner", "-nostats", "-loglevel", "info", "-nostdin"};
    EXPECT_EQ(std::vector<std::string>(plan->argv.begin(), plan->argv.begin() + 6), head) << r.key;
    EXPECT_EQ(tail_of(plan->argv), r.input) << r.key;
    const std::vector<std::string> tail = {"-an", "-vf", media::decoder_filter(r.backwards), "-f", "rawvideo",
                                           "-pix_fmt", "rgba", "-"};
    EXPECT_EQ(std::vector<std::string>(plan->argv.end() - 8, plan->argv.end()), tail) << r.key;
  }
  // The picture is fitted inside 1280x720 with its shape kept, and small ones are enlarged: for
  // 320x240 the factors are 4 and 3, the smaller wins, and 960x720 comes out. Both sides are kept
  // even.
  EXPECT_EQ(media::decoder_filter(false),
            "scale=w=1280:h=720:force_original_aspect_ratio=decrease:force_divisible_by=2,format=rgba");
  // ffmpeg's reverse filter holds the whole clip in memory before it gives out a frame. Placed
  // after the scale, it stores frames of bounded size instead of the source's own.
  EXPECT_EQ(media::decoder_filter(true),
            "scale=w=1280:h=720:force_original_aspect_ratio=decrease:force_divisible_by=2,reverse,format=rgba");
}

// Separates two kinds of refusal. A live key whose source is absent still gives a plan, with a
// failure text to show and no arguments; a key that is no media source gives no plan at all.
TEST(PlanDecoder, LiveSourcesThatAreNotThere) {
  media::LiveEnv no_display = fake_env();
  // An empty display name means there is no X display, and it is reported before a window is
  // looked up: "Lecteur" is still in the list, yet the failure names the display.
  no_display.display.clear();
  struct Row {
    std::string key;
    const media::LiveEnv env;
    std::string failure;
  };
  const Row rows[] = {
      {"camera:absente", fake_env(), "caméra introuvable : absente"},
      {"camera:/dev/video0", fake_env(), "caméra introuvable : /dev/video0"},  // a name, never a path
      {"window:-i /etc/passwd", fake_env(), "fenêtre introuvable : -i /etc/passwd"},
      {"window:Lecteur", no_display, "aucun affichage X"},
      {"screen:Écran 1|0|0|64|64", no_display, "aucun affichage X"},
  };
  for (const Row& r : rows) {
    const auto plan = media::plan_decoder("ffmpeg", r.key, 0.0f, std::nullopt, false, r.env);
    ASSERT_TRUE(plan) << r.key;
    EXPECT_EQ(plan->failure, r.failure);
    EXPECT_TRUE(plan->argv.empty());
  }
  // A model or procedural key is no media source.
  for (const char* key : {"modeles/robot.glb", "proc:galaxie", "", "VIDEO:/a.mp4"})
    EXPECT_FALSE(media::plan_decoder("ffmpeg", key, 0.0f, std::nullopt, false, fake_env())) << key;
  // ... and starts nothing.
  EXPECT_FALSE(media::spawn_decoder("proc:galaxie", 0.0f, std::nullopt, false));
  // A live source that is not there: no process, a decoder ended with its reason.
  auto d = media::spawn_decoder("camera:absente", 0.0f, std::nullopt, false, nullptr, fake_env());
  ASSERT_TRUE(d);
  // No process stands behind this decoder, so ended() must answer without one, and callers must
  // check the pointer before they use it.
  EXPECT_FALSE(d->process);
  EXPECT_TRUE(d->ended());
  EXPECT_EQ(d->take_error(), "caméra introuvable : absente");
  // Taking the error empties it, so a caller that polls reports the reason once.
  EXPECT_EQ(d->take_error(), std::nullopt);
}

// Three decimals whatever the value, in the form the -ss and -t arguments take. NaN becomes zero,
// since ffmpeg could not read "nan" as a time.
TEST(SecondsText, ThreeDecimals) {
  EXPECT_EQ(media::seconds_text(1.5f), "1.500");
  EXPECT_EQ(media::seconds_text(0.0f), "0.000");
  EXPECT_EQ(media::seconds_text(19.95f), "19.950");
  EXPECT_EQ(media::seconds_text(NAN), "0.000");
}

// The same two folders are searched again after each change on disk, so the steps depend on their
// order: first no program, then one in the tree, then one beside the executable as well.
TEST(Locator, BesideTheProgramThenTheTreeThenPath) {
  TempDir dir;
  const fs::path exe = dir / "bin";
  const fs::path tree = dir / "src";
  fs::create_directories(exe);
  fs::create_directories(tree / "third_party" / "ffmpeg");
  // Without a program in either place the bare name comes back, which leaves the search to PATH
  // when the command is run. A null folder is simply skipped.
  EXPECT_EQ(media::locate_ffmpeg(&exe, &tree), fs::path("ffmpeg"));
  EXPECT_EQ(media::locate_ffmpeg(nullptr, nullptr), fs::path("ffmpeg"));
  // A folder of that name is no program.
  fs::create_directory(tree / "third_party" / "ffmpeg" / "ffmpeg");
  fs::create_directory(exe / "ffmpeg");
  EXPECT_EQ(media::locate_ffmpeg(&exe, &tree), fs::path("ffmpeg"));
  // The folder has to go before a file can be written under the same name.
  fs::remove(tree / "third_party" / "ffmpeg" / "ffmpeg");
  write_file(tree / "third_party" / "ffmpeg" / "ffmpeg", "#!/bin/sh\n");
  // The folder beside the executable still bears the name here, so this also shows that a folder
  // in the first place does not stop the search.
  EXPECT_EQ(media::locate_ffmpeg(&exe, &tree), tree / "third_party" / "ffmpeg" / "ffmpeg");
  fs::remove(exe / "ffmpeg");
  write_file(exe / "ffmpeg", "#!/bin/sh\n");
  EXPECT_EQ(media::locate_ffmpeg(&exe, &tree), exe / "ffmpeg");
  EXPECT_EQ(media::locate_ffmpeg(nullptr, &tree), tree / "third_party" / "ffmpeg" / "ffmpeg");
}

// Builds a small tree in the shape of the kernel's video4linux class folder, one folder per node
// with a name file inside, and passes in the check for capture nodes, so no real device is opened.
TEST(CaptureDevices, FakeSysfs) {
  TempDir dir;
  const fs::path sys = dir / "sys";
  write_file(sys / "video10" / "name", "Cam B\n");
  write_file(sys / "video2" / "name", "  Cam A  \n");
  write_file(sys / "video3" / "name", "Cam A (metadata)\n");  // not a capture node
  write_file(sys / "video4" / "name", "Cam A\n");              // a second device of that name
  // Entries count when they are "video" followed by digits alone, so vbi0 and video5x are both
  // left out.
  write_file(sys / "vbi0" / "name", "Teletext\n");
  write_file(sys / "video5x" / "name", "odd\n");
  auto captures = [](const fs::path& node) { return node.filename() != "video3"; };
  const auto devices = media::capture_devices(sys, "/dev", captures);
  std::vector<std::string> names;
  for (const auto& d : devices) names.push_back(d.name);
  // Names are trimmed but not merged: both devices called "Cam A" stay in the list. video10 comes
  // after video2, which sorting the node names as text would reverse.
  EXPECT_EQ(names, (std::vector<std::string>{"Cam A", "Cam A", "Cam B"}));
  // video2 and video4 share this name, and the lower number wins.
  EXPECT_EQ(media::camera_device("Cam A", sys, "/dev", captures), fs::path("/dev/video2"));
  EXPECT_EQ(media::camera_device("Cam B", sys, "/dev", captures), fs::path("/dev/video10"));
  EXPECT_EQ(media::camera_device("Cam A (metadata)", sys, "/dev", captures), std::nullopt);
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(media::capture_devices(dir / "none", "/dev", captures).empty());
  // A regular file is no capture device.
  write_file(dir / "dev" / "video0", "");
  EXPECT_FALSE(media::v4l2_captures(dir / "dev" / "video0"));
}

// Titles are trimmed, blank ones dropped and duplicates merged, then sorted by bytes: capitals
// come before small letters, and "Été" comes last because its first UTF-8 byte is above the ASCII
// range.
TEST(WindowTitles, SortedTrimmedOnce) {
  const std::vector<platform::WindowEntry> wins = {
      {1, "b"}, {2, "Été"}, {3, " a "}, {4, "B"}, {5, ""}, {6, "   "}, {7, "a"}, {8, "Zoo"}, {9, "Ete"},
  };
  EXPECT_EQ(media::window_titles(wins), (std::vector<std::string>{"B", "Ete", "Zoo", "a", "b", "Été"}));
  // The lookup trims too, so " a " with id 3 matches before the plain "a" with id 7.
  EXPECT_EQ(media::window_with_title(wins, "a"), 3u);
  EXPECT_EQ(media::window_with_title(wins, "c"), std::nullopt);
}

TEST(ScreenName, TranslatedOnlyWithThePrefix) {
  // The expected text goes through the same translation call, so the check does not depend on the
  // language in use.
  EXPECT_EQ(media::screen_name("Écran 2"), i18n::tr_args("Écran {n}", {{"n", "2"}}));
  EXPECT_EQ(media::screen_name("DP-1"), "DP-1");
  EXPECT_EQ(media::screen_name(""), "");
}

// The result is left, top, width and height as fractions of the view, with x and y as the wanted
// centre. A 1080x1920 format in a 16:9 view fills the height and takes 0.5625 / 1.7778 = 0.3164 of
// the width; its centre at 0 is pushed right until the left edge is 0. A zoom of 0.1 is raised to
// 0.15, and a y of 2 stops the box at the bottom edge, 1 - 0.084375. A view of 0 counts as 0.01,
// and NaN ends at the lowest value.
TEST(CropRect, FormatInsideTheView) {
  struct Row {
    float fw, fh, view, x, y, zoom;
    glm::vec4 want;
  };
  const Row rows[] = {
      {1920, 1080, 16.0f / 9.0f, 0.5f, 0.5f, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
      {1920, 1080, 16.0f / 9.0f, 0.5f, 0.5f, 0.5f, {0.25f, 0.25f, 0.5f, 0.5f}},
      {1080, 1920, 16.0f / 9.0f, 0.0f, 0.5f, 1.0f, {0.0f, 0.0f, 0.31640625f, 1.0f}},
      {1920, 1080, 1.0f, 0.5f, 2.0f, 0.1f, {0.425f, 1.0f - 0.084375f, 0.15f, 0.084375f}},
      {1920, 1080, 0.0f, NAN, NAN, NAN, {0.0f, 0.0f, 0.15f, 0.15f * 0.01f * 1080.0f / 1920.0f}},
  };
  for (const Row& r : rows) {
    const glm::vec4 got = media::crop_rect(r.fw, r.fh, r.view, r.x, r.y, r.zoom);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], r.want[i], 1e-5f) << r.fw << "x" << r.fh << " " << r.zoom << " [" << i << "]";
  }
}

// An opaque, nearly black colour with a slight blue tint, the same in each pixel.
TEST(DarkTexture, PlaceholderColour) {
  const gfx::Texture t = media::dark_texture(16, 16);
  // Fatal, because the loop reads four bytes at each step and relies on the size being a multiple
  // of four.
  ASSERT_EQ(t.pixels.size(), 16u * 16u * 4u);
  for (std::size_t i = 0; i < t.pixels.size(); i += 4) {
    ASSERT_EQ(t.pixels[i], 8);
    ASSERT_EQ(t.pixels[i + 1], 8);
    ASSERT_EQ(t.pixels[i + 2], 10);
    ASSERT_EQ(t.pixels[i + 3], 255);
  }
  EXPECT_EQ(t.format, gfx::TextureFormat::Rgba8Srgb);
  EXPECT_FALSE(t.sampler.mipmaps);
}

}  // namespace
