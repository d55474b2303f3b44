// The kinds painted on one quad, with timer queries: one 640 x 360 view
// covered by each of the five patterns of mode 12 and each of the ten
// fly-through spaces of mode 13, against the same view covered by a
// flat-colour quad (mode 1) in the same run (goal: within 10x for a
// pattern, 40x for a space; the GPU time of a whole frame, so the clear and
// the picture's own passes are in both). Each row's `ratio` counter is its
// time over the flat quad's. The counts of the bad-input cases at 1e6 are
// timed too (goal: a frame under a second at 160 x 90; here 16 times the
// pixels). And the compile and link of web.glsl with all
// its modes, with one draw so that a driver that builds its code at the
// first draw (llvmpipe) does so (goal under 10 s on llvmpipe).
#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ecs/transform.h"
#include "gfx/render/gl.h"
#include "gfx/render/shader_loader.h"
#include "gfx/render/testing.h"
#include "harness.h"
#include "web/batch.h"
#include "web/geometry.h"
#include "web/lot2/scenes.h"
#include "web/scenes.h"
#include "web/systems/systems.h"

namespace {

// Each kind at its defaults, then the counts of the bad-input cases at
// 1e6 (goal: a frame well under a second, bounded by the shader's loops).
struct Row {
  const char* kind;
  const char* label;
  const char* key = nullptr;  // a parameter stored at 1e6
};
const Row kRows[] = {{"kaleidoscope", "kaleidoscope"},
                     {"op-art", "op-art"},
                     {"rayons", "rayons"},
                     {"cellules", "cellules"},
                     {"lave", "lave"},
                     {"esp-spheres", "esp-spheres"},
                     {"esp-treillis", "esp-treillis"},
                     {"esp-colonnes", "esp-colonnes"},
                     {"esp-fractale", "esp-fractale"},
                     {"esp-alveoles", "esp-alveoles"},
                     {"esp-ondes", "esp-ondes"},
                     {"esp-anneaux", "esp-anneaux"},
                     {"esp-nebuleuse", "esp-nebuleuse"},
                     {"esp-kaleido", "esp-kaleido"},
                     {"esp-rubans", "esp-rubans"},
                     {"kaleidoscope", "kaleidoscope faces 1e6", "faces"},
                     {"rayons", "rayons branches 1e6", "branches"},
                     {"esp-kaleido", "esp-kaleido symetries 1e6", "symetries"},
                     {"esp-colonnes", "esp-colonnes piliers 1e6", "piliers"},
                     {"esp-fractale", "esp-fractale niveaux 1e6", "niveaux"}};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
constexpr int kFlat = -1;

// Every kind built at its defaults and stepped once with sound, plus the
// flat quad, each under a root of its own; one shown at a time.
struct Quads {
  gfx::testing::Headless h{{32, 32}};
  std::vector<ecs::Entity> roots;  // the flat quad first, then kRows
  std::vector<web::AnimBox> anims;
  ecs::Entity cam;
  gfx::gl::Object query;
  double flat_seconds = 0.0;

