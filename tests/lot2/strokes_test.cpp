// "neurones", "pendules" and "tentacules": strokes and dots, through the
// real build and animate (and the network's growth step on its own).
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/strokes.h"

namespace {

using lot2_testing::k60fps;
using lot2_testing::Probe;
namespace lot2 = web::lot2;

using lot2_testing::with;

// The probe's state, to set up a moment of the network's life (the state is
// the animator's own object, not a copy).
template <typename S>
S& mutable_state(Probe& p) {
  return const_cast<S&>(*p.state<S>());
}

// Steps until the network has at least one grown filament.
void grow_until_active(Probe& p) {
  p.sound.bass = 1.0f;
  for (int i = 0; i < 600; ++i) {
    const auto& links = p.state<lot2::NeuronesAnim>()->links;
    if (std::any_of(links.begin(), links.end(), [](const lot2::NeuronLink& l) { return l.strength >= 1.0f; })) return;
    p.step(k60fps);
  }
  FAIL() << "no filament grew";
}

TEST(Neurones, GrowthStepOnAFullOrLonelyNetwork) {
  lot2::NeuronesAnim s;
  s.neurons.resize(3);
  s.links_per_neuron = 3;
  // Nothing to attach to: within radius 2 of the origin, no links, and the
  // same when every neuron is past its life.
  web::Rng rng(7);
  lot2::grow_neuron(s, rng);
  ASSERT_TRUE(s.neurons[0].present);
  EXPECT_LT(glm::length(s.neurons[0].position), 2.0f);
  EXPECT_TRUE(s.links.empty());
  s.neurons[0].age = s.neurons[0].life + 0.1f;
  lot2::grow_neuron(s, rng);
  ASSERT_TRUE(s.neurons[1].present);
  EXPECT_LT(glm::length(s.neurons[1].position), 2.0f);
  EXPECT_TRUE(s.links.empty());
  // A young neuron is attached to, the fading one is not.
  lot2::grow_neuron(s, rng);
  ASSERT_EQ(s.links.size(), 1u);
  EXPECT_EQ(s.links[0].a, 2u);
  EXPECT_EQ(s.links[0].b, 1u);
  EXPECT_NEAR(glm::length(s.links[0].bend), 0.25f, 1e-5f);
  // Full: no draw, nothing added.
  const std::uint32_t before = rng.state();
  lot2::grow_neuron(s, rng);
  EXPECT_EQ(rng.state(), before);
  EXPECT_EQ(s.links.size(), 1u);
}

TEST(Neurones, NearestNeighboursInSlotOrderOnTies) {
  lot2::NeuronesAnim s;
  s.neurons.resize(5);
  s.links_per_neuron = 2;
  s.flat = true;  // no draw for the shape: the new neuron lands where its draws put it
  // Three neurons on one point and one far away: whatever the new neuron's
  // place, the three tie and the two first slots win.
  for (std::uint32_t k = 0; k < 4; ++k) s.neurons[k] = {true, glm::vec3(0.0f), 1.0f, 10.0f};
  s.neurons[2].position = glm::vec3(50.0f, 0.0f, 0.0f);
  web::Rng rng(3);
  lot2::grow_neuron(s, rng);
  ASSERT_EQ(s.links.size(), 2u);
  EXPECT_EQ(s.links[0].b, 0u);
  EXPECT_EQ(s.links[1].b, 1u);
}

TEST(Neurones, ShapesOfTheNetwork) {
  for (const bool flat : {false, true}) {
    lot2::NeuronesAnim s;
    s.neurons.resize(300);
    s.links_per_neuron = 6;
    s.flat = flat;
    web::Rng rng(11);
    for (int i = 0; i < 300; ++i) lot2::grow_neuron(s, rng);
    for (const lot2::Neuron& n : s.neurons) {
      ASSERT_TRUE(n.present);
      if (flat) {
        EXPECT_LE(std::fabs(n.position.x), 4.0f);
        EXPECT_LE(std::fabs(n.position.y), 2.3f);
        EXPECT_LE(std::fabs(n.position.z), 0.3f);
      } else {
        EXPECT_LE(glm::length(n.position), 2.8f + 1e-5f);
      }
    }
  }
  // The build: five neurons, already faded in, and the counts read
  // within the catalogue.
  Probe p("neurones", with({{"n", 1e9f}, {"liens", 3.4e38f}, {"forme", 1}}));
  const auto* s = p.state<lot2::NeuronesAnim>();
  EXPECT_EQ(s->neurons.size(), 300u);
  EXPECT_EQ(s->links_per_neuron, 6u);
  EXPECT_TRUE(s->flat);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_TRUE(s->neurons[k].present);
    EXPECT_GE(s->neurons[k].age, 0.6f);
  }
  EXPECT_EQ(Probe("neurones", with({{"n", 0}, {"liens", 0}})).state<lot2::NeuronesAnim>()->neurons.size(), 5u);
}

