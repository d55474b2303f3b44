// The frame grabber: real grabs of lavfi clips (sizes, crops, times past the
// end, files that cannot be opened), and a fake ffmpeg that records its runs
// for the number of workers, the order, the time limit and dropped requests.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/grabber.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using testing_support::TempDir;

fs::path make_clip(const fs::path& out, const std::string& source, double seconds) {
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-t",
                             std::to_string(seconds), "-pix_fmt", "yuv420p", out.string()},
                            std::chrono::seconds(60));
  EXPECT_TRUE(made && made->exit_code == 0) << out;
  return out;
}

std::vector<media::GrabResult> wait_results(media::FrameGrabber& g, std::size_t n) {
  std::vector<media::GrabResult> all;
  EXPECT_TRUE(eventually([&] {
    for (auto& r : g.collect()) all.push_back(std::move(r));
    return all.size() >= n;
  }));
  return all;
}

TEST(GrabArgs, SeekBeforeTheFileAndCoverCrop) {
  const auto argv = media::grab_args("/opt/ffmpeg", "/m/a b.mp4", 12500);
  const std::vector<std::string> want = {
      "/opt/ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-ss", "12.500", "-noaccurate_seek",
      "-protocol_whitelist", "file", "-i", "file:/m/a b.mp4", "-an", "-frames:v", "1", "-vf",
      "scale=256:144:force_original_aspect_ratio=increase,crop=256:144,format=rgba", "-f", "rawvideo", "-pix_fmt",
      "rgba", "-"};
  EXPECT_EQ(argv, want);
  EXPECT_EQ(media::grab_args("ffmpeg", "-x", 0)[11], "file:" + fs::absolute("-x").string());
}

// Narrow and wide clips: red at the ends of the long side, green in the
// middle; the cover crop keeps only green.
TEST(Grabber, RealGrabsCropTheLongSide) {
  TempDir dir;
  const fs::path narrow = make_clip(dir / "narrow.mp4",
                                    "color=c=red:s=100x400:r=25,drawbox=x=0:y=100:w=100:h=200:c=green:t=fill", 2.0);
  const fs::path wide = make_clip(dir / "wide.mp4",
                                  "color=c=red:s=800x100:r=25,drawbox=x=200:y=0:w=400:h=100:c=green:t=fill", 2.0);
  media::FrameGrabber g;
  g.request(narrow.string(), 1000);
  g.request(wide.string(), 500);
  g.request(wide.string(), 60000);               // past the end
  g.request((dir / "missing.mp4").string(), 0);  // cannot be opened
  g.request(wide.string(), 500);                 // already asked: not twice
  const auto results = wait_results(g, 4);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_LE(g.workers(), 2u);
  for (const auto& r : results) {
    const bool expected = r.ms <= 1000 && r.path.find("missing") == std::string::npos;
    ASSERT_EQ(r.picture.has_value(), expected) << r.path << " " << r.ms;
    if (!r.picture) continue;
    ASSERT_EQ(r.picture->size(), media::kGrabBytes);
    std::size_t green = 0;
    for (std::size_t i = 0; i < r.picture->size(); i += 4)
      if ((*r.picture)[i + 1] > 100 && (*r.picture)[i] < 60) ++green;
    EXPECT_EQ(green, std::size_t{256} * 144) << r.path;
  }
  // Collected pairs can be asked again.
  g.request(wide.string(), 500);
  EXPECT_EQ(wait_results(g, 1).size(), 1u);
}