  Quads() {
    if (!h.ok()) return;
    web::add_to_app(h.app());
    cam = h.camera(h.image({640, 360}), {0, 0, 6}, glm::vec3(0.0f), gfx::testing::Headless::plain_camera());
    ecs::World& w = h.world();
    ecs::Commands cmd(w);
    auto& meshes = *w.res_mut<gfx::Assets<gfx::Mesh>>();
    auto& mats = *w.res_mut<gfx::Assets<web::WebMat>>();
    auto& gpu = *w.res_mut<gfx::Assets<gfx::CustomMaterial>>();
    const auto root = [&](float scale) {
      ecs::Transform t;
      t.scale = glm::vec3(scale, scale, 1.0f);
      return w.spawn(t, ecs::Visibility::Hidden);
    };
    const std::array<glm::vec4, 3> palette{glm::vec4(0.02f, 0.02f, 0.05f, 1), glm::vec4(1.0f, 0.5f, 0.1f, 1),
                                           glm::vec4(0.2f, 0.3f, 1.0f, 1)};
    {
      // The flat quad, scaled past the view's edges (the camera is 6 away).
      web::BuildCtx ctx{.commands = cmd, .meshes = meshes, .mats = mats, .gpu = gpu, .root = root(12.0f),
                        .kind = "kaleidoscope", .palette = palette};
      web::spawn_mesh(ctx, ctx.root, web::quad(), web::add_material(ctx, {.mode = 1}));
      roots.push_back(ctx.root);
    }
    std::array<float, 64> spectrum{};
    spectrum.fill(0.5f);
    web::SceneTransforms transforms{w, 0, 1};
    web::SceneEnv env;
    web::Rng rng{web::kRootSeed};
    for (const Row& row : kRows) {
      project::Look look;
      if (row.key) look.params[row.key] = 1e6f;
      web::BuildCtx ctx{.look = look, .commands = cmd, .meshes = meshes, .mats = mats, .gpu = gpu,
                        .root = root(1.0f), .kind = row.kind, .palette = palette};
      const char* kind = row.kind;
      anims.push_back(std::move(*web::lot2::build(kind, ctx)));
      roots.push_back(ctx.root);
      web::FrameCtx f{.look = look, .kind = kind, .spectrum = spectrum};
      f.palette = palette;
      f.time = 3.0f;
      f.dt = 1.0f / 60.0f;
      f.bass = 0.6f;
      f.mid = 0.4f;
      f.beat = 0.5f;
      f.reactivity = 1.0f;
      f.speed = 1.0f;
      web::AnimWorld aw{.root = ctx.root, .meshes = meshes, .mats = mats, .transforms = transforms, .env = env,
                        .rng = rng};
      anims.back()->animate(f, aw);
    }
    cmd.apply();
    query = gfx::gl::make_query(GL_TIME_ELAPSED);
    h.frame(3);  // programs built, meshes uploaded
  }
  void show(int which) {
    for (std::size_t i = 0; i < roots.size(); ++i)
      h.world().insert(roots[i], static_cast<int>(i) == which + 1 ? ecs::Visibility::Visible : ecs::Visibility::Hidden);
    h.frame(2);
  }
  // GPU seconds of one frame.
  double frame() { return lot2_bench::gpu_frame(h, query); }
};

Quads& quads() {
  static Quads* q = new Quads();  // kept to the end: the GL context outlives the benchmarks
  return *q;
}

// Arg -1 is the flat quad (run first), then the rows.
void BM_QuadFrame(benchmark::State& state) {
  Quads& q = quads();
  if (!q.h.ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  q.show(which);
  double total = 0.0;
  for (auto _ : state) {
    const double s = q.frame();
    total += s;
    state.SetIterationTime(s);
  }
  const double mean = state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
  if (which == kFlat) q.flat_seconds = mean;
  state.SetLabel(which == kFlat ? "flat quad (mode 1)" : kRows[which].label);
  if (q.flat_seconds > 0.0) state.counters["ratio"] = mean / q.flat_seconds;
}
BENCHMARK(BM_QuadFrame)->DenseRange(kFlat, kRowCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Compile and link of web.glsl (every mode), then one draw of a quad in
// mode 12; each run's source differs by a comment, so no cache answers.
void BM_WebShaderBuild(benchmark::State& state) {
  Quads& q = quads();  // its context
  if (!q.h.ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  const gfx::ShaderLoader loader(gfx::default_shader_dir());
  auto vs = loader.stage("web.glsl", gfx::ShaderStage::Vertex);
  auto fs = loader.stage("web.glsl", gfx::ShaderStage::Fragment);
  if (!vs || !fs) {
    state.SkipWithError("web.glsl not found");
    return;
  }
  gfx::gl::Object vao = gfx::gl::make_vertex_array();
  gfx::gl::Object vbo = gfx::gl::make_buffer();
  gfx::gl::Object block = gfx::gl::make_buffer();
  const float corners[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
  glBindVertexArray(vao.id());
  glBindBuffer(GL_ARRAY_BUFFER, vbo.id());
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  std::vector<std::uint8_t> values(web::kWebMatBytes, 0);
  const std::uint32_t mode = 12;
  std::memcpy(values.data() + web::WebMat::kExtra, &mode, sizeof(mode));
  glBindBuffer(GL_UNIFORM_BUFFER, block.id());
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(values.size()), values.data(), GL_STATIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 1, block.id());
  int run = 0;
  for (auto _ : state) {
    // The driver keeps built programs on disk between runs: the tag names
    // this moment too.
    const std::string tag = "\n// run " + std::to_string(run++) + " at " +
                            std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "\n";
    const auto start = std::chrono::steady_clock::now();
    auto program = gfx::gl::build_program(*vs + tag, *fs + tag, "web.glsl");
    if (!program) {
      state.SkipWithError(program.error().c_str());
      return;
    }
    glUseProgram(program->id());
    glViewport(0, 0, 16, 16);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    glUseProgram(0);
  }
  glBindVertexArray(0);
}
BENCHMARK(BM_WebShaderBuild)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
