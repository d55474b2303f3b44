// Each library kind at its catalogue maxima: its build against a memcpy of
// the bytes its meshes hold (goal within 5x), the builder alone and inside
// a whole small app, and one frame of web::animate with its animator (goal
// under 0.25 of a 16.7 ms frame). The per-frame mesh writes of the heavy
// batches against a memcpy of the bytes they write (goal within 3x), and
// the six moving-shape kinds and the six structure kinds at their defaults
// animated together (goal under 0.5 of a frame); the constellation's link
// search against a plain loop over the same pairs (goal within 1.5x). The
// kinds drawn mostly by their shading modes: builds (goal within 5x), the
// jellyfish's tentacle rewrite, the star field's batch and one landscape
// scroll step against a memcpy of what they write (goal within 3x), the
// seven at their defaults together (goal under 0.5 of a frame), and the
// frame time of the periodic surfaces and of the sea at 640x360 against a
// bare clear-and-present of the same window (reported only: software
// renderer).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "ecs/query.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "gfx/render/testing.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"
#include "web/kinds.h"
#include "web/scenes.h"
#include "web/systems/systems.h"

namespace {

// The last argument 0 keeps a value already set in the environment, so another SDL driver can
// still be chosen from the shell. As a namespace constant it is initialised before main, hence
// before BM_FrameAt640 opens a window.
[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

// Maps a kind to the parameters that make it heaviest. The kind names exclude one another, so one
// test at most assigns look.params. A kind with no line here, such as "ocean" or "gyroide", gets
// an empty Look, so its "maxima" benches run on the same parameters as its defaults.
project::Look maxima(const std::string& kind) {
  project::Look look;
  if (kind == "orbites") look.params = {{"n", 60.0f}, {"forme", 0.0f}};
  if (kind == "asteroides") look.params = {{"n", 1500.0f}, {"forme", 0.0f}};
  if (kind == "averse") look.params = {{"n", 4000.0f}};
  if (kind == "lanternes") look.params = {{"n", 800.0f}, {"reflets", 1.0f}};
  if (kind == "prairie") look.params = {{"n", 15000.0f}, {"fleurs", 0.3f}};
  if (kind == "tambour") look.params = {{"n", 80.0f}, {"anneaux", 3.0f}};
  if (kind == "constellation") look.params = {{"n", 2000.0f}, {"liens", 2.0f}};
  if (kind == "eclats") look.params = {{"n", 600.0f}, {"forme", 2.0f}};
  if (kind == "essaim") look.params = {{"n", 5000.0f}, {"individus", 1.0f}};
  if (kind == "geode") look.params = {{"n", 3000.0f}};
  if (kind == "mur") look.params = {{"grille", 2.0f}, {"forme", 1.0f}};
  if (kind == "systeme") look.params = {{"n", 8.0f}, {"lunes", 1.0f}};
  if (kind == "relief") look.params = {{"res", 2.0f}};
  if (kind == "champ") look.params = {{"densite", 2.0f}};
  if (kind == "trou-noir") look.params = {{"n", 90.0f}, {"jets", 1.0f}};
  if (kind == "meduse") look.params = {{"n", 60.0f}, {"meduses", 10.0f}};
  if (kind == "hyperespace") look.params = {{"n", 4000.0f}};
  return look;
}

// Each of these three lists is put into one Scene, so its kinds share a world and are animated in
// the same frame. The strings must match the names that maxima() and the builders know.
const std::vector<std::string> kMovingShapes = {"orbites", "averse", "lanternes", "prairie", "asteroides", "tambour"};
const std::vector<std::string> kStructures = {"constellation", "eclats", "essaim", "geode", "mur", "systeme"};
const std::vector<std::string> kShaded = {"relief", "ocean", "champ", "gyroide", "trou-noir", "meduse", "hyperespace"};

// Kinds built in an app of their own, or in a host app that already has
// its renderer (a headless one) and then brings its own camera.
struct Scene {
  // Null when a host app is lent. It must stay declared before app: members are initialised in
  // declaration order, and app binds to *own when there is no host.
  std::unique_ptr<ecs::App> own;
  ecs::App& app;
  // Time in seconds, moved by hand. The clock given to the app holds its own share of this
  // pointer, so a host app that outlives the Scene never reads a freed value.
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  // One kind in an app of its own, the form nearly all benches use. For a host app the vector
  // constructor has to be called directly.
  explicit Scene(const std::string& kind, bool at_maxima = true)
      : Scene(std::vector<std::string>{kind}, at_maxima) {}
  // Fills the world with what the two systems read, then spawns the kinds, but builds no scene
  // yet: that happens in the first update. Callers must therefore run a frame before they use
  // anim() or mesh_bytes().
  Scene(const std::vector<std::string>& kinds, bool at_maxima, ecs::App* host = nullptr)
      : own(host ? nullptr : std::make_unique<ecs::App>()), app(host ? *host : *own) {
    // With this clock time stands still between frames, so the animation steps do not depend on
    // how fast the machine runs the bench.
    app.set_clock([n = now] { return *n; });
    web::add_to_app(app);
    // The chain puts build ahead of animate, so a kind spawned before a frame is built and takes
    // its first step in that same update.
    app.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(web::kBuildSystem, web::build),
                                                      ecs::system(web::kAnimateSystem, web::animate)));
    ecs::World& w = app.world();
    model::ModelState live;
    // From here on the inputs are constants: speed, intensity and sound levels are not zero and do
    // not change between frames, so runs animate from the same values.
    live.speed = 1.0f;
    live.intensity = 1.0f;
    w.insert_resource(live);
    w.insert_resource(model::Edit{});
    analysis::Bands bands;
    bands.bass = 0.8f;
    bands.beat = 0.5f;
    bands.spec.fill(0.4f);
    w.insert_resource(bands);
    w.insert_resource(analysis::Settings{});
    w.insert_resource(project::Project{});
    // A host gets no camera here; its caller must mark one with model::MainCam, as BM_FrameAt640
    // does. Adding one in both cases would leave that app with two main cameras.
    if (!host) w.spawn(gfx::Camera{}, ecs::Transform{}, ecs::GlobalTransform{}, model::MainCam{});
    const std::array<glm::vec4, 3> palette{glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0, 1), glm::vec4(0, 0, 1, 1)};
    for (const std::string& kind : kinds) {
      ecs::Commands cmd(w);
      // With at_maxima false the kind receives an empty Look, which is how the "AtDefaults"
      // benches ask for its default parameters.
      procedural::spawn_galaxy(kind, palette, at_maxima ? maxima(kind) : project::Look{}, std::nullopt, cmd,
                               *w.res_mut<gfx::Assets<gfx::Mesh>>(), *w.res_mut<gfx::Assets<gfx::CustomMaterial>>());
      // The spawn is recorded in cmd, and applying it here puts the entities in the world before
      // the next kind is added and before the first frame.
      cmd.apply();
    }
  }
  // Finds the animator of type T by trying the one held by each root, and returns the first that
  // fits. The reference points into the scene itself, so it is good only while that root keeps the
  // same animator. Aborts if none fits, which stops the bench rather than let it time the wrong
  // thing.
  template <typename T>
  T& anim() {
    // A dynamic_cast of a null pointer gives null, so a root that holds no animator is passed
    // over.
    for (auto [r] : app.world().query<web::WebRoot>())
      if (auto* a = dynamic_cast<T*>(r.anim.get())) return *a;
    std::abort();
  }
  // The clock moves first, so the update sees a step of exactly one sixtieth of a second. In a
  // host app BM_FrameAt640 moves the clock itself and lets the host run the frame.
  void frame() {
    *now += 1.0 / 60.0;
    app.update();
  }
  // Vertex and index bytes of every mesh the scene drew.
  std::size_t mesh_bytes() {
    // The sum runs over entities that draw a mesh, so it needs at least one frame to have built
    // them. A mesh drawn by several entities counts once for each.
    std::size_t bytes = 0;
    const auto* meshes = app.world().res<gfx::Assets<gfx::Mesh>>();
    for (auto [m] : app.world().query<const gfx::Mesh3d>()) {
      const gfx::Mesh* mesh = meshes->get(m.mesh);
      // A handle whose mesh is not in the store adds nothing.
      if (!mesh) continue;
      // Every vertex is charged 56 bytes, for two vec3, two vec2 and one vec4, whichever
      // attributes the mesh really has, and every index 4. A mesh of 1,000 vertices and 3,000
      // indices gives 56,000 + 12,000 = 68,000 bytes.
      bytes += mesh->vertex_count() * (12 + 12 + 8 + 8 + 16) + mesh->index_count() * 4;
    }
    return bytes;
  }
};

