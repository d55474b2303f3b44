// Scene kinds and the parameter catalogue as the galaxy reads them.
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "web/kinds.h"
#include "web/params.h"
#include "web/rng.h"

namespace {

// Lookup is by exact text: a different case or a trailing space gives a null pointer. "galaxie" is
// absent here too, although the parameter catalogue knows it.
TEST(SceneKinds, IdsMatchExactly) {
  ASSERT_NE(web::kind_info("relief"), nullptr);
  EXPECT_EQ(web::kind_info("relief")->label, "Relief");
  EXPECT_EQ(web::kind_info("relief")->camera, glm::vec3(0, 2.4f, 7.6f));
  EXPECT_EQ(web::kind_info("relief")->target, glm::vec3(0, 0.4f, 0));
  for (const char* id : {"Relief", "", "galaxie", "relief ", "xyz"}) EXPECT_EQ(web::kind_info(id), nullptr) << id;
  ASSERT_NE(web::kind_info("esp-kaleido"), nullptr);
  EXPECT_EQ(web::kind_info("esp-kaleido")->label, "Kaléidoscope 3D");
  EXPECT_EQ(web::kind_info("tunnel")->spin_axis, 2);
  EXPECT_EQ(web::kind_info("orbites")->spin_axis, 1);
}

TEST(SceneKinds, EveryIdOnce) {
  // One set serves both tables, so an id repeated across them fails just like one repeated within
  // a table. Adding or removing a kind changes the total expected below.
  std::set<std::string_view> ids;
  for (const web::SceneKind& k : web::scenes::KINDS) EXPECT_TRUE(ids.insert(k.id).second) << k.id;
  for (const web::SceneKind& k : web::lot2::KINDS) EXPECT_TRUE(ids.insert(k.id).second) << k.id;
  EXPECT_EQ(ids.size(), 74u);
}

TEST(Catalogue, GalaxyParametersInOrder) {
  // Kept until the end, where its data pointer is compared with that of a fresh call.
  const auto specs = web::param_specs("galaxie");
  std::vector<std::string_view> keys;
  for (const web::ParamSpec& p : specs) keys.push_back(p.key);
  // Vector equality checks the order as well as the keys, so moving a parameter fails here.
  EXPECT_EQ(keys, (std::vector<std::string_view>{"bras", "n", "torsion", "taille", "bulbe", "poussiere", "collision"}));
  const web::ParamSpec* n = web::param_spec("galaxie", "n");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->label, "Étoiles (milliers)");
  EXPECT_EQ(n->min, 5.0f);
  EXPECT_EQ(n->max, 60.0f);
  EXPECT_EQ(n->default_value, 30.0f);
  EXPECT_TRUE(n->rebuild);
  EXPECT_FALSE(web::param_spec("galaxie", "taille")->rebuild);
  EXPECT_EQ(web::param_spec("galaxie", "torsion")->decimals, 2u);
  // The same list on every call.
  EXPECT_EQ(web::param_specs("galaxie").data(), specs.data());
}

TEST(Catalogue, UnknownKindsHaveNoParameters) {
  // Asked twice, so that a repeated miss is covered as well as the first one.
  const auto a = web::param_specs("xyz");
  const auto b = web::param_specs("xyz");
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(web::param_specs("Galaxie").empty());
}

TEST(Catalogue, ParamReadsStoredValueThenDefaultThenZero) {
  // "bras" lies outside its range and "inconnu" has no spec: a stored value wins without clamping
  // or a catalogue check. The empty maps below reach the default, then zero when there is no spec
  // either.
  const std::map<std::string, float> params{{"taille", 2.5f}, {"bras", 100.0f}, {"inconnu", 7.0f}};
  EXPECT_EQ(web::param(params, "galaxie", "taille"), 2.5f);
  EXPECT_EQ(web::param(params, "galaxie", "bras"), 100.0f);  // outside the range: as stored
  EXPECT_EQ(web::param(params, "galaxie", "inconnu"), 7.0f);
  EXPECT_EQ(web::param({}, "galaxie", "torsion"), 1.15f);
  EXPECT_EQ(web::param({}, "galaxie", "inconnu"), 0.0f);
  EXPECT_EQ(web::param({}, "xyz", "n"), 0.0f);
}

TEST(Catalogue, CountsFromParameters) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float v;
    std::int64_t want;
  };
  // Values round to nearest with halves away from zero, then clamp to 1..8: 2.5 gives 3, not the
  // even 2; 0.4 rounds to 0 and is raised to 1; 8.49 rounds to 8. NaN yields the lower bound, and
  // infinities land on the bound of their sign.
  const Row rows[] = {{0.4f, 1}, {0.5f, 1}, {1.5f, 2}, {2.5f, 3}, {-2.5f, 1}, {std::nanf(""), 1},
                      {inf, 8},  {-inf, 1}, {1e9f, 8}, {8.49f, 8}};
  for (const Row& r : rows) EXPECT_EQ(web::param_count(r.v, 1, 8), r.want) << r.v;
}

TEST(Catalogue, ConcurrentFirstLookupsBuildOneList) {
  // Sized before the threads start: each one writes its own element and nothing reallocates, so no
  // lock is needed. The joins come before the reads.
  std::vector<const web::ParamSpec*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = web::param_specs("galaxie").data(); });
  for (std::thread& t : threads) t.join();
  for (const web::ParamSpec* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(Rng, XorShiftWithTheBuildSeed) {
  web::Rng r(web::kBuildSeed);
  // The generator's steps are repeated here on a 32-bit unsigned value, where left shifts drop the
  // high bits. Each output is also the next state.
  std::uint32_t x = web::kBuildSeed;
  for (int i = 0; i < 3; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ(r.next(), x);
  }
  web::Rng u(web::kBuildSeed);
  web::Rng v(web::kBuildSeed);
  // `v` shares the seed of `u`, so this is the raw draw that `u` turns into a float. Dropping 8
  // bits leaves 24, which a float holds exactly, and dividing by 2^24 keeps the result in [0, 1).
  const std::uint32_t first = v.next();
  EXPECT_EQ(u.next_f32(), static_cast<float>(first >> 8) * (1.0f / 16777216.0f));
}

}  // namespace