// A fake ffmpeg: writes "start MS" and "end MS" lines around its run, waits
// for a "go" file (or "go-MS" for that run alone), then prints a picture (or
// nothing, or hangs).
fs::path fake_ffmpeg(const TempDir& dir, const std::string& mode) {
  const fs::path script = dir / ("ffmpeg-" + mode);
  std::ostringstream s;
  s << "#!/bin/sh\n"
    << "ms=$6\n"
    << "echo \"start $ms\" >> '" << (dir / "runs.log").string() << "'\n"
    << "while [ ! -e '" << (dir / "go").string() << "' ] && [ ! -e '" << (dir / "go-").string()
    << "'\"$ms\" ]; do sleep 0.01; done\n";
  if (mode == "hang") s << "while true; do sleep 1; done\n";
  if (mode == "ok") s << "head -c " << media::kGrabBytes << " /dev/zero\n";
  if (mode == "short") s << "head -c 100 /dev/zero\n";
  s << "echo \"end $ms\" >> '" << (dir / "runs.log").string() << "'\n";
  testing_support::write_file(script, s.str());
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

std::vector<std::string> runs(const TempDir& dir) {
  std::vector<std::string> lines;
  std::istringstream in(testing_support::read_file(dir / "runs.log"));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(Grabber, TwoAtATimeNewestFirst) {
  TempDir dir;
  media::FrameGrabber g(fake_ffmpeg(dir, "ok").string());
  for (std::uint32_t i = 0; i < 10; ++i) g.request("/m/v.mp4", i * 1000);
  ASSERT_TRUE(eventually([&] { return runs(dir).size() >= 2; }));
  // Both workers are held. Let one run end at a time: the worker it frees
  // takes the newest request still waiting.
  std::vector<std::string> starts;
  auto started = [&] {
    starts.clear();
    for (const std::string& l : runs(dir))
      if (l.starts_with("start")) starts.push_back(l.substr(6));
    return starts.size();
  };
  started();
  std::vector<std::string> waiting_order;
  for (std::size_t n = 2; n < 10; ++n) {
    testing_support::write_file(dir / ("go-" + starts[n - 2]), "");
    ASSERT_TRUE(eventually([&] { return started() > n; })) << testing_support::read_file(dir / "runs.log");
    waiting_order.push_back(starts[n]);
  }
  testing_support::write_file(dir / "go", "");
  const auto results = wait_results(g, 10);
  ASSERT_EQ(results.size(), 10u);
  for (const auto& r : results) EXPECT_TRUE(r.picture) << r.ms;
  // Newest first: the eight that waited started in descending order.
  std::vector<float> order;
  for (const std::string& t : waiting_order) order.push_back(std::stof(t));
  EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())) << testing_support::read_file(dir / "runs.log");
  // Never more than two at once.
  int running = 0, most = 0;
  for (const std::string& l : runs(dir)) most = std::max(most, l.starts_with("start") ? ++running : --running);
  EXPECT_EQ(most, 2);
  EXPECT_EQ(g.workers(), 2u);
}

TEST(Grabber, HungOrShortRunsGiveNoPicture) {
  TempDir dir;
  testing_support::write_file(dir / "go", "");
  media::FrameGrabber hung(fake_ffmpeg(dir, "hang").string(), std::chrono::milliseconds(300));
  hung.request("/m/v.mp4", 1000);
  const auto a = wait_results(hung, 1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_FALSE(a[0].picture);
  media::FrameGrabber shorter(fake_ffmpeg(dir, "short").string());
  shorter.request("/m/v.mp4", 1000);
  const auto b = wait_results(shorter, 1);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_FALSE(b[0].picture);
}

TEST(Grabber, DroppedRequestsCanBeAskedAgain) {
  TempDir dir;
  media::FrameGrabber g(fake_ffmpeg(dir, "ok").string());
  g.request("/m/a.mp4", 0);
  g.request("/m/a.mp4", 1000);
  ASSERT_TRUE(eventually([&] { return runs(dir).size() >= 2; }));  // both workers held
  g.request("/m/a.mp4", 2000);
  g.request("/m/b.mp4", 0);
  g.drop_other_paths("/m/b.mp4");
  g.request("/m/a.mp4", 2000);  // dropped, so asked again
  g.request("/m/a.mp4", 0);     // running: not twice
  testing_support::write_file(dir / "go", "");
  const auto results = wait_results(g, 4);
  std::vector<std::pair<std::string, std::uint32_t>> got;
  for (const auto& r : results) got.emplace_back(r.path, r.ms);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint32_t>>{
                     {"/m/a.mp4", 0}, {"/m/a.mp4", 1000}, {"/m/a.mp4", 2000}, {"/m/b.mp4", 0}}));
}

// The capture harness waits on this: asked, running and answered pairs
// count until the answers are collected; dropped ones do not.
TEST(Grabber, PendingUntilEveryAnswerIsCollected) {
  TempDir dir;
  media::FrameGrabber g(fake_ffmpeg(dir, "ok").string());
  EXPECT_FALSE(g.pending());
  g.request("/m/a.mp4", 0);
  g.request("/m/a.mp4", 1000);
  g.request("/m/a.mp4", 2000);
  ASSERT_TRUE(eventually([&] { return runs(dir).size() >= 2; }));  // both workers held
  EXPECT_TRUE(g.pending());
  g.drop_other_paths("/m/b.mp4");  // 2000 was waiting: forgotten; the running two stay
  EXPECT_TRUE(g.pending());
  testing_support::write_file(dir / "go", "");
  ASSERT_TRUE(eventually([&] { return runs(dir).size() >= 4; }));  // both ended
  EXPECT_TRUE(g.pending()) << "answered, not collected";
  EXPECT_EQ(wait_results(g, 2).size(), 2u);
  EXPECT_FALSE(g.pending());
}

}  // namespace
