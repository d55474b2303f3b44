// The clip timeline's speed (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame            a GUI frame with nothing drawn (the reference);
//   BM_TimelineFrame         a GUI frame with the timeline of a 2-hour video
//                            across 1280 points, 600 frames cached as
//                            textures (those in view among them) and the loop
//                            shown, the view unchanged: its CPU time; the
//                            counters "made" and "released" count textures
//                            made or released over the timed frames (goal 0);
//   BM_TimelineFills         the real grabber on a 2-minute clip (made by
//                            lavfi into the temporary folder on the first
//                            run): wall time from the first frame until every
//                            slot in view holds its picture; the label says
//                            whether one of the two slots nearest the middle
//                            (the two workers start on them) came first;
//                            frames paced at 60 a second;
//   BM_SerialGrabs           the same single-picture grabs one after another.
// Goal: the timeline frame under a tenth of the 2 ms budget of a 60 fps
// interface (0.2 ms) beside the empty frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "media/ffmpeg_path.h"
#include "media/grabber.h"
#include "media/stream.h"
#include "platform/process.h"
#include "project/scene.h"
#include "support/gui_frames.h"
#include "ui/mod/clip_timeline.h"
#include "ui/mod/frame.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

project::SceneDef looped_scene(float start, float end) {
  project::SceneDef scene;
  scene.id = "s1";
  project::Clip c;
  c.on = true;
  c.start = start;
  c.end = end;
  scene.clip = c;
  return scene;
}

// The timeline in the main window's bottom panel, as the Studio draws it
// (the window's width but for the panel's margins).
bool in_panel(gui::Ui& ui, const std::function<bool()>& timeline) {
  const gui::PanelSpec spec{gui::Side::Bottom, ui::kClipTimelineId, 255.0f, 0.0f, 255.0f, false, gui::Colour(20, 20, 22),
                            gui::Vec2{18.0f, 9.0f}, std::nullopt};
  bool changed = false;
  gui::panel(ui, spec, [&] { changed = timeline(); });
  return changed;
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_TimelineFrame(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  ui::UiState ui_state;
  media::VideoCtl video;
  video.path = "/videos/deux-heures.mp4";
  video.duration = 7200.0f;
  video.position = 1800.0f;
  project::SceneDef scene = looped_scene(1200.0f, 2400.0f);
  bool paused = false;
  // Whatever is asked is answered at once; nothing more comes after that.
  std::vector<media::GrabResult> answers;
  ui::FrameSource source{[&](const std::string& path, std::uint32_t ms) {
                           answers.push_back({path, ms, std::vector<std::uint8_t>(media::kGrabBytes, 128)});
                         },
                         [&] {
                           std::vector<media::GrabResult> out;
                           out.swap(answers);
                           return out;
                         },
                         [](std::string_view) {}};
  auto body = [&](gui::Ui& ui) {
    (void)in_panel(ui, [&] { return ui::clip_timeline(ui, ui_state, video, source, &scene, paused); });
  };
  h.frames(3, body);
  // The rest of the 600 from earlier views: frames every 12 s of the video.
  gfx::Image img;
  img.width = media::kGrabWidth;
  img.height = media::kGrabHeight;
  img.rgba.assign(media::kGrabBytes, 90);
  for (std::uint32_t ms = 6000; ui_state.clip_frames.frames.size() < 600; ms += 12000)
    if (!ui_state.clip_frames.frames.count(ms))
      ui_state.clip_frames.frames[ms] = h.gui().textures().put("tl" + std::to_string(ms), img);
  std::map<std::uint32_t, std::uint32_t> before;
  for (const auto& [key, tex] : ui_state.clip_frames.frames) before[key] = tex ? tex->gl : 0;
  const std::size_t named = h.gui().textures().size();
  bench_support::time_frames(state, h, body);
  long made = 0, released = 0;
  for (const auto& [key, tex] : ui_state.clip_frames.frames) {
    const auto it = before.find(key);
    if (it == before.end() || it->second != (tex ? tex->gl : 0)) ++made;
  }
  for (const auto& [key, gl] : before)
    if (!ui_state.clip_frames.frames.count(key)) ++released;
  if (h.gui().textures().size() != named) ++made;
  state.counters["made"] = static_cast<double>(made);
  state.counters["released"] = static_cast<double>(released);
  state.counters["cached"] = static_cast<double>(ui_state.clip_frames.frames.size());
  state.SetLabel("timeline, 2-hour video, 600 cached frames, loop shown");
}
BENCHMARK(BM_TimelineFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

const fs::path& two_minute_clip() {
  static const fs::path p = [] {
    const fs::path out = fs::temp_directory_path() / "kelvaro-bench-chronologie.mp4";
    if (!fs::exists(out))
      (void)platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=1280x720:rate=25", "-t", "120", "-c:v", "libx264", "-preset", "ultrafast",
                           "-g", "50", "-pix_fmt", "yuv420p", out.string()},
                          std::chrono::minutes(10));
    return out;
  }();
  return p;
}