TEST(Neurones, AFullNetworkGrowsNothingAndAHugeSpeedStaysBounded) {
  // n 0 gives five slots, all taken by the build.
  Probe p("neurones", with({{"n", 0}}));
  p.sound.bass = 1.0f;
  p.step(k60fps, 10);
  const auto* s = p.state<lot2::NeuronesAnim>();
  EXPECT_EQ(std::count_if(s->neurons.begin(), s->neurons.end(), [](const lot2::Neuron& n) { return n.present; }), 5);
  EXPECT_GE(s->growth, 0.0f);
  EXPECT_LT(s->growth, 1.0f);
  // A stored speed of 3.4e38 fills the free slots in one frame and starts
  // the accumulator again.
  Probe q("neurones", with({{"n", 300}, {"vitesse", 3.4e38f}}));
  q.step(k60fps);
  const auto* t = q.state<lot2::NeuronesAnim>();
  EXPECT_TRUE(std::isfinite(t->growth));
  EXPECT_TRUE(q.all_finite());
}

TEST(Neurones, ImpulsesNeedGrownFilamentsAndPileUpWhilePaused) {
  // A beat before any filament has grown fires nothing, then or later.
  Probe early("neurones");
  early.sound.beats = 1;
  early.step(k60fps);
  EXPECT_TRUE(early.state<lot2::NeuronesAnim>()->impulses.empty());
  grow_until_active(early);
  EXPECT_TRUE(early.state<lot2::NeuronesAnim>()->impulses.empty());

  struct Row {
    float impulsions;
    int beats;
    std::size_t expected;
  };
  for (const Row& r : {Row{0, 5, 0}, Row{12, 1, 12}, Row{40, 20, 400}, Row{1e9f, 20, 400}}) {
    Probe p("neurones", with({{"impulsions", r.impulsions}}));
    grow_until_active(p);
    p.pause(true);
    for (int b = 0; b < r.beats; ++b) {
      ++p.sound.beats;
      p.step(k60fps);
    }
    const auto* s = p.state<lot2::NeuronesAnim>();
    EXPECT_EQ(s->impulses.size(), r.expected) << r.impulsions;
    for (const lot2::Impulse& imp : s->impulses) EXPECT_EQ(imp.progress, 0.0f);
  }
}

TEST(Neurones, ADyingNeuronTakesItsLinksAndImpulsesInTheSameFrame) {
  Probe p("neurones", with({{"impulsions", 40}}));
  grow_until_active(p);
  ++p.sound.beats;
  p.pause(true);
  p.step(k60fps);
  auto& s = mutable_state<lot2::NeuronesAnim>(p);
  ASSERT_FALSE(s.impulses.empty());
  const std::uint32_t dying = s.impulses[0].from;
  s.neurons[dying].age = s.neurons[dying].life + 1.5f - 1e-3f;
  p.pause(false);
  p.sound.bass = 0.0f;
  p.step(k60fps);
  EXPECT_FALSE(s.neurons[dying].present);
  for (const lot2::NeuronLink& l : s.links) EXPECT_TRUE(l.a != dying && l.b != dying);
  for (const lot2::Impulse& imp : s.impulses) EXPECT_TRUE(imp.from != dying && imp.to != dying);
  EXPECT_TRUE(p.all_finite());
}

