// Decoders on real ffmpeg: clips made with lavfi at test time, files that
// cannot be read, a FIFO, live captures of a test X server, and the end of a
// decoder dropped while it reads.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "media/capture_lists.h"
#include "media/decoder.h"
#include "platform/process.h"
#include "platform/window_list.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::TempDir;

// A clip made by lavfi: 320 × 240 colour bars at 25 fps by default.
fs::path make_clip(const fs::path& out, const std::string& source = "smptebars=size=320x240:rate=25",
                   double seconds = 2.0) {
  // The "file:" prefix makes ffmpeg take the path literally, whatever characters it contains.
  // -nostdin keeps it from reading the test's input, and yuv420p is a pixel format that common
  // decoders accept.
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-t",
                             std::to_string(seconds), "-pix_fmt", "yuv420p", "file:" + out.string()},
                            std::chrono::seconds(60));
  EXPECT_TRUE(made && made->exit_code == 0) << out;
  return out;
}

// Every picture of a file decoder, taken as it comes, until it ends.
std::size_t drain(media::Decoder& d, std::size_t frame_bytes) {
  std::size_t n = 0;
  bool ok = eventually([&] {
    while (true) {
      // The lock covers one picture at a time: the reader can refill the queue in between, and the
      // lock is released before queued() is called below.
      std::lock_guard lock(d.state->frames_mutex);
      if (d.state->frames.empty()) break;
      EXPECT_EQ(d.state->frames.front().size(), frame_bytes);
      d.state->frames.pop_front();
      ++n;
    }
    // Both conditions are needed, because a decoder may have ended while its last pictures are
    // still queued.
    return d.ended() && d.queued() == 0;
  });
  EXPECT_TRUE(ok);
  return n;
}

// Signal 0 sends nothing and only tests whether the process exists. A zombie still exists, so
// ESRCH means that the process has been reaped too.
bool gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(DecoderFfmpeg, ClipGivesSizeRateDurationAndEveryPicture) {
  TempDir dir;
  const fs::path clip = make_clip(dir / "bars.mp4");
  auto d = media::spawn_decoder("video:" + clip.string(), 0.0f, std::nullopt, false);
  ASSERT_TRUE(d);
  // Waiting for either outcome lets a decoder that fails early end the wait at once.
  ASSERT_TRUE(eventually([&] { return d->info().has_value() || d->ended(); }));
  const auto info = d->info();
  ASSERT_TRUE(info);
  // The picture is enlarged to fit 1280 × 720: the smaller of 1280 / 320 = 4 and 720 / 240 = 3 is
  // used, which gives 960 × 720.
  EXPECT_EQ(info->width, 960u);
  EXPECT_EQ(info->height, 720u);
  EXPECT_EQ(info->fps, 25.0f);
  EXPECT_EQ(info->duration, 2.0f);
  EXPECT_EQ(d->first_time, 0.0f);
  EXPECT_EQ(d->direction, 1.0f);
  // A file is decoded no faster than it is taken: all 50 pictures arrive.
  EXPECT_EQ(drain(*d, 960u * 720u * 4u), 50u);
  EXPECT_EQ(d->take_error(), std::nullopt);
}

TEST(DecoderFfmpeg, BackwardsStretch) {
  TempDir dir;
  const fs::path clip = make_clip(dir / "bars.mp4");
  auto d = media::spawn_decoder("video:" + clip.string(), 0.5f, 1.0f, true);
  ASSERT_TRUE(d);
  // Played backwards, the stretch begins at its end: 0.5 + 1.0 = 1.5 s. One second at 25 fps then
  // gives the 25 pictures expected below.
  EXPECT_EQ(d->first_time, 1.5f);
  EXPECT_EQ(d->direction, -1.0f);
  EXPECT_EQ(d->start, 0.5f);
  ASSERT_TRUE(eventually([&] { return d->info().has_value() || d->ended(); }));
  EXPECT_EQ(drain(*d, 960u * 720u * 4u), 25u);
}

