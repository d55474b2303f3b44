// "ocean": the water plane and the sky dome, the wire flag, and the seven
// values copied into the two materials unrounded.
#include <algorithm>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

TEST(Ocean, TheWaterFollowsTheWireFlagAndTheSkyNever) {
  for (const bool wire : {false, true}) {
    SceneFixture f;
    project::Look look;
    look.wire = wire;
    const ecs::Entity top = f.spawn("ocean", look);
    f.frame(0.0);
    // The checks below depend on the order of this list: the water comes first and the sky second.
    const auto meshes = f.meshes_under(top);
    ASSERT_EQ(meshes.size(), 2u);
    const gfx::Mesh* water = f.mesh_of(meshes[0]);
    const gfx::Mesh* sky = f.mesh_of(meshes[1]);
    EXPECT_EQ(water->topology, wire ? gfx::Topology::Lines : gfx::Topology::Triangles);
    EXPECT_EQ(sky->topology, gfx::Topology::Triangles);
    EXPECT_EQ(f.mat_of(meshes[0])->mode, 4u);
    EXPECT_EQ(f.mat_of(meshes[1])->mode, 5u);
    // The water lies flat at height 0 over x -45..45 and z -72..8, facing up.
    const auto& p = *water->values<glm::vec3>(gfx::attr::kPosition);
    // The grid has 240 x 220 cells, hence one more vertex each way. The count is the same with the
    // wire flag on or off, so only the topology may differ between the two runs.
    ASSERT_EQ(p.size(), 241u * 221u);
    // The starting bounds lie far outside the plane, so the first vertex replaces all four.
    float lo_x = 1e9f, hi_x = -1e9f, lo_z = 1e9f, hi_z = -1e9f;
    for (const glm::vec3& v : p) {
      ASSERT_EQ(v.y, 0.0f);
      lo_x = std::min(lo_x, v.x), hi_x = std::max(hi_x, v.x), lo_z = std::min(lo_z, v.z), hi_z = std::max(hi_z, v.z);
    }
    EXPECT_EQ(lo_x, -45.0f);
    EXPECT_EQ(hi_x, 45.0f);
    EXPECT_EQ(lo_z, -72.0f);
    EXPECT_EQ(hi_z, 8.0f);
    EXPECT_EQ((*water->values<glm::vec3>(gfx::attr::kNormal))[0], glm::vec3(0, 1, 0));
  }
}

TEST(Ocean, BeforeTheFirstFrameTheWaterHoldsItsParams) {
  // BareBuild runs no frame, so these are the values written by the build itself. The 1 sits in
  // the slot that "vagues" fills in the next test, while the sky's row is still all zero.
  web_testing::BareBuild b("ocean");
  ASSERT_EQ(b.ctx.materials.size(), 2u);
  EXPECT_EQ(b.mat(0).scene_values[5], glm::vec4(1, 0, 0, 0));
  EXPECT_EQ(b.mat(1).scene_values[5], glm::vec4(0));
  EXPECT_FALSE(b.ctx.fog);
}

TEST(Ocean, EveryValueReachesItsMaterialUnrounded) {
  SceneFixture f;
  project::Look look;
  // The values are fractions or out of range on purpose, so rounding or limiting any of them would
  // show. Exact comparison is right because a plain copy of a float keeps every bit.
  look.params = {{"vagues", 2.25f}, {"houle", 0.75f}, {"heure", 1.4f}, {"soleil", 2.5f},
                 {"etoiles", 1.5f}, {"forme_soleil", 99.0f}};
  const ecs::Entity top = f.spawn("ocean", look);
  f.frame(0.0);
  const auto& o = static_cast<web::scenes::Ocean&>(*f.root(top).anim);
  const web::WebMat* water = f.mat(o.water);
  const web::WebMat* sky = f.mat(o.sky);
  EXPECT_EQ(water->scene_values[5].x, 2.25f);
  EXPECT_EQ(water->scene_values[4].z, 0.75f);
  // The hour is the one parameter sent to both materials, here and in the sky's row 5, which is
  // how six parameters make seven values.
  EXPECT_EQ(water->scene_values[4].w, 1.4f);
  EXPECT_EQ(sky->scene_values[5].y, 2.5f);
  EXPECT_EQ(sky->scene_values[5].z, 1.4f);
  EXPECT_EQ(sky->scene_values[5].w, 1.5f);
  // 99 arrives as it is, so whatever reads this slot has to cope with values outside the list of
  // shapes.
  EXPECT_EQ(sky->scene_values[4].z, 99.0f);
  // The water's own pair is untouched.
  EXPECT_EQ(glm::vec2(water->scene_values[4]), glm::vec2(1, 0));
}

}  // namespace
