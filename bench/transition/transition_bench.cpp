// A cross-fade's cost on the GPU: the renderer's test scene at 1280 x 720
// drawn by the live camera, the output window (the offscreen display's
// 1024 x 768) and the stream (720p, sent to a share of this run), against
// the same frame while a change runs (the outgoing copy of the scene drawn
// twice more, into the window's overlay and the stream's, and composited
// over the stream), and the frame on which transition::begin starts the
// change.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "ecs/hierarchy.h"
#include "gfx/render/testing.h"
#include "gfx/display.h"
#include "live/live.h"
#include "live/output.h"
#include "live/systems/output.h"
#include "record/record.h"
#include "stream/stream.h"
#include "model/view.h"
#include "project/config.h"
#include "transition/cross.h"
#include "transition/systems/systems.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

// The test scene under one root entity (as a loaded scene is).
ecs::Entity scene_under_a_root(gfx::testing::Headless& h) {
  ecs::World& w = h.world();
  std::set<ecs::Entity> before;
  w.query<ecs::Entity>().each([&](ecs::Entity e) { before.insert(e); });
  gfx::testing::spawn_test_scene(h);
  std::vector<ecs::Entity> made;
  w.query<ecs::Entity>().each([&](ecs::Entity e) {
    if (!before.count(e)) made.push_back(e);
  });
  const ecs::Entity root = w.spawn(ecs::Transform{}, ecs::GlobalTransform{});
  for (const ecs::Entity e : made)
    if (!w.get<ecs::Parent>(e)) w.add_child(root, e);
  return root;
}

struct Show {
  gfx::testing::Headless h{{1280, 720}};
  ecs::Entity main{};
  Show() {
    ecs::World& w = h.world();
    w.insert_resource(live::Live{project::Config{}});
    w.init_resource<transition::Cross>();
    w.init_resource<model::ModelState>();
    w.init_resource<model::LoadRequest>();
    w.init_resource<analysis::Settings>();
    w.init_resource<live::OutputImage>();
    w.init_resource<record::Recorder>();
    stream::Stream st;
    st.loaded = true;
    st.spout = true;
    st.format = 1;  // 1280 x 720
    st.sender_name = "kelvaro-bench-fondu-" + std::to_string(getpid());
    w.insert_resource(std::move(st));
    stream::add_readback_observer(h.app());
    h.app().add_systems(ecs::Schedule::Update,
                        ecs::chain(ecs::system(stream::kManage, stream::manage),
                                   ecs::system(stream::kDeliver, stream::deliver),
                                   ecs::system(transition::kBegin, transition::begin),
                                   ecs::system(live::kOutputImage, live::output_image),
                                   ecs::system(live::kSyncOutput, live::sync_output),
                                   ecs::system(transition::kRun, transition::run)));
    gfx::Camera cam = gfx::testing::test_scene_camera();
    cam.target = gfx::WindowTarget{};
    main = w.spawn(cam, gfx::testing::test_scene_view(), ecs::GlobalTransform{}, model::MainCam{});
    w.res_mut<model::ModelState>()->root = scene_under_a_root(h);
    {
      auto display = w.res_mut<gfx::Display>();
      live::open_output_window(w.res_mut<live::Live>().bypass_change_detection(), display.bypass_change_detection());
    }
    h.frame(3);
    glFinish();
  }
  // Starts a change whose new scene is the test scene again, never ready,
  // so the overlay stays for the whole measure.
  void start_change() {
    ecs::World& w = h.world();
    w.res_mut<live::Live>()->cross_request = true;
    h.frame();
    scene_under_a_root(h);
    w.res_mut<model::ModelState>()->ready = false;
  }
};

void BM_SteadyFrame(benchmark::State& state) {
  Show s;
  if (!s.h.ok()) return state.SkipWithError("pas d'affichage");
  for (auto _ : state) {
    s.h.frame();
    glFinish();
  }
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWithACrossFade(benchmark::State& state) {
  Show s;
  if (!s.h.ok()) return state.SkipWithError("pas d'affichage");
  s.start_change();
  s.h.frame(3);
  glFinish();
  for (auto _ : state) {
    s.h.frame();
    glFinish();
  }
  state.counters["outgoing"] = static_cast<double>(s.h.world().res<transition::Cross>()->entities.size());
}
BENCHMARK(BM_FrameWithACrossFade)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame of the request: the scene moved, its camera and overlay made.
void BM_FrameThatStartsTheChange(benchmark::State& state) {
  Show s;
  if (!s.h.ok()) return state.SkipWithError("pas d'affichage");
  ecs::World& w = s.h.world();
  for (auto _ : state) {
    state.PauseTiming();
    // Put the outgoing scene back in the live view.
    auto cross = w.res_mut<transition::Cross>();
    if (cross->root) {
      const ecs::Entity root = *cross->root;
      cross->root.reset();
      const std::vector<ecs::Entity> cams = std::move(cross->entities);
      cross->entities.clear();
      for (const ecs::Entity e : cams) w.despawn(e);
      cross->images.clear();
      cross->overlay.reset();
      w.res_mut<model::ModelState>()->root = root;
    }
    s.h.frame();
    glFinish();
    w.res_mut<live::Live>()->cross_request = true;
    state.ResumeTiming();
    s.h.frame();
    glFinish();
  }
}
BENCHMARK(BM_FrameThatStartsTheChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