TEST(Neurones, FilamentsAndDots) {
  // Just built: every filament is growing (strength 0), so all its nine
  // points sit on its first neuron and the last segment ends in 0.8 B.
  Probe p("neurones", with({{"liens", 2}}));
  p.pause(true);
  p.step(k60fps);
  const auto* s = p.state<lot2::NeuronesAnim>();
  ASSERT_FALSE(s->links.empty());
  const gfx::Mesh* lines = p.mesh(0);
  ASSERT_EQ(lines->vertex_count(), s->links.size() * 8 * 4);
  EXPECT_EQ(p.material(0)->mode, 11u);
  EXPECT_EQ(p.material(1)->mode, 2u);
  const auto& col = Probe::values<glm::vec4>(*lines, gfx::attr::kColour);
  const auto& pos = Probe::positions(*lines);
  const glm::vec3 b(p.fixture().palette[2]);
  EXPECT_EQ(glm::vec3(col[7 * 4 + 2]), 0.8f * b);
  EXPECT_EQ(glm::vec3(col[6 * 4 + 2]), glm::vec3(col[0]));
  EXPECT_EQ(pos[7 * 4 + 2], s->neurons[s->links[0].a].position);
  EXPECT_EQ((Probe::values<glm::vec2>(*lines, gfx::attr::kUv1))[0].x, 1.5f);
  // Dots: every present neuron, sized by its fade.
  std::size_t present = 0;
  for (const lot2::Neuron& n : s->neurons) present += n.present ? 1 : 0;
  const gfx::Mesh* dots = p.mesh(1);
  ASSERT_EQ(dots->vertex_count(), 4 * present);
  EXPECT_NEAR((Probe::values<glm::vec2>(*dots, gfx::attr::kUv1))[0].x, 0.4f + 0.6f * lot2::neuron_fade(s->neurons[0]),
              1e-6f);
  // Grown: the curve reaches the older neuron, in the link colour.
  p.pause(false);
  grow_until_active(p);
  p.pause(true);
  p.step(k60fps);
  const auto& links = p.state<lot2::NeuronesAnim>()->links;
  const auto grown = std::find_if(links.begin(), links.end(), [](const lot2::NeuronLink& l) { return l.strength >= 1.0f; });
  ASSERT_NE(grown, links.end());
  const std::size_t v = static_cast<std::size_t>(grown - links.begin()) * 32;
  const auto& pos2 = Probe::positions(*p.mesh(0));
  const auto& col2 = Probe::values<glm::vec4>(*p.mesh(0), gfx::attr::kColour);
  EXPECT_EQ(pos2[v + 7 * 4 + 2], p.state<lot2::NeuronesAnim>()->neurons[grown->b].position);
  EXPECT_EQ(col2[v + 7 * 4 + 2], col2[v]);
}

TEST(Neurones, FadeInAndOut) {
  struct Row {
    float age, life, fade;
  };
  for (const Row& r : {Row{0, 5, 0}, Row{0.3f, 5, 0.5f}, Row{3, 5, 1}, Row{5.75f, 5, 0.5f}, Row{7, 5, 0}}) {
    EXPECT_NEAR(lot2::neuron_fade({true, glm::vec3(0.0f), r.age, r.life}), r.fade, 1e-6f) << r.age;
  }
  EXPECT_EQ(lot2::neuron_fade({false, glm::vec3(0.0f), 3, 5}), 0.0f);
}

const glm::vec3& pivot_of(const gfx::Mesh& lines, std::size_t segment) { return Probe::positions(lines)[4 * segment]; }
const glm::vec3& bob_of(const gfx::Mesh& lines, std::size_t segment) { return Probe::positions(lines)[4 * segment + 2]; }

TEST(Pendules, LayoutsAndSwing) {
  // Amplitude 0: hanging straight down from the row, 3.5 x longueur long.
  Probe line("pendules", with({{"n", 0}, {"amplitude", 0}, {"longueur", 2}}));
  line.step(k60fps);
  EXPECT_EQ(line.state<lot2::PendulesAnim>()->count, 2u);
  const gfx::Mesh* m = line.mesh(0);
  ASSERT_EQ(m->vertex_count(), 2u * 4u);
  EXPECT_EQ(pivot_of(*m, 0), glm::vec3(-3.0f, 2.5f, 0.0f));
  EXPECT_EQ(bob_of(*m, 1), glm::vec3(3.0f, -4.5f, 0.0f));
  EXPECT_EQ(line.mesh(1)->vertex_count(), 2u * 4u);
  EXPECT_EQ((Probe::values<glm::vec2>(*m, gfx::attr::kUv1))[0].x, 2.0f);
  EXPECT_FLOAT_EQ((Probe::values<glm::vec2>(*line.mesh(1), gfx::attr::kUv1))[0].x, 0.25f * 2.0f + 0.5f);

  // "Cercle": the first and the last hang from one pivot but swing apart.
  Probe ring("pendules", with({{"n", 12}, {"disposition", 1}}));
  ring.step(0.5, 4);
  const gfx::Mesh* r = ring.mesh(0);
  ASSERT_EQ(r->vertex_count(), 12u * 4u);
  EXPECT_NEAR(glm::length(pivot_of(*r, 0) - pivot_of(*r, 11)), 0.0f, 1e-5f);
  EXPECT_GT(glm::length(bob_of(*r, 0) - bob_of(*r, 11)), 1e-3f);
  EXPECT_NEAR(glm::length(pivot_of(*r, 3) - glm::vec3(0.0f, 2.5f, 0.0f)), 2.5f, 1e-5f);
}

