// The galaxy's star mesh, its counts and the spawner's entities.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ecs/app.h"
#include "ecs/hierarchy.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "procedural/galaxy.h"
#include "web/pending.h"
#include "ulps.h"

namespace {

using procedural::GalaxyShape;

// Within n units in the last place.
using proc_test::near_ulps;

// Checks three steps in turn: stored parameters become a shape, a shape becomes a mesh of star
// quads, and the spawner turns a scene kind into entities. look_with wraps parameters in a look,
// the form in which the spawner takes them too. The mesh tests rely on one layout: four vertices
// per star, with the whole set stored twice. The spawner tests share a fixture whose world and
// asset stores are new for each test, and they read entities back only after the commands are
// applied.
project::Look look_with(std::map<std::string, float> params) {
  project::Look l;
  l.params = std::move(params);
  return l;
}

// An empty look must fall back to the defaults. Four corners per star, stored twice, give 30000 *
// 4 * 2 = 240000 vertices; two triangles per quad give 30000 * 2 * 6 = 360000 indices.
TEST(GalaxyMesh, DefaultsGiveTheCatalogueGalaxy) {
  const GalaxyShape s = procedural::galaxy_shape(project::Look{});
  EXPECT_EQ(s.arms, 4u);
  EXPECT_EQ(s.stars, 30000u);
  EXPECT_FLOAT_EQ(s.twist, 1.15f);
  const gfx::Mesh m = procedural::build_galaxy_mesh(s);
  EXPECT_EQ(m.vertex_count(), 240000u);
  EXPECT_EQ(m.index_count(), 360000u);
  ASSERT_NE(m.values<glm::vec2>(gfx::attr::kUv0), nullptr);
  ASSERT_NE(m.values<glm::vec2>(gfx::attr::kUv1), nullptr);
  EXPECT_EQ(m.values<glm::vec2>(gfx::attr::kUv0)->size(), 240000u);
  EXPECT_EQ(m.values<glm::vec2>(gfx::attr::kUv1)->size(), 240000u);
}

TEST(GalaxyMesh, FirstStarsAreTheGoldenOnes) {
  const gfx::Mesh m = procedural::build_galaxy_mesh(procedural::galaxy_shape(project::Look{}));
  const auto& pos = *m.values<glm::vec3>(gfx::attr::kPosition);
  const auto& uv = *m.values<glm::vec2>(gfx::attr::kUv0);
  const auto& ra = *m.values<glm::vec2>(gfx::attr::kUv1);
  // Star 0: r, its spread, its offset, arm 0 and its angle.
  EXPECT_TRUE(near_ulps(ra[0].x, 4.15119f, 16));
  const float spread = ra[0].x * 0.07f + 0.04f;
  EXPECT_TRUE(near_ulps(spread, 0.330583f, 16));
  // An absolute tolerance suits these six-decimal constants, which may be off by 5e-7 from
  // rounding alone. Near 0.0186, 16 ulps would allow only about 3e-8.
  EXPECT_NEAR(pos[0].x, 0.018615f, 5e-7f);
  EXPECT_NEAR(pos[0].y, -0.474980f, 5e-7f);
  EXPECT_NEAR(pos[0].z, 0.383979f, 5e-7f);
  EXPECT_TRUE(near_ulps(ra[0].y, 4.77386f, 16));
  // Star 1: arm 1 (a quarter turn further), small radius.
  EXPECT_NEAR(ra[4].x, 0.154415f, 5e-7f);
  EXPECT_NEAR(ra[4].y, 1.74837f, 5e-6f);
  // Ties the two channels together without a rounded constant: angle = arm / arms * 2 pi + twist *
  // radius, here 1.5708 + 1.15 * 0.154415 = 1.74837.
  EXPECT_TRUE(near_ulps(ra[4].y, 0.25f * 6.2831855f + 1.15f * ra[4].x, 2));
  // The four corners of a star share position and (r, angle).
  for (int v = 1; v < 4; ++v) {
    EXPECT_EQ(pos[v], pos[0]);
    EXPECT_EQ(ra[v], ra[0]);
  }
  EXPECT_EQ(uv[0], glm::vec2(0, 0));
  EXPECT_EQ(uv[1], glm::vec2(1, 0));
  EXPECT_EQ(uv[2], glm::vec2(1, 1));
  EXPECT_EQ(uv[3], glm::vec2(0, 1));
  // The second copy follows the first, Uv x moved by 2.
  const std::size_t half = pos.size() / 2;
  // Samples the first and last corner of star 0, a corner of star 1 and the last vertex of the
  // first copy. Uv x is 0 or 1 in the first copy and 2 or 3 in the second, so x alone tells them
  // apart.
  for (std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{5}, half - 1}) {
    EXPECT_EQ(pos[half + i], pos[i]);
    EXPECT_EQ(ra[half + i], ra[i]);
    EXPECT_EQ(uv[half + i], uv[i] + glm::vec2(2, 0));
  }
}