TEST(DecoderFfmpeg, PathsThatLookLikeOtherThings) {
  TempDir dir;
  const fs::path clip = make_clip(dir / "bars.mp4");
  // Spaces, quotes, accents, a leading dash, a protocol-like prefix and ffmpeg's concat syntax:
  // each must be read as a plain file name.
  const std::string names[] = {"a b.mp4", "q'u\"o.mp4", "été ñ.mp4", "-x.mp4", "http:x.mp4", "concat:a|b.mp4"};
  for (const std::string& name : names) {
    fs::copy_file(clip, dir / name);
    auto d = media::spawn_decoder("video:" + (dir / name).string(), 0.0f, std::nullopt, false);
    ASSERT_TRUE(d) << name;
    ASSERT_TRUE(eventually([&] { return d->info().has_value() || d->ended(); })) << name;
    EXPECT_TRUE(d->info()) << name << ": " << d->take_error().value_or("");
  }
  // A relative "-x" stays a file name of the current folder, never an option.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  auto d = media::spawn_decoder("video:-x.mp4", 0.0f, std::nullopt, false);
  // The child has taken over the folder when it was spawned, so the test's own can be put back
  // right away, before any ASSERT could leave it changed.
  fs::current_path(cwd);
  ASSERT_TRUE(d);
  ASSERT_TRUE(eventually([&] { return d->info().has_value() || d->ended(); }));
  EXPECT_TRUE(d->info());
}

TEST(DecoderFfmpeg, FilesThatCannotBeRead) {
  TempDir dir;
  testing_support::write_file(dir / "corrupt.mp4", std::string(4096, '\x5a'));
  for (const fs::path& p : {dir / "missing.mp4", dir / "corrupt.mp4"}) {
    auto d = media::spawn_decoder("video:" + p.string(), 0.0f, std::nullopt, false);
    // A file that cannot be read still gives a decoder; the failure arrives later through ended()
    // and take_error().
    ASSERT_TRUE(d) << p;
    ASSERT_TRUE(eventually([&] { return d->ended(); })) << p;
    EXPECT_FALSE(d->info());
    const auto e = d->take_error();
    ASSERT_TRUE(e) << p;
    EXPECT_NE(e->find(p.filename().string()), std::string::npos) << *e;
  }
}

TEST(DecoderFfmpeg, FifoEndsAtTheSizeWait) {
  TempDir dir;
  const fs::path fifo = dir / "fifo.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  media::ReaderTimings t;
  // Opening a FIFO for reading blocks until someone opens it for writing. Nobody does, so no size
  // is ever reported, and only this limit ends the wait.
  t.size_wait = std::chrono::milliseconds(200);
  auto d = media::spawn_decoder("video:" + fifo.string(), 0.0f, std::nullopt, false, nullptr,
                                media::LiveEnv::system(), t);
  ASSERT_TRUE(d);
  ASSERT_TRUE(eventually([&] { return d->ended(); }));
  EXPECT_FALSE(d->info());
  // Read before the reset, which destroys the process object along with the decoder.
  const int pid = d->process->pid();
  d.reset();
  EXPECT_TRUE(eventually([&] { return gone(pid); }));
}

TEST(DecoderFfmpeg, DroppedWhileReadingLeavesNoProcess) {
  TempDir dir;
  // 10 s at 25 fps are 250 pictures, far more than the queue holds, so the reader is sure to be
  // waiting when the decoder is dropped.
  const fs::path clip = make_clip(dir / "long.mp4", "testsrc2=size=320x240:rate=25", 10.0);
  auto d = media::spawn_decoder("video:" + clip.string(), 0.0f, std::nullopt, false);
  ASSERT_TRUE(d);
  // The queue fills up and the reader waits on it, ffmpeg mid-file.
  ASSERT_TRUE(eventually([&] { return d->queued() == media::kQueueLength; }));
  const int pid = d->process->pid();
  // A weak pointer shows when the last owner lets go without being an owner itself.
  const std::weak_ptr<media::DecoderState> state = d->state;
  d.reset();
  EXPECT_TRUE(eventually([&] { return gone(pid); }));  // killed and reaped: no zombie either
  // The readers see the stop and let go of the shared state.
  EXPECT_TRUE(eventually([&] { return state.expired(); }));
}