TEST(Pendules, TrailsFollowTheToggleAndCollapseWhilePaused) {
  project::SceneDef def;
  def.id = "s1";
  def.look = with({{"n", 8}, {"trainees", 1}});
  web_testing::SceneFixture f;
  f.project().scenes.push_back(def);
  const ecs::Entity top = f.spawn("pendules", def.look, false, std::string("s1"));
  f.frame(0.0);
  const auto* s = dynamic_cast<const lot2::PendulesAnim*>(f.root(top).anim.get());
  for (int i = 0; i < 30; ++i) f.frame(k60fps);
  ASSERT_EQ(s->trails.size(), 8u);
  EXPECT_EQ(s->trails[3].size(), 24u);
  const gfx::Mesh* lines = f.mesh_of(f.meshes_under(top)[0]);
  EXPECT_EQ(lines->vertex_count(), 8u * (1 + 23) * 4);
  // The trail's colour fades with age: the newest at 0.6 c.
  const auto& col = Probe::values<glm::vec4>(*lines, gfx::attr::kColour);
  const glm::vec3 c0(f.palette[1]);
  EXPECT_NEAR(glm::length(glm::vec3(col[4]) - 0.6f * c0), 0.0f, 1e-5f);

  // Paused, the trail takes the unchanged bob every frame.
  f.live().paused = true;
  for (int i = 0; i < 24; ++i) f.frame(k60fps);
  for (const glm::vec3& p : s->trails[3]) EXPECT_EQ(p, s->trails[3][0]);

  // Off: every trail empty at once; on again: one point.
  f.project().scenes[0].look.params["trainees"] = 0;
  f.frame(k60fps);
  for (const auto& t : s->trails) EXPECT_TRUE(t.empty());
  EXPECT_EQ(f.mesh_of(f.meshes_under(top)[0])->vertex_count(), 8u * 4u);
  f.project().scenes[0].look.params["trainees"] = 1;
  f.frame(k60fps);
  for (const auto& t : s->trails) EXPECT_EQ(t.size(), 1u);
}

TEST(Tentacules, CountsOriginsAndSuckers) {
  struct Row {
    float n, suckers;
    std::size_t tentacles, dots;
  };
  for (const Row& r : {Row{0, 1, 1, 10}, Row{1, 0, 1, 0}, Row{8, 1, 8, 80}, Row{3.4e38f, 1, 16, 160}}) {
    Probe p("tentacules", with({{"n", r.n}, {"ventouses", r.suckers}}));
    p.step(k60fps);
    EXPECT_EQ(p.state<lot2::TentaculesAnim>()->count, r.tentacles);
    EXPECT_EQ(p.mesh(0)->vertex_count(), r.tentacles * 29 * 4) << r.n;
    EXPECT_EQ(p.mesh(1)->vertex_count(), r.dots * 4) << r.n;
  }
  // Amplitude 0: straight along the step from the base, the base itself
  // not drawn. One tentacle sits at angle 0.
  struct Origin {
    float origine;
    glm::vec3 first, step;
  };
  const Origin origins[] = {{0, {1.5f, -1.5f, 0.0f}, {0, 0.15f, 0}},
                            {1, {1.5f, 4.5f, 0.0f}, {0, -0.15f, 0}},
                            {2, {0.0f, 1.5f, 0.0f}, {0.15f, 0, 0}}};
  for (const Origin& o : origins) {
    Probe p("tentacules", with({{"n", 1}, {"amplitude", 0}, {"origine", o.origine}}));
    p.step(k60fps);
    const auto& pos = Probe::positions(*p.mesh(0));
    const glm::vec3 first = o.first + o.step;  // f = longueur 1 at s = 0
    EXPECT_NEAR(glm::length(pos[0] - first), 0.0f, 1e-5f) << o.origine;
    const glm::vec3 dir = glm::normalize(pos[28 * 4 + 2] - pos[0]);
    EXPECT_NEAR(glm::dot(dir, glm::normalize(o.step)), 1.0f, 1e-5f) << o.origine;
  }
}

TEST(Tentacules, WrithesWithTheBassAndFreezesWhilePaused) {
  Probe p("tentacules", with({{"n", 4}}));
  p.sound.bass = 1.0f;
  p.step(k60fps, 5);
  const std::vector<glm::vec3> before = Probe::positions(*p.mesh(0));
  p.step(k60fps, 5);
  EXPECT_NE(Probe::positions(*p.mesh(0)), before);
  p.pause(true);
  p.step(k60fps);
  const std::vector<glm::vec3> still = Probe::positions(*p.mesh(0));
  p.step(k60fps, 5);
  EXPECT_EQ(Probe::positions(*p.mesh(0)), still);
}

}  // namespace