TEST(GalaxyMesh, IndicesMakeTwoTrianglesPerQuad) {
  GalaxyShape s;
  s.stars = 1000;
  const gfx::Mesh m = procedural::build_galaxy_mesh(s);
  // get_if gives null when the variant holds another index type. The indices must be 32-bit even
  // here, where 8000 vertices would fit in 16 bits, because the default galaxy has 240000.
  const auto* idx = std::get_if<std::vector<std::uint32_t>>(&m.indices);
  ASSERT_NE(idx, nullptr);
  ASSERT_EQ(idx->size(), 12000u);
  // Quads 999 and 1000 sit on either side of the seam between the two copies. Quad 1999 is the
  // last, so the highest index is 4 * 1999 + 3 = 7999.
  for (std::uint32_t q : {0u, 1u, 999u, 1000u, 1999u}) {
    const std::uint32_t b = 4 * q;
    const std::vector<std::uint32_t> want{b, b + 1, b + 2, b, b + 2, b + 3};
    EXPECT_EQ(std::vector<std::uint32_t>(idx->begin() + 6 * q, idx->begin() + 6 * q + 6), want) << q;
  }
  EXPECT_EQ(idx->back(), 7999u);
}

TEST(GalaxyMesh, EqualParametersGiveTheSameGalaxy) {
  GalaxyShape s;
  s.stars = 2000;
  const gfx::Mesh a = procedural::build_galaxy_mesh(s);
  const gfx::Mesh b = procedural::build_galaxy_mesh(s);
  EXPECT_EQ(*a.values<glm::vec3>(gfx::attr::kPosition), *b.values<glm::vec3>(gfx::attr::kPosition));
  EXPECT_EQ(*a.values<glm::vec2>(gfx::attr::kUv1), *b.values<glm::vec2>(gfx::attr::kUv1));
}

TEST(GalaxyShape, CountsAreRoundedAndLimited) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* key;
    float value;
    std::uint32_t arms, stars;
  };
  // "n" counts thousands of stars and is held to 1..60; "bras" is held to 1..8. Halves round up,
  // so 5.5 gives 6000 and 2.5 gives 3 arms. Infinities go to the nearer limit, while NaN goes to
  // the lower limit and not to the default. The count that a row does not set keeps its default.
  const Row rows[] = {
      {"n", 0.0f, 4, 1000},       {"n", -3.0f, 4, 1000},     {"n", 5.5f, 4, 6000},
      {"n", 5.49f, 4, 5000},      {"n", 60.0f, 4, 60000},    {"n", 61.0f, 4, 60000},
      {"n", 1e9f, 4, 60000},      {"n", inf, 4, 60000},      {"n", -inf, 4, 1000},
      {"n", nan, 4, 1000},        {"bras", 0.4f, 1, 30000},  {"bras", 2.5f, 3, 30000},
      {"bras", -2.0f, 1, 30000},  {"bras", 1e9f, 8, 30000},  {"bras", inf, 8, 30000},
      {"bras", nan, 1, 30000},    {"bras", 8.0f, 8, 30000},
  };
  for (const Row& r : rows) {
    const GalaxyShape s = procedural::galaxy_shape(look_with({{r.key, r.value}}));
    EXPECT_EQ(s.arms, r.arms) << r.key << " = " << r.value;
    EXPECT_EQ(s.stars, r.stars) << r.key << " = " << r.value;
  }
}