TEST(DecoderFfmpeg, NoFfmpegOnThePath) {
  // Copied into a string because setenv may invalidate the pointer getenv returned. PATH belongs
  // to the whole process, so it is restored before the first expectation.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  testing_support::LogCapture log;
  ::setenv("PATH", "/nonexistent-kelvaro", 1);
  auto d = media::spawn_decoder("video:/tmp/x.mp4", 0.0f, std::nullopt, false);
  std::string error;
  auto quiet = media::spawn_decoder("video:/tmp/x.mp4", 0.0f, std::nullopt, false, &error);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(d);
  EXPECT_FALSE(quiet);
  EXPECT_FALSE(error.empty());
  // Two spawns failed but only one line is logged: with an error string given, the reason goes
  // there instead.
  EXPECT_EQ(log.count_containing("ffmpeg introuvable : "), 1u);
}

// A reader fed by a pipe of our own: a live source keeps the six newest
// pictures when nobody takes them.
TEST(VideoReader, LiveSourceKeepsTheNewest) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto state = std::make_shared<media::DecoderState>();
  // A live source must not wait for a slow taker: the oldest picture is dropped. A file's reader
  // would wait, and this test would block.
  state->is_file = false;
  // The size is set beforehand because the reader needs it to cut the stream into pictures, here
  // of 16 × 16 × 4 = 1024 bytes.
  state->info = media::StreamInfo{std::nullopt, std::nullopt, 16, 16};
  std::thread reader(media::video_reader, platform::PipeEnd(fds[0]), state);
  std::vector<std::uint8_t> frame(16 * 16 * 4);
  for (int i = 0; i < 20; ++i) {
    std::fill(frame.begin(), frame.end(), static_cast<std::uint8_t>(i));
    ASSERT_EQ(::write(fds[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }
  ::close(fds[1]);
  // After the join nothing else touches the state, so the queue is read without its lock.
  reader.join();
  EXPECT_TRUE(state->ended.load());
  ASSERT_EQ(state->frames.size(), media::kQueueLength);
  // Pictures 0 to 19 were written, each filled with its number; the six newest are 14 to 19.
  for (std::size_t i = 0; i < state->frames.size(); ++i) EXPECT_EQ(state->frames[i][0], 14 + i);
}

// The log reader drains its stream to the end: invalid UTF-8, a line far
// longer than its buffer, and no size gives the last line as the error.
TEST(VideoLogReader, DrainsEverythingAndKeepsTheLastLine) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto state = std::make_shared<media::DecoderState>();
  std::thread reader(media::video_log_reader, platform::PipeEnd(fds[0]), state);
  std::string text = "Input #0, from 'file:/x\xff\xfe.mp4':\n";
  // Longer than a Linux pipe holds by default (64 KiB), so the writing side would block for good
  // if the reader stopped early.
  text += std::string(300000, 'y') + "\n";
  // The size on the output side must not be taken for the input's, which is why no info is
  // expected at the end.
  text += "Output #0, rawvideo\n  Stream: Video: rawvideo, 99999x99999\n";
  text += "  /x\xff.mp4: Invalid data found when processing input\r\n\n";
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < text.size()) {
      // A write to a pipe may take only part of the data, so the loop goes on from where it
      // stopped.
      const ssize_t w = ::write(fds[1], text.data() + at, text.size() - at);
      if (w <= 0) break;
      at += static_cast<std::size_t>(w);
    }
    ::close(fds[1]);
  });
  writer.join();
  reader.join();
  EXPECT_FALSE(state->info);
  ASSERT_TRUE(state->error);
  // The invalid byte becomes U+FFFD, and the indentation, the carriage return and the empty last
  // line are gone.
  EXPECT_EQ(*state->error, "/x\xEF\xBF\xBD.mp4: Invalid data found when processing input");
}

// Gives each test its own X server, and an environment whose display and window list both point to
// it rather than to the user's desktop.
class XvfbTest : public ::testing::Test {
protected:
  testing_support::Xvfb x;
  media::LiveEnv env() const {
    media::LiveEnv e;
    e.display = x.display();
    const std::string d = x.display();
    // The display name is captured by value, so the function stays usable after env() has
    // returned.
    e.windows = [d] { return platform::list_windows(d); };
    return e;
  }
};