// The whole life of a Scene is timed: making the app, spawning, the first update and, at the end
// of each iteration, its destruction. BM_Builder times the builder without these.
void BM_Build(benchmark::State& state, const std::string& kind) {
  for (auto _ : state) {
    Scene s(kind);
    s.frame();  // builds it, and a first step
    benchmark::DoNotOptimize(s.app.world());
  }
}

// The floor for BM_Build of the same kind. The scene is made only to learn its size and stays
// outside the timed loop.
void BM_MemcpyMeshBytes(benchmark::State& state, const std::string& kind) {
  Scene s(kind);
  s.frame();
  s.frame();
  const std::size_t bytes = s.mesh_bytes();
  std::vector<std::uint8_t> src(bytes, 1);
  for (auto _ : state) {
    // The destination is allocated and zeroed anew in each iteration, so this floor also pays for
    // fresh memory, as a build does. memcpy_loop differs here: it reuses its buffers.
    std::vector<std::uint8_t> dst(bytes);
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Two frames run before timing, so the build and the first step are not counted. An iteration is
// then a full app update, scheduling included, not web::animate alone.
void BM_Animate(benchmark::State& state, const std::string& kind) {
  Scene s(kind);
  s.frame();
  s.frame();
  for (auto _ : state) s.frame();
}

// The builder alone, in a bare world (no app, no systems).
struct Bare {
  // The order of these members matters: commands is bound to world, and ctx is filled from all of
  // those above it, so ctx has to stay last.
  ecs::World world;
  ecs::Commands commands{world};
  gfx::Assets<gfx::Mesh> meshes;
  gfx::Assets<web::WebMat> mats;
  gfx::Assets<gfx::CustomMaterial> gpu;
  web::BuildCtx ctx;
  // Uses the same maxima and the same palette as Scene, so the builder has the same work here as
  // inside the app.
  explicit Bare(const std::string& kind)
      : ctx{.look = maxima(kind),
            .commands = commands,
            .meshes = meshes,
            .mats = mats,
            .gpu = gpu,
            .root = world.spawn(),
            .kind = kind,
            .palette = {glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0, 1), glm::vec4(0, 0, 1, 1)}} {}
};

// Only the call to the builder is timed. Making and destroying the world and the asset stores
// happens with the timer paused.
void BM_Builder(benchmark::State& state, const std::string& kind) {
  for (auto _ : state) {
    state.PauseTiming();
    auto bare = std::make_unique<Bare>(kind);
    state.ResumeTiming();
    // The bench never applies bare->commands, so carrying out what the builder leaves queued there
    // is not part of this figure.
    web::AnimBox anim = web::scenes::build(kind, bare->ctx);
    benchmark::DoNotOptimize(anim.get());
    state.PauseTiming();
    // The animator goes before the world and the asset stores it was built with, so it never
    // outlives them.
    anim.reset();
    bare.reset();
    state.ResumeTiming();
  }
}

// Positions, normals and colours of every vertex a batch writes.
std::size_t written_bytes(Scene& s, const web::ShapeBatch& b) {
  // Needs a frame to have run, since the batch's mesh is looked up in the store by its handle.
  const gfx::Mesh* m = s.app.world().res<gfx::Assets<gfx::Mesh>>()->get(b.mesh);
  // That is 40 bytes a vertex, so 1,000 vertices give 40,000. Texture coordinates and indices are
  // left out, unlike in mesh_bytes(). A missing mesh counts as 0.
  return m ? m->vertex_count() * (12 + 12 + 16) : 0;
}

// The floor for the write benches. Both buffers are allocated once, before the loop, because a
// batch also rewrites storage that already exists.
void memcpy_loop(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> src(bytes, 1), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    // These two calls make the compiler treat the copied bytes as used; without them it could drop
    // the memcpy.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Times only the writing of the batches into their meshes. No frame runs inside the loop, so the
// same state is written again each time. The pointers lead into the animators of s, which must
// stay alive and must not be rebuilt meanwhile.
void write_loop(benchmark::State& state, Scene& s, std::vector<web::ShapeBatch*> batches) {
  // Gives access to the store without marking it as changed, so the loop does not include change
  // tracking on the resource.
  auto& meshes = s.app.world().res_mut<gfx::Assets<gfx::Mesh>>().bypass_change_detection();
  // Summed once before the loop, which relies on write() leaving the number of vertices as it was.
  std::size_t bytes = 0;
  for (web::ShapeBatch* b : batches) bytes += written_bytes(s, *b);
  for (auto _ : state) {
    for (web::ShapeBatch* b : batches) b->write(meshes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Only the grass batch is written, and BM_MemcpyPrairie counts that same batch; the two must name
// the same one for their ratio to mean anything.
void BM_WritePrairie(benchmark::State& state) {
  Scene s("prairie");
  s.frame();
  s.frame();
  write_loop(state, s, {&s.anim<web::scenes::Prairie>().grass_batch});
}
// One frame is enough here and in the other memcpy benches: they need only the vertex count of the
// built mesh, not an animation under way.
void BM_MemcpyPrairie(benchmark::State& state) {
  Scene s("prairie");
  s.frame();
  memcpy_loop(state, written_bytes(s, s.anim<web::scenes::Prairie>().grass_batch));
}
void BM_WriteTambour(benchmark::State& state) {
  Scene s("tambour");
  s.frame();
  s.frame();
  write_loop(state, s, {&s.anim<web::scenes::Tambour>().batch});
}
void BM_MemcpyTambour(benchmark::State& state) {
  Scene s("tambour");
  s.frame();
  memcpy_loop(state, written_bytes(s, s.anim<web::scenes::Tambour>().batch));
}
void BM_WriteAverse(benchmark::State& state) {
  Scene s("averse");
  s.frame();
  s.frame();
  auto& a = s.anim<web::scenes::Averse>();
  // Both batches are written in every iteration, so the floor below adds up the bytes of both.
  write_loop(state, s, {&a.drop_batch, &a.splash_batch});
}
void BM_MemcpyAverse(benchmark::State& state) {
  Scene s("averse");
  s.frame();
  auto& a = s.anim<web::scenes::Averse>();
  memcpy_loop(state, written_bytes(s, a.drop_batch) + written_bytes(s, a.splash_batch));
}

void BM_WriteEssaim(benchmark::State& state) {
  Scene s("essaim");
  s.frame();
  s.frame();
  write_loop(state, s, {&s.anim<web::scenes::Essaim>().batch});
}
void BM_MemcpyEssaim(benchmark::State& state) {
  Scene s("essaim");
  s.frame();
  memcpy_loop(state, written_bytes(s, s.anim<web::scenes::Essaim>().batch));
}
void BM_WriteMur(benchmark::State& state) {
  Scene s("mur");
  s.frame();
  s.frame();
  write_loop(state, s, {&s.anim<web::scenes::Mur>().batch});
}
void BM_MemcpyMur(benchmark::State& state) {
  Scene s("mur");
  s.frame();
  memcpy_loop(state, written_bytes(s, s.anim<web::scenes::Mur>().batch));
}
void BM_WriteGeode(benchmark::State& state) {
  Scene s("geode");
  s.frame();
  s.frame();
  write_loop(state, s, {&s.anim<web::scenes::Geode>().batch});
}
void BM_MemcpyGeode(benchmark::State& state) {
  Scene s("geode");
  s.frame();
  memcpy_loop(state, written_bytes(s, s.anim<web::scenes::Geode>().batch));
}

// The link search of 2,000 points of the sphere at the widest links against
// a plain loop over the same pairs.
std::vector<glm::vec3> spiral2000() {
  // A whole scene is built just to obtain its points, and they are returned as a copy because the
  // Scene dies here. The count comes from "n" in maxima(), and kWidestLinks divides by the same
  // 2,000: change them together.
  Scene s("constellation");
  s.frame();
  return s.anim<web::scenes::Constellation>().points;
}
// A squared distance: 900 / 2000 = 0.45, times 0.022 = 0.0099, times 4 = 0.0396, so points closer
// than about 0.199 are linked. The limit shrinks as the number of points grows.
constexpr float kWidestLinks = (900.0f / 2000.0f) * 0.022f * 4.0f;
void BM_ConstellationLinks(benchmark::State& state) {
  const std::vector<glm::vec3> p = spiral2000();
  for (auto _ : state) benchmark::DoNotOptimize(web::scenes::near_pairs(p, kWidestLinks));
}
// Visits each pair once, since k starts after i: 2,000 points make 2000 * 1999 / 2 = 1,999,000
// pairs. It only counts the links and stores none of them.
void BM_PlainPairLoop2000(benchmark::State& state) {
  const std::vector<glm::vec3> p = spiral2000();
  for (auto _ : state) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
      for (std::size_t k = i + 1; k < p.size(); ++k) {
        const glm::vec3 d = p[k] - p[i];
        // Compares squared lengths, which saves a square root, and adds the result of the test as
        // 0 or 1, so the count needs no branch. A pair exactly at the limit is not counted.
        n += d.x * d.x + d.y * d.y + d.z * d.z < kWidestLinks;
      }
    benchmark::DoNotOptimize(n);
  }
}

// The six kinds run in one app, so a single iteration is the cost of animating them all in one
// frame.
void BM_AnimateStructuresAtDefaults(benchmark::State& state) {
  Scene s(kStructures, false);
  s.frame();
  s.frame();
  for (auto _ : state) s.frame();
}

// The jellyfish at 10 of 60 tentacles: a whole frame, whose work is the
// rewrite of 36,000 line vertices, against a memcpy of their positions and
// colours.
void BM_FrameMeduse(benchmark::State& state) {
  Scene s("meduse");
  s.frame();
  s.frame();
  for (auto _ : state) s.frame();
  const auto& m = s.anim<web::scenes::Meduse>();
  // Lines carry no normals in this count, so a vertex is 28 bytes: 36,000 of them make 1,008,000
  // bytes a frame. BM_MemcpyMeduse must use the same product.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.jellyfish.size() * m.points.size() * (12 + 16)));
}
void BM_MemcpyMeduse(benchmark::State& state) {
  Scene s("meduse");
  s.frame();
  const auto& m = s.anim<web::scenes::Meduse>();
  memcpy_loop(state, m.jellyfish.size() * m.points.size() * (12 + 16));
}
void BM_WriteHyperespace(benchmark::State& state) {
  Scene s("hyperespace");
  s.frame();
  s.frame();
  write_loop(state, s, {&s.anim<web::scenes::Hyperespace>().batch});
}
void BM_MemcpyHyperespace(benchmark::State& state) {
  Scene s("hyperespace");
  s.frame();
  memcpy_loop(state, written_bytes(s, s.anim<web::scenes::Hyperespace>().batch));
}
// A frame of the finest landscape that scrolls one row: the 17,325 heights
// moved and positions rewritten.
void BM_FrameReliefScroll(benchmark::State& state) {
  Scene s("relief");
  s.frame();
  s.frame();
  // This reference is used across the timed frames, so it relies on the scene not being rebuilt
  // during the loop.
  auto& r = s.anim<web::scenes::Relief>();
  for (auto _ : state) {
    // Set again before every frame, because otherwise only some of the frames would scroll and the
    // mean would mix two kinds of work.
    r.acc = 0.02f;  // this frame's 1/60 s brings it past one row
    s.frame();
  }
  // Each point counts 12 bytes of position and 4 of height: 17,325 * 16 = 277,200 bytes a step.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.base.size() * (12 + 4)));
}
// What a scroll step writes: the positions and the moved heights.
void BM_MemcpyReliefScroll(benchmark::State& state) {
  Scene s("relief");
  s.frame();
  memcpy_loop(state, s.anim<web::scenes::Relief>().base.size() * (12 + 4));
}
void BM_AnimateShadedAtDefaults(benchmark::State& state) {
  Scene s(kShaded, false);
  s.frame();
  s.frame();
  for (auto _ : state) s.frame();
}

// A whole frame at 640x360 into the window, finished on the GPU: the
// kind's scene seen by its own camera, or (no kind) the window only
// cleared and presented.
void BM_FrameAt640(benchmark::State& state, const std::string& kind) {
  // Declared before the Scene so that it is destroyed after it: the Scene keeps a reference to
  // this host's app.
  gfx::testing::Headless h({640, 360});
  if (!h.ok()) {
    state.SkipWithError("pas d'affichage");
    return;
  }
  std::unique_ptr<Scene> s;
  if (!kind.empty()) {
    // Built at defaults, in the host's app. The kind is wrapped in a vector because only that
    // constructor accepts a host.
    s = std::make_unique<Scene>(std::vector<std::string>{kind}, false, &h.app());
    // The result is used without a null test, so any name registered for this bench must be a kind
    // that kind_info knows, or be empty.
    const web::SceneKind* info = web::kind_info(kind);
    const ecs::Entity cam = h.camera(h.image({640, 360}), info->camera, info->target, gfx::testing::Headless::plain_camera());
    // The camera is created on an image and then pointed at the window before the first step, so
    // the scene is presented in the same window that the bare case clears.
    h.world().get_mut<gfx::Camera>(cam)->target = gfx::WindowTarget{};
    // Stands in for the camera that Scene does not spawn when it is given a host.
    h.world().insert(cam, model::MainCam{});
  }
  // Moves the scene's clock, then lets the host run its frame. glFinish waits for the GPU, so the
  // drawing is counted in the iteration that asked for it.
  const auto step = [&] {
    if (s) *s->now += 1.0 / 60.0;
    h.frame();
    glFinish();
  };
  // These steps build the scene and take the first-use costs before timing starts.
  for (int i = 0; i < 3; ++i) step();
  for (auto _ : state) step();
  state.SetLabel(kind.empty() ? "clear and present" : kind);
}

void BM_AnimateSixAtDefaults(benchmark::State& state) {
  Scene s(kMovingShapes, false);
  s.frame();
  s.frame();
  for (auto _ : state) s.frame();
}

// The second argument is the name shown after the slash, as in BM_Build/orbites, and the string is
// the kind handed to the function. Build and memcpy share a unit so that their ratio can be read
// straight from the report.
BENCHMARK_CAPTURE(BM_Build, orbites, std::string("orbites"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, orbites, std::string("orbites"))->Unit(benchmark::kMillisecond);
// In microseconds because the goal is a share of a frame: a quarter of 16.7 ms is 4,175.
BENCHMARK_CAPTURE(BM_Animate, orbites, std::string("orbites"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, asteroides, std::string("asteroides"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, asteroides, std::string("asteroides"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, asteroides, std::string("asteroides"))->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_Build, averse, std::string("averse"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, averse, std::string("averse"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, averse, std::string("averse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, lanternes, std::string("lanternes"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, lanternes, std::string("lanternes"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, lanternes, std::string("lanternes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, prairie, std::string("prairie"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, prairie, std::string("prairie"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, prairie, std::string("prairie"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, tambour, std::string("tambour"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, tambour, std::string("tambour"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, tambour, std::string("tambour"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, constellation, std::string("constellation"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, constellation, std::string("constellation"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, constellation, std::string("constellation"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Builder, constellation, std::string("constellation"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, eclats, std::string("eclats"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, eclats, std::string("eclats"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, eclats, std::string("eclats"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Builder, eclats, std::string("eclats"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, essaim, std::string("essaim"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, essaim, std::string("essaim"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, essaim, std::string("essaim"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Builder, essaim, std::string("essaim"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, geode, std::string("geode"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, geode, std::string("geode"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, geode, std::string("geode"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Builder, geode, std::string("geode"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, mur, std::string("mur"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, mur, std::string("mur"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, mur, std::string("mur"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Builder, mur, std::string("mur"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build, systeme, std::string("systeme"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, systeme, std::string("systeme"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, systeme, std::string("systeme"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Builder, systeme, std::string("systeme"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builder, orbites, std::string("orbites"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builder, asteroides, std::string("asteroides"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builder, averse, std::string("averse"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builder, lanternes, std::string("lanternes"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builder, prairie, std::string("prairie"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Builder, tambour, std::string("tambour"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePrairie)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPrairie)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTambour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyTambour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyAverse)->Unit(benchmark::kMillisecond);
// Half of a 16.7 ms frame is 8,350 in this unit; the other two benches at defaults have the same
// goal.
BENCHMARK(BM_AnimateSixAtDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteEssaim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyEssaim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyMur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGeode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyGeode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstellationLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPairLoop2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimateStructuresAtDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, relief, std::string("relief"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, relief, std::string("relief"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, relief, std::string("relief"))->Unit(benchmark::kMicrosecond);
// maxima() holds nothing for this kind, nor for "gyroide", so these three lines measure it at its
// defaults.
BENCHMARK_CAPTURE(BM_Build, ocean, std::string("ocean"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, ocean, std::string("ocean"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, ocean, std::string("ocean"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, champ, std::string("champ"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, champ, std::string("champ"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, champ, std::string("champ"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, gyroide, std::string("gyroide"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, gyroide, std::string("gyroide"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, gyroide, std::string("gyroide"))->Unit(benchmark::kMicrosecond);
// The report name has an underscore, but the kind passed on keeps its hyphen, as maxima() and
// kShaded spell it.
BENCHMARK_CAPTURE(BM_Build, trou_noir, std::string("trou-noir"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, trou_noir, std::string("trou-noir"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, trou_noir, std::string("trou-noir"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, meduse, std::string("meduse"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, meduse, std::string("meduse"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, meduse, std::string("meduse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, hyperespace, std::string("hyperespace"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, hyperespace, std::string("hyperespace"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, hyperespace, std::string("hyperespace"))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMeduse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyMeduse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHyperespace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyHyperespace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReliefScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyReliefScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimateShadedAtDefaults)->Unit(benchmark::kMicrosecond);
// The empty string selects the clear-and-present case, the floor for the two lines below. Real
// time is used because waiting for the GPU, or work on a driver's threads, does not show in the
// CPU time of this thread.
BENCHMARK_CAPTURE(BM_FrameAt640, bare, std::string())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameAt640, gyroide, std::string("gyroide"))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameAt640, ocean, std::string("ocean"))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
