// Thick lines: one animate step of "neurones" at 300 neurons with 6 links
// each and 400 impulses against a memcpy of the bytes its meshes then hold
// (goal within 3x); and, with timer queries, 10,000 segments drawn by the
// thick-line mode 11 against the same segments drawn as mode 1 lines in the
// same run (goal within 3x; the GPU time of a whole frame, so the clear and
// the picture's own passes are in both).
#include <epoxy/gl.h>

#include <memory>

#include <benchmark/benchmark.h>

#include "ecs/transform.h"
#include "gfx/render/gl.h"
#include "gfx/render/testing.h"
#include "harness.h"
#include "web/systems/systems.h"

namespace {

using lot2_bench::BM_Animate;

// Impulsions 40 on a beat every 6th frame: the 400 impulses stay full.
const std::map<std::string, float> kNetwork{{"n", 300.0f}, {"liens", 6.0f}, {"impulsions", 40.0f}};
constexpr int kGrown = 1200;  // 20 s: the network full and renewing
BENCHMARK_CAPTURE(BM_Animate, neurones, "neurones", kNetwork, kGrown, 6u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animate, neurones_memcpy, "neurones", kNetwork, kGrown, 6u, true)
    ->Unit(benchmark::kMicrosecond);

// 10,000 segments across a 1280 x 720 view, once as thick lines of width 2
// (pixels of a 1080-line picture) and once as lines, one shown at a time.
struct Strokes {
  gfx::testing::Headless h{{32, 32}};
  web::lot2::DynMesh thick, thin;
  ecs::Entity cam;
  gfx::gl::Object query;

  Strokes() {
    if (!h.ok()) return;
    web::add_to_app(h.app());
    cam = h.camera(h.image({1280, 720}), {0, 0, 6}, glm::vec3(0.0f), gfx::testing::Headless::plain_camera());
    ecs::World& w = h.world();
    ecs::Commands cmd(w);
    web::BuildCtx ctx{.materials = {},
                      .look = {},
                      .commands = cmd,
                      .meshes = *w.res_mut<gfx::Assets<gfx::Mesh>>(),
                      .mats = *w.res_mut<gfx::Assets<web::WebMat>>(),
                      .gpu = *w.res_mut<gfx::Assets<gfx::CustomMaterial>>(),
                      .root = w.spawn(ecs::Transform{}, ecs::Visibility::Visible),
                      .kind = "couloir",
                      .palette = {},
                      .fog = std::nullopt,
                      .env = {},
                      .rng = web::Rng(web::kBuildSeed)};
    thick = web::lot2::spawn_ribbon_mesh(ctx);
    thin = web::lot2::spawn_lines(ctx);
    std::vector<web::lot2::Segment> segments(10000);
    web::Rng rng(5);
    for (auto& s : segments) {
      const glm::vec3 a(8 * rng.next_f32() - 4, 4.5f * rng.next_f32() - 2.25f, 2 * rng.next_f32() - 1);
      const glm::vec3 d(rng.next_f32() - 0.5f, rng.next_f32() - 0.5f, 0.0f);
      s = {a, a + 0.6f * d, {0.8f, 0.4f, 0.1f}, {0.1f, 0.3f, 0.9f}};
    }
    web::lot2::write_quads(thick, ctx.meshes, segments, 2.0f);
    web::lot2::write_segments(thin, ctx.meshes, segments);
    cmd.apply();
    query = gfx::gl::make_query(GL_TIME_ELAPSED);
    h.frame(3);  // programs built, meshes uploaded
  }
  void show(bool thick_lines) {
    h.world().insert(thick.entity, thick_lines ? ecs::Visibility::Visible : ecs::Visibility::Hidden);
    h.world().insert(thin.entity, thick_lines ? ecs::Visibility::Hidden : ecs::Visibility::Visible);
    h.frame(2);
  }
  // GPU seconds of one frame.
  double frame() { return lot2_bench::gpu_frame(h, query); }
};

Strokes& strokes() {
  static Strokes* s = new Strokes();  // kept to the end: the GL context outlives the benchmarks
  return *s;
}

void BM_DrawSegments(benchmark::State& state) {
  Strokes& s = strokes();
  if (!s.h.ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  s.show(state.range(0) == 11);
  for (auto _ : state) state.SetIterationTime(s.frame());
}
BENCHMARK(BM_DrawSegments)->Arg(11)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