TEST_F(XvfbTest, WindowListWithoutWindowManager) {
  ASSERT_TRUE(x.ok());
  const unsigned long a = x.window("Lecteur vidéo", 0, 0, 64, 48, 0xff0000);
  x.window("Autre", 10, 10, 32, 32, 0x00ff00);
  x.window("Lecteur vidéo", 20, 20, 32, 32, 0x0000ff);
  auto wins = platform::list_windows(x.display());
  ASSERT_TRUE(wins) << wins.error();
  // Two windows share a title: it is listed once, and looking it up gives the one created first.
  EXPECT_EQ(media::window_titles(*wins), (std::vector<std::string>{"Autre", "Lecteur vidéo"}));
  EXPECT_EQ(media::window_with_title(*wins, "Lecteur vidéo"), a);
  // A display that cannot be reached is an error, not an empty list.
  EXPECT_FALSE(platform::list_windows(":9999").ok());
}

TEST_F(XvfbTest, StalledScreenCaptureHoldsTheSixNewest) {
  ASSERT_TRUE(x.ok());
  // After the name come x, y, width and height. 64 × 48 enlarged 15 times gives the 960 × 720
  // expected below.
  auto d = media::spawn_decoder("screen:Écran 1|0|0|64|48", 0.0f, std::nullopt, false, nullptr, env());
  ASSERT_TRUE(d);
  ASSERT_TRUE(eventually([&] { return d->info().has_value() || d->ended(); }));
  ASSERT_TRUE(d->info()) << d->take_error().value_or("");
  // Scaled to fit 1280 × 720 with its aspect.
  EXPECT_EQ(d->info()->width, 960u);
  EXPECT_EQ(d->info()->height, 720u);
  EXPECT_EQ(d->info()->fps, std::nullopt);
  // Nobody takes pictures: the queue stays at six while ffmpeg goes on.
  ASSERT_TRUE(eventually([&] { return d->queued() == media::kQueueLength; }));
  EXPECT_FALSE(d->ended());
  EXPECT_LE(d->queued(), media::kQueueLength);
  auto newest = d->take_newest();
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->size(), 960u * 720u * 4u);
}

TEST_F(XvfbTest, WindowCaptureShowsItsColour) {
  ASSERT_TRUE(x.ok());
  x.window("Rouge", 30, 40, 96, 64, 0xff2000);
  auto d = media::spawn_decoder("window:Rouge", 0.0f, std::nullopt, false, nullptr, env());
  ASSERT_TRUE(d);
  ASSERT_TRUE(eventually([&] { return d->queued() > 0 || d->ended(); }));
  ASSERT_TRUE(d->info()) << d->take_error().value_or("");
  // 720 / 64 = 11.25 is the smaller factor, and 96 × 11.25 = 1080.
  EXPECT_EQ(d->info()->width, 1080u);
  EXPECT_EQ(d->info()->height, 720u);
  auto pic = d->take_newest();
  ASSERT_TRUE(pic);
  // The offset of the centre pixel, row 360 and column 540, at 4 bytes per pixel. The bytes come
  // in red, green, blue order, so 0xff2000 reads 255, 32, 0; the margin of 4 allows for rounding
  // in conversions.
  const std::size_t mid = (360u * 1080u + 540u) * 4u;
  EXPECT_NEAR((*pic)[mid], 255, 4);
  EXPECT_NEAR((*pic)[mid + 1], 32, 4);
  EXPECT_NEAR((*pic)[mid + 2], 0, 4);
  // A title that is not there: no process, the reason.
  auto none = media::spawn_decoder("window:Bleu", 0.0f, std::nullopt, false, nullptr, env());
  // Unlike a missing ffmpeg, which gives no decoder, an unknown window gives one without a
  // process, and it carries the reason.
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->process);
  EXPECT_EQ(none->take_error(), "fenêtre introuvable : Bleu");
}

}  // namespace