// Unlike the counts, the twist has no limits, and an infinite value gives the default instead of a
// bound.
TEST(GalaxyShape, TwistIsTakenAsIsUnlessNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(procedural::galaxy_shape(look_with({{"torsion", -2.0f}})).twist, -2.0f);
  EXPECT_EQ(procedural::galaxy_shape(look_with({{"torsion", 40.0f}})).twist, 40.0f);
  EXPECT_EQ(procedural::galaxy_shape(look_with({{"torsion", inf}})).twist, 1.15f);
  EXPECT_EQ(procedural::galaxy_shape(look_with({{"torsion", std::nanf("")}})).twist, 1.15f);
}

TEST(GalaxyShape, ArmsDealStarsInTurn) {
  GalaxyShape s;
  s.arms = 3;
  s.stars = 1000;
  // With no twist the radius drops out of the angle, leaving just the arm's own direction. Stars 0
  // to 5 then go to arms 0, 1, 2, 0, 1, 2, at 0, 2.094 and 4.189 radians.
  s.twist = 0.0f;
  const gfx::Mesh m = procedural::build_galaxy_mesh(s);
  const auto& ra = *m.values<glm::vec2>(gfx::attr::kUv1);
  for (int k = 0; k < 6; ++k) {
    const float want = (static_cast<float>(k % 3) / 3.0f) * 6.2831855f;
    EXPECT_EQ(ra[4 * k].y, want) << k;
  }
}

// --- the spawner ---

struct SpawnFixture : ::testing::Test {
  ecs::World world;
  gfx::Assets<gfx::Mesh> meshes;
  gfx::Assets<gfx::CustomMaterial> mats;
  std::array<glm::vec4, 3> palette{glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0.1f, 1), glm::vec4(1, 0.2f, 0.2f, 1)};

  // The spawner only queues its work in the command buffer. Without apply the returned root would
  // have no components to look up yet.
  std::optional<ecs::Entity> spawn(std::string_view kind, const project::Look& look = {}) {
    ecs::Commands cmd(world);
    auto root = procedural::spawn_galaxy(kind, palette, look, std::string("s1"), cmd, meshes, mats);
    cmd.apply();
    return root;
  }
  std::size_t entity_count() {
    std::size_t n = 0;
    for (auto [e, name] : ecs::Query<ecs::Entity, const ecs::Name>(world, 0, 1)) {
      (void)name;
      (void)e;
      ++n;
    }
    return n;
  }
  // Looks at direct children only and returns the first match; a root without a Children component
  // gives nullopt.
  std::optional<ecs::Entity> child_named(ecs::Entity root, const char* name) {
    if (const ecs::Children* ch = world.get<ecs::Children>(root))
      for (ecs::Entity c : ch->entities)
        if (const ecs::Name* n = world.get<ecs::Name>(c); n && n->value == name) return c;
    return std::nullopt;
  }
};

