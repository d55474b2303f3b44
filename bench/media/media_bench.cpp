// The media layer's speed, each measure against the same work done by
// ffmpeg alone (run with SDL_VIDEODRIVER=offscreen; the clips are made by
// lavfi on the first run into the temporary folder):
//   BM_DecoderIntoTexture  a 20 s 1280 × 720 30 fps clip through spawn_decoder,
//                          every picture moved into a GPU texture, unpaced;
//                          counter main_us_per_picture: the main thread's CPU
//                          time per picture;
//   BM_FfmpegAlone         the same decoder command writing to /dev/null;
//   BM_GrabsOnTwoWorkers   twenty grabs of a 1920 × 1080 two-minute clip on
//                          the grabber's two workers;
//   BM_GrabsOneByOne       the same twenty ffmpeg commands one after another;
//   BM_LoopSwap            media::update frames of a looping 2 s clip: counters
//                          worst_swap_us (the worst frame around a swap) and
//                          median_us (an ordinary frame).
// Goals: the decoder within 1.15× of ffmpeg alone; the grabs at least 1.7×
// faster on two workers; the swap frame within 1.5× of an ordinary one.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ecs/app.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "media/decoder.h"
#include "media/grabber.h"
#include "media/stream.h"
#include "media/systems/systems.h"
#include "media/video_mat.h"
#include "model/view.h"
#include "platform/process.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;

fs::path clip(const std::string& name, const std::string& source, int seconds) {
  const fs::path out = fs::temp_directory_path() / ("kelvaro-bench-media-" + name + ".mp4");
  if (fs::exists(out)) return out;
  (void)platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-t",
                 std::to_string(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt",
                 "yuv420p", out.string()},
                std::chrono::minutes(10));
  return out;
}

double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

const fs::path& hd_clip() {
  static const fs::path p = clip("720p", "testsrc2=size=1280x720:rate=30", 20);
  return p;
}

