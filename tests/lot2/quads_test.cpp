// The kinds painted on one quad: the five patterns and the ten fly-through
// spaces, through the real build and animate; and their animators called
// alone on a store that no longer holds their material.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/quads.h"
#include "web/lot2/scenes.h"
#include "web/params.h"

namespace {

using lot2_testing::k60fps;
using lot2_testing::Probe;
using lot2_testing::with;
namespace lot2 = web::lot2;

// A scene of the kind whose Look the test changes as it runs (through the
// project, as the studio does).
struct Live {
  web_testing::SceneFixture f;
  ecs::Entity top;
  // The definition goes into the project before the spawn and shares the id "s1" with it, which
  // ties the spawned root to that entry, so later edits through param() reach the running scene.
  explicit Live(const std::string& kind, const project::Look& look = {}) {
    project::SceneDef def;
    def.id = "s1";
    def.look = look;
    f.project().scenes.push_back(def);
    top = f.spawn(kind, look, false, std::string("s1"));
  }
  // operator[] adds a missing key with 0, so assign through the result instead of reading it to
  // learn a default. The new value shows after the next frame.
  float& param(const std::string& key) { return f.project().scenes[0].look.params[key]; }
  const web::WebMat& mat() { return *f.mat_of(f.meshes_under(top)[0]); }
  // S has to be the animator type of the kind that was spawned: with another type the cast gives
  // null, and the dereference is undefined.
  template <typename S>
  const S& state() {
    return *dynamic_cast<const S*>(f.root(top).anim.get());
  }
  // The root's own time, from which the tests work out their expected values instead of adding up
  // the frame lengths themselves.
  float clock() { return f.root(top).time; }
};

// Stores that hold no material: an animator called with them has lost its
// quad (the scene being torn down).
struct Bare {
  ecs::World world;
  gfx::Assets<gfx::Mesh> meshes;
  gfx::Assets<web::WebMat> mats;
  // Built from world, so it has to stay declared after it: members are initialised in declaration
  // order.
  web::SceneTransforms transforms{world, 0, 1};
  web::SceneEnv env;
  web::Rng rng{web::kRootSeed};
  project::Look look;
  std::array<float, 64> spectrum{};
  web::AnimWorld anim() {
    return {.root = world.spawn(), .meshes = meshes, .mats = mats, .transforms = transforms, .env = env, .rng = rng};
  }
  // A frame with fixed bass, speed and reactivity and a silent spectrum. `beats` is the running
  // count the spaces compare, `beat` the level whose rise the patterns look for.
  web::FrameCtx frame(std::string_view kind, float dt, std::uint32_t beats = 0, float beat = 0.0f) {
    web::FrameCtx f{.look = look, .kind = kind, .spectrum = spectrum};
    f.dt = dt;
    f.time = 1.0f;
    f.beats = beats;
    f.beat = beat;
    f.bass = 0.5f;
    f.reactivity = 1.0f;
    f.speed = 1.0f;
    return f;
  }
};

// The state of a kind built for real, to animate alone.
template <typename S>
S built_state(const std::string& kind, const project::Look& look = {}) {
  // The state is returned as a copy because the Probe, and the scene it built, end with this call.
  Probe p(kind, look);
  return *p.state<S>();
}

// --- fly-through spaces --------------------------------------------------

TEST(Espaces, KicksFollowTheBeatCountNotTheFirstFrame) {
  web_testing::SceneFixture f;
  const ecs::Entity top = f.spawn("esp-treillis");
  f.bands().beats = 7;  // a scene shown mid-song
  // The first frame takes the count of 7 as its starting point. Comparing it with an initial 0
  // would kick as soon as the scene appears.
  f.frame(0.0);
  const auto& s = *dynamic_cast<const lot2::d::EspaceState*>(f.root(top).anim.get());
  EXPECT_EQ(s.kick, glm::vec2(0.0f));
  EXPECT_EQ(s.seen, 1u);
  EXPECT_EQ(s.last_beats, 7u);
  f.frame(k60fps);
  EXPECT_EQ(s.kick, glm::vec2(0.0f));
  // The next change kicks (1, 1), decayed by the frame it came in.
  f.bands().beats = 8;
  // The two halves fade at different rates: e^(-6 x 0.1) = 0.5488 for x and e^(-3 x 0.1) = 0.7408
  // for y.
  f.frame(0.1);
  EXPECT_NEAR(s.kick.x, 0.5488f, 1e-4f);
  EXPECT_NEAR(s.kick.y, 0.7408f, 1e-4f);
  f.bands().beats = 9;
  // A frame of 0 s takes nothing off, so the kick reads exactly 1. It also shows that a kick
  // replaces what was left of the last one: adding would give more than 1.
  f.frame(0.0);
  EXPECT_EQ(s.kick, glm::vec2(1.0f));
}

TEST(Espaces, TravelAtTheDefaultsInSilence) {
  Probe p("esp-spheres");
  const auto* s = p.state<lot2::d::EspaceState>();
  for (int i = 1; i <= 30; ++i) {
    const glm::vec2 before = s->travel;
    p.step(k60fps);
    // At 60 frames a second this is -1.2 a second along x and 0.06 a second along y. Checking the
    // steps one by one shows a constant speed from the start, with no easing in.
    EXPECT_NEAR(s->travel.x - before.x, -0.02f, 1e-5f) << i;
    EXPECT_NEAR(s->travel.y - before.y, 0.001f, 1e-6f) << i;
  }
  // The material holds the flight, the defaults and no kick.
  const web::WebMat* m = p.material(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mode, 13u);
  EXPECT_FLOAT_EQ(m->scene_values[5].x, s->travel.x);
  EXPECT_FLOAT_EQ(m->scene_values[5].y, 0.6f);
  EXPECT_FLOAT_EQ(m->scene_values[5].z, 1.0f);
  EXPECT_FLOAT_EQ(m->scene_values[5].w, 0.0f);
  EXPECT_EQ(m->scene_values[4], glm::vec4(1.0f, 2.5f, 0.6f, 0.0f));
  EXPECT_EQ(m->slots_a[0], glm::vec4(0.0f, s->travel.y, 0.0f, 0.0f));
}

// Each space passes its own three parameters as stored and its index.
TEST(Espaces, OwnParametersAndIndexInTheMaterial) {
  for (std::size_t i = 0; i < lot2::d::ESPACES.size(); ++i) {
    // The spaces have to sit together in KINDS from position 44, in the order of ESPACES. A kind
    // inserted ahead of them shifts this number.
    const std::string kind(lot2::KINDS[44 + i].id);
    const auto& keys = lot2::d::ESPACES[i];
    // Stored values off the sliders' steps (and "filaire" between 0 and 1).
    project::Look look = with({{std::string(keys[0]), 0.7f}, {std::string(keys[1]), 1.55f},
                               {std::string(keys[2]), 0.33f}, {"virages", 1.25f}, {"lumiere", 0.45f}});
    Probe p(kind, look);
    p.step(k60fps);
    const web::WebMat* m = p.material(0);
    ASSERT_NE(m, nullptr) << kind;
    // Exact equality works here because the stored floats pass through unrounded, and small whole
    // indices are exact as floats.
    EXPECT_EQ(m->scene_values[4], glm::vec4(0.7f, 1.55f, 0.33f, static_cast<float>(i))) << kind;
    EXPECT_FLOAT_EQ(m->scene_values[5].y, 1.25f) << kind;
    EXPECT_FLOAT_EQ(m->scene_values[5].z, 0.45f) << kind;
    // Every key the animator reads is one of the kind's catalogue keys.
    for (const std::string_view key : keys) {
      bool found = false;
      for (const web::ParamSpec& spec : web::param_specs(kind)) found = found || spec.key == key;
      EXPECT_TRUE(found) << kind << " " << key;
    }
  }
}

TEST(Espaces, NoFlightWithoutAvanceWhileKicksAndLevelFollow) {
  Probe p("esp-ondes", with({{"avance", 0.0f}}));
  const auto* s = p.state<lot2::d::EspaceState>();
  p.sound.bass = 1.0f;
  // Thirty frames make half a second, enough for the level to cover 1 - e^-4 = 0.98 of its way to
  // the bass of 1.
  p.step(k60fps, 30);
  p.sound.beats = 1;
  p.step(k60fps);
  EXPECT_EQ(s->travel, glm::vec2(0.0f));
  EXPECT_GT(s->level, 0.9f);  // 1 - e^(-8 x 0.5) of the way
  EXPECT_NEAR(s->kick.x, std::exp(-0.1f), 1e-5f);
}

TEST(Espaces, PausedNothingMovesNorDecaysButABeatStillKicks) {
  Probe p("esp-fractale");
  const auto* s = p.state<lot2::d::EspaceState>();
  p.sound.beats = 1;
  p.sound.bass = 0.8f;
  // Gives the travel and the level something other than zero to hold, or the comparisons after the
  // pause would prove little.
  p.step(k60fps, 10);
  const lot2::d::EspaceState before = *s;
  p.pause(true);
  p.step(k60fps, 10);
  EXPECT_EQ(s->travel, before.travel);
  EXPECT_EQ(s->kick, before.kick);
  EXPECT_EQ(s->level, before.level);
  p.sound.beats = 2;
  p.step(k60fps);
  // No time passes while paused, so the new kick keeps its full strength instead of losing a
  // frame's decay.
  EXPECT_EQ(s->kick, glm::vec2(1.0f));
}

TEST(Espaces, ARemovedMaterialWithTheFlightGoingOn) {
  Bare b;
  lot2::d::EspaceState s = built_state<lot2::d::EspaceState>("esp-anneaux");
  web::AnimWorld w = b.anim();
  s.animate(b.frame("esp-anneaux", 0.0f, 3), w);
  // The count goes from 3 to 4, which kicks. After this 0.1 s, x is down to 0.5488, just above the
  // 0.5 asked for below.
  s.animate(b.frame("esp-anneaux", 0.1f, 4), w);
  EXPECT_LT(s.travel.x, 0.0f);
  EXPECT_GT(s.travel.y, 0.0f);
  EXPECT_GT(s.level, 0.0f);
  EXPECT_GT(s.kick.x, 0.5f);
}

// --- patterns -------------------------------------------------------------

TEST(Kaleidoscope, TurnsOncePerHeldBeatAndCountsItsFaces) {
  struct Case {
    float tour_beat, faces;
    float turned;  // after two held beats
    float written_faces;
  };
  // The turn is two beats times tour_beat, such as 2 x 0.6 = 1.2. Faces are rounded (7.5 gives 8)
  // and raised to at least 3, while 40 passes unchanged.
  const Case cases[] = {{0.6f, 6.0f, 1.2f, 6.0f}, {0.0f, 1.0f, 0.0f, 3.0f}, {1.5f, 7.5f, 3.0f, 8.0f},
                        {0.25f, 40.0f, 0.5f, 40.0f}};
  for (const Case& c : cases) {
    Probe p("kaleidoscope", with({{"tour_beat", c.tour_beat}, {"faces", c.faces}}));
    for (int held = 0; held < 2; ++held) {
      // The low frame arms the next beat, since a turn comes from the rise. The twenty high frames
      // after it must add nothing, or the total would be many times too large.
      p.sound.beat = 0.0f;
      p.step(k60fps);
      p.sound.beat = 1.0f;
      p.step(k60fps, 20);  // held high
    }
    const web::WebMat* m = p.material(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mode, 12u);
    EXPECT_FLOAT_EQ(p.state<lot2::KaleidoscopeAnim>()->beat_turn, c.turned) << c.tour_beat;
    EXPECT_FLOAT_EQ(m->scene_values[5].w, c.turned) << c.tour_beat;
    EXPECT_EQ(m->scene_values[5].x, c.written_faces) << c.faces;
    EXPECT_EQ(m->scene_values[4].w, 0.0f);
  }
}

TEST(Kaleidoscope, ZoomMotifAndPhaseFrozenWhilePaused) {
  Live l("kaleidoscope", with({{"zoom", 2.0f}, {"motif", 1.6f}, {"contraste", 1.7f}, {"vitesse", 2.0f}}));
  l.f.frame(0.0);
  l.f.bands().bass = 0.8f;
  l.f.frame(k60fps * 30);
  // The bass widens the view in the same frame: (0.5 x 0.8 + 1) / 2 = 0.7. The zoom divides, so a
  // larger setting gives a smaller scale.
  EXPECT_NEAR(l.mat().scene_values[5].y, (0.5f * 0.8f + 1.0f) / 2.0f, 1e-6f);
  EXPECT_NEAR(l.mat().scene_values[5].z, l.clock() * 0.3f * 2.0f, 1e-6f);
  // The motif is a choice, so 1.6 is rounded to 2, while the contrast of 1.7 goes through as it
  // is.
  EXPECT_EQ(l.mat().scene_values[4], glm::vec4(2.0f, 1.7f, 0.0f, 0.0f));
  // Zoom 0 reads its min (0.3).
  l.param("zoom") = 0.0f;
  // The zoom is a divisor, so its minimum also keeps 0 from dividing: 1.4 / 0.3 = 4.67.
  l.f.frame(k60fps);
  EXPECT_NEAR(l.mat().scene_values[5].y, 1.4f / 0.3f, 1e-5f);
  // Paused: the phase holds, a beat onset still turns.
  l.f.live().paused = true;
  const float phase = l.mat().scene_values[5].z;
  l.f.bands().beat = 1.0f;
  l.f.frame(k60fps);
  EXPECT_EQ(l.mat().scene_values[5].z, phase);
  // The level rose from 0 to 1 during the pause, which adds one default turn of 0.6: turns hang on
  // the beat, not on elapsed time.
  EXPECT_FLOAT_EQ(l.mat().scene_values[5].w, 0.6f);
}

TEST(OpArt, BubblesInTheSlotsAndThoseLeftBehind) {
  Live l("op-art", with({{"bulles", 4.0f}, {"echelle", 0.0f}, {"motif", 2.0f}, {"inverser", 1.0f}}));
  l.f.frame(0.0);
  l.f.frame(0.5);
  const float t = l.clock();
  // The expected path of bubble k. The centres are compared exactly, so this arithmetic has to
  // keep the animator's order of operations: a regrouped but equal formula may differ in the last
  // bit.
  const auto centre = [&](int k) {
    return glm::vec2(1.8f * std::sin(1.7f * k + 0.3f * t), 0.9f * std::cos(2.3f * k + 0.21f * t));
  };
  const web::WebMat& m = l.mat();
  EXPECT_EQ(glm::vec2(m.slots_a[0].x, m.slots_a[0].y), centre(0));
  // Centres are packed two to a slot: bubble k is in slots_a[k / 2], in xy when k is even and in
  // zw when it is odd.
  EXPECT_EQ(glm::vec2(m.slots_a[0].z, m.slots_a[0].w), centre(1));
  EXPECT_EQ(glm::vec2(m.slots_a[1].x, m.slots_a[1].y), centre(2));
  EXPECT_EQ(glm::vec2(m.slots_a[1].z, m.slots_a[1].w), centre(3));
  EXPECT_EQ(m.slots_b[0], glm::vec4(0.0f));
  EXPECT_FLOAT_EQ(m.scene_values[5].x, 2.2f / 0.5f);  // echelle at its min
  EXPECT_EQ(m.scene_values[5].z, 4.0f);
  EXPECT_EQ(m.scene_values[5].w, 2.0f);
  EXPECT_EQ(m.scene_values[4], glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  // Back to one: the three others stay where they were.
  const glm::vec4 second = m.slots_a[0], third_fourth = m.slots_a[1];
  l.param("bulles") = 1.0f;
  l.f.frame(0.5);
  const float t2 = l.clock();
  EXPECT_EQ(l.mat().scene_values[5].z, 1.0f);
  EXPECT_FLOAT_EQ(l.mat().slots_a[0].x, 1.8f * std::sin(0.3f * t2));
  EXPECT_EQ(l.mat().slots_a[0].z, second.z);
  EXPECT_EQ(l.mat().slots_a[1], third_fourth);
  // Out of range both ways: 1 to 4.
  l.param("bulles") = 0.0f;
  l.f.frame(k60fps);
  EXPECT_EQ(l.mat().scene_values[5].z, 1.0f);
  l.param("bulles") = 1e6f;
  l.f.frame(k60fps);
  EXPECT_EQ(l.mat().scene_values[5].z, 4.0f);
}

TEST(Rayons, NineCentresBranchesAndTurning) {
  // Row by row from the top left, so the column is c % 3 and the row c / 3: centre 7 is column 1
  // of the bottom row, (0, -1).
  const glm::vec2 centres[9] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (int c = 0; c < 9; ++c) {
    Probe p("rayons", with({{"centre", static_cast<float>(c)}}));
    // No step is needed first: the material is already filled in once the Probe is built.
    const web::WebMat* m = p.material(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->scene_values[4], glm::vec4(centres[c], 0.0f, 2.0f)) << c;
  }
  {
    Probe p("rayons");  // centre 4, the default
    EXPECT_EQ(p.material(0)->scene_values[4], glm::vec4(0.0f, 0.0f, 0.0f, 2.0f));
  }
  // Anything past the last centre, 8, is held to it, so both values land at the bottom right.
  for (const float centre : {9.0f, 1e6f}) {
    Probe p("rayons", with({{"centre", centre}}));
    EXPECT_EQ(p.material(0)->scene_values[4], glm::vec4(1.0f, -1.0f, 0.0f, 2.0f)) << centre;
  }
  struct Turn {
    float sens, branches;
    float sign, written;
  };
  // Only a sens of 1 turns backwards in these cases. Branches are rounded and kept to at least 2:
  // 1 gives 2 and 4.4 gives 4.
  for (const Turn t : {Turn{0.0f, 16.0f, 1.0f, 16.0f}, Turn{1.0f, 1.0f, -1.0f, 2.0f}, Turn{2.0f, 4.4f, 1.0f, 4.0f}}) {
    Probe p("rayons", with({{"sens", t.sens}, {"branches", t.branches}, {"vitesse", 2.0f}, {"degrade", 1.5f}}));
    p.sound.bass = 0.5f;
    p.sound.mid = 0.25f;
    p.sound.beat = 0.5f;
    p.step(0.1);
    const web::WebMat* m = p.material(0);
    // Speed from bass, beat and a constant, times the frame and vitesse: (0.4 + 1 + 0.2) x 0.1 x 2
    // = 0.32, with the sign of the direction.
    const float angle = t.sign * (0.8f * 0.5f + 2.0f * 0.5f + 0.2f) * 0.1f * 2.0f;
    EXPECT_NEAR(p.state<lot2::RayonsAnim>()->angle, angle, 1e-6f) << t.sens;
    EXPECT_NEAR(m->scene_values[5].y, angle, 1e-6f);
    EXPECT_EQ(m->scene_values[5].x, t.written) << t.branches;
    EXPECT_FLOAT_EQ(m->scene_values[5].z, 0.25f + 0.4f);
    EXPECT_FLOAT_EQ(m->scene_values[5].w, 1.5f * 0.12f);
    // Still while paused.
    p.pause(true);
    p.step(0.1, 5);
    EXPECT_NEAR(p.state<lot2::RayonsAnim>()->angle, angle, 1e-6f);
  }
}

TEST(Cellules, CellsBounceBeyondTheirBoundsAndLightTheirBands) {
  Live l("cellules", with({{"n", 10.0f}, {"bords", 0.0f}, {"plein", 0.0f}}));
  l.f.frame(0.0);
  // The const is cast away so that the test can place cells by hand. The reference leads into the
  // running animator, so it holds only as long as that animator and its vector do.
  auto& cells = const_cast<std::vector<lot2::Cell>&>(l.state<lot2::CellulesAnim>().cells);
  ASSERT_EQ(cells.size(), 10u);
  for (const lot2::Cell& c : cells) {
    EXPECT_LE(std::fabs(c.position.x), 4.5f);
    EXPECT_LE(std::fabs(c.position.y), 2.5f);
    EXPECT_LT(c.band, 60u);
  }
  // A cell beyond its bound reverses on every frame it stays beyond.
  cells[0].position = {5.0f, 0.0f};
  // So slow that one frame after the reversal cannot bring the cell back inside. It is still
  // beyond at the next frame, and the velocity flips once more.
  cells[0].velocity = {0.01f, 0.0f};
  l.f.frame(k60fps);
  EXPECT_LT(cells[0].velocity.x, 0.0f);
  l.f.frame(k60fps);
  EXPECT_GT(cells[0].velocity.x, 0.0f);
  EXPECT_GT(cells[0].position.x, 4.8f);  // not pulled back

  l.f.bands().spec.fill(0.0f);
  // Only this band sounds, so the 0.9 read back below shows that cell 3 uses its own band, at once
  // and without smoothing.
  l.f.bands().spec[cells[3].band] = 0.9f;
  l.f.frame(k60fps);
  const web::WebMat& m = l.mat();
  EXPECT_EQ(m.scene_values[5], glm::vec4(10.0f, 6.0f / 0.3f, 1.0f, 0.0f));  // bords at its min
  EXPECT_EQ(m.scene_values[4], glm::vec4(1.0f, 0.0f, 0.0f, 3.0f));
  // Cell 3 is the second of its pair, so its centre is the zw half of slots_a[3 / 2]. Levels go
  // four to a slot, hence slots_b[0][3].
  EXPECT_EQ(m.slots_a[1].z, cells[3].position.x);
  EXPECT_EQ(m.slots_a[1].w, cells[3].position.y);
  EXPECT_EQ(m.slots_b[0][3], 0.9f);
  // Breathing: exactly 1 without it, 1 + 0.4 r sin(1.5 t) with it.
  l.param("respiration") = 2.0f;
  l.f.frame(k60fps);
  EXPECT_NEAR(l.mat().scene_values[5].z, 1.0f + 0.8f * std::sin(1.5f * l.clock()), 1e-6f);
  // Paused: the cells stand still.
  l.f.live().paused = true;
  const lot2::Cell held = cells[5];
  l.f.frame(k60fps);
  EXPECT_EQ(cells[5].position, held.position);
}

TEST(Cellules, CountsBetweenTheirFloorAndTheirMax) {
  struct Case {
    const char* kind;
    float n;
    std::size_t cells;
  };
  // Cells stay between 3 and 60 and blobs between 2 and 10, with 6.5 rounded to 7. The huge values
  // have to be limited before they become integers, as converting a float out of range is
  // undefined.
  for (const Case c : {Case{"cellules", 0.0f, 3}, Case{"cellules", -1.0f, 3}, Case{"cellules", 1e9f, 60},
                       Case{"lave", 0.0f, 2}, Case{"lave", 1e6f, 10}, Case{"lave", 6.5f, 7}}) {
    Probe p(c.kind, with({{"n", c.n}}));
    const web::WebMat* m = p.material(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->scene_values[5].x, static_cast<float>(c.cells)) << c.kind << " " << c.n;
    if (std::string(c.kind) == "cellules") {
      EXPECT_EQ(p.state<lot2::CellulesAnim>()->cells.size(), c.cells);
      // The last cell written is the last there is; nothing past it.
      const std::size_t last = c.cells - 1;
      const glm::vec4& pair = m->slots_a[last / 2];
      const glm::vec2 at = last % 2 == 0 ? glm::vec2(pair.x, pair.y) : glm::vec2(pair.z, pair.w);
      EXPECT_EQ(at, p.state<lot2::CellulesAnim>()->cells[last].position);
      EXPECT_EQ(m->slots_a[31], glm::vec4(0.0f));
    } else {
      EXPECT_EQ(p.state<lot2::LaveAnim>()->count, c.cells);
    }
  }
  // Whatever a state holds, at most 64 centres are written.
  Bare b;
  auto* mat = &b.mats;
  lot2::CellulesAnim s;
  // A hand-made state gets past the limit of 60 that the build applies. At two centres a slot, 64
  // fill slots_a up to index 31, so the animator needs its own cap. The count it writes stays 100.
  s.cells.resize(100, lot2::Cell{{1.0f, 2.0f}, {0.0f, 0.0f}, 7});
  s.material = mat->add(web::WebMat{});
  web::AnimWorld w = b.anim();
  s.animate(b.frame("cellules", k60fps), w);
  const web::WebMat* m = mat->get(s.material);
  EXPECT_EQ(m->slots_a[31], glm::vec4(1.0f, 2.0f, 1.0f, 2.0f));
  EXPECT_EQ(m->scene_values[5].x, 100.0f);
}

TEST(Lave, BlobsFollowTimeAndTheSpectrum) {
  Live l("lave", with({{"n", 5.0f}, {"vitesse", 2.0f}, {"temperature", 1.5f}, {"viscosite", 0.0f}, {"lampe", 1.0f}}));
  l.f.frame(0.0);
  l.f.bands().spec.fill(0.5f);
  l.f.frame(0.5);
  const float t = l.clock();
  // The temperature of 1.5 speeds the blobs up and swells them: g = 0.45 t and h = 1.1.
  const float g = t * 0.15f * 2.0f * 1.5f, h = 0.8f + 0.2f * 1.5f;
  const web::WebMat& m = l.mat();
  EXPECT_EQ(m.scene_values[5], glm::vec4(5.0f, 3.0f / 0.5f, 1.0f, 0.0f));
  EXPECT_EQ(m.scene_values[4], glm::vec4(0.0f, 0.0f, 0.0f, 4.0f));
  for (int i = 0; i < 5; ++i) {
    const glm::vec4& pair = m.slots_a[i / 2];
    const glm::vec2 at = i % 2 == 0 ? glm::vec2(pair.x, pair.y) : glm::vec2(pair.z, pair.w);
    EXPECT_NEAR(at.x, 0.4f * std::sin(g + i) + 1.6f * std::sin(1.7f * i), 1e-5f) << i;
    EXPECT_NEAR(at.y, 2.2f * std::sin(2.0f * i + (0.1f * i + 0.5f) * g), 1e-5f) << i;
    // The radius is (0.6 + 0.3 x 0.5) x 1.1 = 0.825 for each blob. The spectrum is flat, so this
    // does not tell which band a blob reads.
    EXPECT_NEAR(m.slots_b[i / 4][i % 4], (0.6f + 0.3f * 0.5f) * h, 1e-6f) << i;
  }
  // Paused, the clock holds and so do the blobs.
  l.f.live().paused = true;
  const glm::vec4 held = l.mat().slots_a[1];
  l.f.frame(0.5);
  EXPECT_EQ(l.mat().slots_a[1], held);
}

// The patterns' animators with their quad gone: nothing written, no
// failure, the state still moving.
TEST(Patterns, ARemovedMaterialIsLeftAlone) {
  Bare b;
  web::AnimWorld w = b.anim();
  {
    auto s = built_state<lot2::KaleidoscopeAnim>("kaleidoscope");
    // A low frame before the high one makes a rise, so exactly one turn of 0.6 is expected.
    s.animate(b.frame("kaleidoscope", k60fps, 0, 0.0f), w);
    s.animate(b.frame("kaleidoscope", k60fps, 0, 1.0f), w);
    EXPECT_FLOAT_EQ(s.beat_turn, 0.6f);
  }
  {
    auto s = built_state<lot2::RayonsAnim>("rayons");
    s.animate(b.frame("rayons", 0.1f), w);
    EXPECT_GT(s.angle, 0.0f);
  }
  {
    auto s = built_state<lot2::CellulesAnim>("cellules");
    const glm::vec2 before = s.cells[0].position;
    s.animate(b.frame("cellules", 0.1f), w);
    EXPECT_NE(s.cells[0].position, before);
  }
  // The checks on these two are that the call returns and that, as the size below shows, no
  // material is added to the store.
  auto op = built_state<lot2::OpArtAnim>("op-art");
  op.animate(b.frame("op-art", 0.1f), w);
  auto lave = built_state<lot2::LaveAnim>("lave");
  lave.animate(b.frame("lave", 0.1f), w);
  EXPECT_EQ(b.mats.size(), 1u);  // the placeholder alone
}

}  // namespace