TEST_F(SpawnFixture, GalaxyRootHoldsTheStarsAndACamera) {
  auto root = spawn("galaxie");
  ASSERT_TRUE(root);
  EXPECT_EQ(world.get<ecs::Name>(*root)->value, "Scène procédurale");
  EXPECT_EQ(world.get<web::WebPending>(*root), nullptr);
  auto gal = child_named(*root, "Galaxie");
  auto cam = child_named(*root, "Camera");
  ASSERT_TRUE(gal);
  ASSERT_TRUE(cam);
  const auto* cloud = world.get<procedural::GalaxyCloud>(*gal);
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->time, 0.0f);
  EXPECT_EQ(cloud->scene_id, std::optional<std::string>("s1"));
  ASSERT_NE(world.get<gfx::CustomMaterial3d>(*gal), nullptr);
  // The drawn component and the cloud must hold the same handle, or updates written through the
  // cloud would never reach the picture.
  EXPECT_EQ(world.get<gfx::CustomMaterial3d>(*gal)->material, cloud->material);
  const gfx::Mesh* mesh = meshes.get(world.get<gfx::Mesh3d>(*gal)->mesh);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertex_count(), 240000u);

  const gfx::Camera* c = world.get<gfx::Camera>(*cam);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->active);
  EXPECT_FLOAT_EQ(c->projection.fov_y, 0.7853982f);
  EXPECT_NE(world.get<procedural::GalaxyCam>(*cam), nullptr);
  const ecs::Transform& t = *world.get<ecs::Transform>(*cam);
  EXPECT_EQ(t.translation, glm::vec3(0, 4.2f, 6.8f));
  // It looks at the origin: its -Z points there.
  const glm::vec3 fwd = t.rotation * glm::vec3(0, 0, -1);
  const glm::vec3 want = glm::normalize(-t.translation);
  EXPECT_NEAR(glm::dot(fwd, want), 1.0f, 1e-6f);
  EXPECT_NEAR((t.rotation * glm::vec3(1, 0, 0)).y, 0.0f, 1e-6f);  // no roll

  // The material: the black first colour adds light.
  const gfx::CustomMaterial* m = mats.get(cloud->material);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->alpha_mode, gfx::AlphaMode::Additive);
  EXPECT_EQ(m->uniforms.size(), 432u);
}

// A library kind is not built here: the root carries a request with the kind, look, palette and
// scene id. The camera is still made at once, with its own pose and without the GalaxyCam marker.
TEST_F(SpawnFixture, LibraryKindGetsARequestAndItsCamera) {
  project::Look look;
  look.params["hauteur"] = 2.0f;
  auto root = spawn("relief", look);
  ASSERT_TRUE(root);
  const auto* pending = world.get<web::WebPending>(*root);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->kind, "relief");
  EXPECT_EQ(pending->look, look);
  EXPECT_EQ(pending->scene_id, std::optional<std::string>("s1"));
  EXPECT_EQ(pending->palette[1], palette[1]);
  EXPECT_FALSE(child_named(*root, "Galaxie"));
  auto cam = child_named(*root, "Camera");
  ASSERT_TRUE(cam);
  EXPECT_EQ(world.get<procedural::GalaxyCam>(*cam), nullptr);
  const ecs::Transform& t = *world.get<ecs::Transform>(*cam);
  EXPECT_EQ(t.translation, glm::vec3(0, 2.4f, 7.6f));
  const glm::vec3 fwd = t.rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(glm::dot(fwd, glm::normalize(glm::vec3(0, 0.4f, 0) - t.translation)), 1.0f, 1e-6f);
  EXPECT_EQ(meshes.size(), 1u);  // only the placeholder: nothing built here
}

TEST_F(SpawnFixture, UnknownKindsSpawnNothing) {
  // Kinds must match exactly, so a capital, a trailing space or a path prefix is refused. The
  // count is checked after each kind, and the stores must still hold just the one entry they start
  // with.
  for (const char* kind : {"Galaxie", "", "galaxie ", "xyz", "../galaxie"}) {
    EXPECT_FALSE(spawn(kind)) << kind;
    EXPECT_EQ(entity_count(), 0u) << kind;
  }
  EXPECT_EQ(meshes.size(), 1u);
  EXPECT_EQ(mats.size(), 1u);
}

// Three directions that define no rotation: eye and target equal, a view straight along the up
// axis, which leaves no sideways axis to derive, and NaN. The result must be exactly the identity,
// so no NaN gets into a transform.
TEST(LookRotation, DegenerateDirectionsGiveTheIdentity) {
  const glm::quat id(1, 0, 0, 0);
  EXPECT_EQ(procedural::look_rotation(glm::vec3(1, 2, 3), glm::vec3(1, 2, 3)), id);
  EXPECT_EQ(procedural::look_rotation(glm::vec3(0), glm::vec3(0, 5, 0)), id);
  EXPECT_EQ(procedural::look_rotation(glm::vec3(0), glm::vec3(NAN, 0, 0)), id);
  // Looking down -Z is no turn at all.
  const glm::quat q = procedural::look_rotation(glm::vec3(0, 0, 5), glm::vec3(0));
  // q and -q are the same rotation, so w may be 1 or -1.
  EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f);
}

}  // namespace