void BM_DecoderIntoTexture(benchmark::State& state) {
  gfx::testing::Headless h({64, 36});
  auto img = h.image({64, 36});
  h.camera(img, {0.0f, 0.0f, 5.0f});
  auto& textures = h.world().init_resource<gfx::Assets<gfx::Texture>>();
  gfx::Handle<gfx::Texture> tex = textures.add(media::dark_texture(1280, 720));
  media::VideoMat mat;
  mat.picture = glm::vec4(16.0f / 9.0f, 0.0f, 0.0f, 0.0f);
  mat.image = tex;
  gfx::Mesh quad = gfx::shapes::quad(2.0f, 2.0f);
  h.spawn_mesh(std::move(quad), mat.material());
  double main_us = 0.0;
  std::size_t pictures = 0;
  const fs::path& source = hd_clip();  // made before the timing
  for (auto _ : state) {
    auto d = media::spawn_decoder("video:" + source.string(), 0.0f, std::nullopt, false);
    if (!d) {
      state.SkipWithError("no decoder");
      return;
    }
    for (;;) {
      std::optional<std::vector<std::uint8_t>> pic;
      {
        std::lock_guard lock(d->state->frames_mutex);
        if (!d->state->frames.empty()) {
          pic = std::move(d->state->frames.front());
          d->state->frames.pop_front();
        }
      }
      if (!pic) {
        if (d->ended() && d->queued() == 0) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      const double t0 = thread_cpu_us();
      auto& store = h.world().res_mut<gfx::Assets<gfx::Texture>>().bypass_change_detection();
      if (gfx::Texture* t = store.get_mut(tex); t && pic->size() == t->pixels.size()) t->pixels = std::move(*pic);
      h.frame();
      main_us += thread_cpu_us() - t0;
      ++pictures;
    }
  }
  state.counters["main_us_per_picture"] = pictures ? main_us / static_cast<double>(pictures) : 0.0;
  state.counters["pictures"] = static_cast<double>(pictures);
}

void BM_FfmpegAlone(benchmark::State& state) {
  (void)hd_clip();
  auto plan = media::plan_decoder("ffmpeg", "video:" + hd_clip().string(), 0.0f, std::nullopt, false,
                                  media::LiveEnv::system());
  std::vector<std::string> argv = plan->argv;
  argv.back() = "/dev/null";
  argv.insert(argv.end() - 1, "-y");
  for (auto _ : state) benchmark::DoNotOptimize(platform::run(argv, std::chrono::minutes(5)));
}

const fs::path& long_clip() {
  static const fs::path p = clip("1080p", "testsrc2=size=1920x1080:rate=30", 120);
  return p;
}

void BM_GrabsOnTwoWorkers(benchmark::State& state) {
  (void)long_clip();  // made before the timing
  std::uint32_t round = 0;
  for (auto _ : state) {
    media::FrameGrabber g;
    ++round;
    for (std::uint32_t i = 0; i < 20; ++i) g.request(long_clip().string(), i * 6000 + round);
    std::size_t got = 0;
    while (got < 20) {
      got += g.collect().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void BM_GrabsOneByOne(benchmark::State& state) {
  (void)long_clip();
  for (auto _ : state)
    for (std::uint32_t i = 0; i < 20; ++i)
      benchmark::DoNotOptimize(media::grab_once("ffmpeg", long_clip().string(), i * 6000, std::chrono::seconds(20)));
}

void BM_LoopSwap(benchmark::State& state) {
  static const fs::path short_clip = clip("2s", "testsrc2=size=1280x720:rate=30", 2);
  std::vector<double> ordinary, swaps;
  for (auto _ : state) {
    ecs::App app;
    double now = 0.0;
    app.set_clock([&] { return now; });
    ecs::World& w = app.world();
    w.init_resource<gfx::Assets<gfx::Texture>>();
    w.init_resource<gfx::Assets<gfx::CustomMaterial>>();
    w.init_resource<model::ModelState>();
    w.init_resource<model::Edit>();
    w.init_resource<media::VideoCtl>();
    w.init_resource<project::Project>();
    app.add_systems(ecs::Schedule::Update, ecs::system(media::kUpdateName, media::update));
    if (!app.build().ok()) return;
    const std::string key = "video:" + short_clip.string();
    media::MediaStream s;
    s.decoder = std::move(*media::spawn_decoder(key, 0.0f, std::nullopt, false));
    s.key = key;
    s.image = w.res_mut<gfx::Assets<gfx::Texture>>()->add(media::dark_texture(16, 16));
    s.target = w.spawn(ecs::Transform{});
    s.is_file = true;
    const ecs::Entity e = w.spawn(std::move(s));
    for (int i = 0; i < 200; ++i) {
      media::MediaStream& st = *w.get_mut<media::MediaStream>(e);
      // Wait (outside the timing) until the picture this frame takes, and
      // next's first picture, are there.
      for (;;) {
        const bool next_ready = !st.next || st.next->queued() > 0 || st.next->ended();
        const bool current_ready = st.decoder.info() && (st.decoder.queued() > 0 || st.decoder.ended());
        if ((next_ready && current_ready) || (st.decoder.ended() && !st.decoder.info())) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      const media::DecoderState* before = st.decoder.state.get();
      now += 1.0 / 30.0;
      const auto t0 = std::chrono::steady_clock::now();
      app.update();
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      const bool swapped = w.get<media::MediaStream>(e)->decoder.state.get() != before;
      (swapped ? swaps : ordinary).push_back(us);
    }
  }
  std::sort(ordinary.begin(), ordinary.end());
  state.counters["median_us"] = ordinary.empty() ? 0.0 : ordinary[ordinary.size() / 2];
  state.counters["worst_swap_us"] = swaps.empty() ? 0.0 : *std::max_element(swaps.begin(), swaps.end());
  state.counters["swaps"] = static_cast<double>(swaps.size());
}

}  // namespace

BENCHMARK(BM_DecoderIntoTexture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FfmpegAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GrabsOnTwoWorkers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GrabsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoopSwap)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