// The keys the timeline showed in BM_TimelineFills, for BM_SerialGrabs.
std::vector<std::uint32_t> g_keys;

void BM_TimelineFills(benchmark::State& state) {
  const fs::path& clip = two_minute_clip();
  if (!fs::exists(clip)) {
    state.SkipWithError("pas de ffmpeg");
    return;
  }
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  bool near_middle_first = true;
  for (auto _ : state) {
    media::FrameGrabber grabber;  // a new one each time: nothing grabbed yet
    const ui::FrameSource real = ui::frame_source(grabber);
    std::vector<std::uint32_t> answered;  // in the order the answers were taken
    ui::FrameSource source = real;
    source.collect = [&] {
      std::vector<media::GrabResult> out = real.collect();
      for (const media::GrabResult& r : out) answered.push_back(r.ms);
      return out;
    };
    ui::UiState ui_state;
    media::VideoCtl video;
    video.path = clip.string();
    video.duration = 120.0f;
    bool paused = false;
    std::vector<std::uint32_t> keys;
    // The harness lays the window out in its first frame: the timeline has
    // its width from the second. Nothing is asked for until then.
    h.frames(2, [&](gui::Ui& ui) {
      (void)in_panel(ui, [&] { return ui::clip_timeline(ui, ui_state, video, ui::FrameSource{}, nullptr, paused); });
    });
    const auto t0 = std::chrono::steady_clock::now();
    for (bool full = false; !full;) {
      h.frame([&](gui::Ui& ui) {
        ui::ClipTimelineRects rects;
        (void)in_panel(ui, [&] { return ui::clip_timeline(ui, ui_state, video, source, nullptr, paused, &rects); });
        std::vector<ui::ClipSlot> sl;
        const auto [s, e] = ui::clip_view_in_use(ui_state.clip_view, video.duration);
        ui::clip_slots(s, e, video.duration, rects.strip.width(), sl);
        keys.clear();
        for (const ui::ClipSlot& c : sl) keys.push_back(c.key);
      });
      const auto& frames = ui_state.clip_frames.frames;
      full = !keys.empty();
      // Frames paced as the program's (60 a second), not spinning against the grabs.
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      for (std::uint32_t k : keys) full = full && frames.count(k) && frames.at(k);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    // The two workers start on the two slots nearest the middle: one of
    // them is answered first.
    std::vector<std::uint32_t> order = keys;
    ui::request_order(order, 0.0f, video.duration);
    const bool near_middle = !answered.empty() && order.size() >= 2 &&
                             (answered[0] == order.back() || answered[0] == order[order.size() - 2]);
    near_middle_first = near_middle_first && near_middle;
    g_keys = keys;
    ui::clear_clip_frames(h.ui(), ui_state.clip_frames);
  }
  state.counters["slots"] = static_cast<double>(g_keys.size());
  state.SetLabel(near_middle_first ? "every slot filled, one of the two middle ones first"
                                   : "every slot filled, NOT a middle one first");
}
BENCHMARK(BM_TimelineFills)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SerialGrabs(benchmark::State& state) {
  const fs::path& clip = two_minute_clip();
  if (!fs::exists(clip)) {
    state.SkipWithError("pas de ffmpeg");
    return;
  }
  const std::vector<std::uint32_t> keys = g_keys;
  if (keys.empty()) {
    state.SkipWithError("BM_TimelineFills d'abord");
    return;
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::uint32_t k : keys)
      benchmark::DoNotOptimize(media::grab_once(media::ffmpeg_path().string(), clip.string(), k, std::chrono::seconds(20)));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["slots"] = static_cast<double>(keys.size());
  state.SetLabel("the same grabs one after another");
}
BENCHMARK(BM_SerialGrabs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
