// A model file shown through the renderer: the object that reacts to the
// bass grows on screen, the other one stays as it was.
#include <gtest/gtest.h>

#include <chrono>

#include "analysis/analysis.h"
#include "gfx/gltf/plugin.h"
#include "gfx/render/testing.h"
#include "gltf/gltf_writer.h"
#include "model/model.h"
#include "project/project.h"
#include "support/temp_dir.h"

namespace {

using gltf_test::Writer;

// Pixels of columns [x0, x1) brighter than 100 in red or green.
int bright(const gfx::Image& img, std::uint32_t x0, std::uint32_t x1) {
  int n = 0;
  // The column range is half-open, so ranges that share a bound never count a pixel twice. A pixel
  // adds at most 1 even when both channels pass, and blue alone is not counted.
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) n += (img.pixel(x, y)[0] > 100 || img.pixel(x, y)[1] > 100) ? 1 : 0;
  return n;
}

// One picture is taken with the bass at rest and one at full bass, and the two are compared by
// halves: the left must grow, the right must match pixel for pixel.
TEST(Rendered, ReactingCubeGrowsAndTheOtherStays) {
  testing_support::TempDir dir;
  gfx::testing::Headless h({32, 32});
  if (!h.ok()) GTEST_SKIP() << "pas de contexte GL";
  gltf::add_to_app(h.app(), dir.path());
  ecs::World& w = h.world();
  w.insert_resource(project::Project{});
  w.init_resource<analysis::Bands>();
  w.init_resource<analysis::Settings>();
  model::add_to_app(h.app());

  Writer m;
  const int mat = m.material({{"name", "Blanc"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}}}},
                              {"emissiveFactor", {1.0, 1.0, 1.0}}});
  const int mesh = gltf_test::add_cube_mesh(m, "Boite", mat);
  // Both nodes share one mesh and one material and sit at mirrored places, so only the reaction
  // can make them differ.
  const int pulse = m.node({{"name", "Pulse"}, {"mesh", mesh}, {"translation", {-2.0, 0.0, 0.0}}});
  const int fixe = m.node({{"name", "Fixe"}, {"mesh", mesh}, {"translation", {2.0, 0.0, 0.0}}});
  m.scene({pulse, fixe});
  m.write_glb(dir.path() / "pulse.glb");
  // The key is the node's name; "Fixe" has no entry. At bass 1 the scale becomes 1 + 1 × 1 = 2.
  Writer::save_text(dir.path() / "pulse.react.json", R"({"Pulse": "bass scale 1 0"})");

  const auto img = h.image({64, 32});
  const ecs::Entity cam = h.camera(img, {0.0f, 0.0f, 8.0f});
  w.res_mut<model::LoadRequest>()->request = "pulse.glb";
  // At most 300 rounds, each waiting up to 100 ms for the assets before a frame runs, so a load
  // that never ends fails the assertion below instead of hanging.
  for (int i = 0; i < 300 && !w.res<model::ModelState>()->ready; ++i) {
    w.res_mut<gfx::AssetServer>().bypass_change_detection().wait_idle(std::chrono::milliseconds(100));
    h.frame();
  }
  ASSERT_TRUE(w.res<model::ModelState>()->ready);
  // A view can be ready and failed at once, so readiness alone does not prove that the model
  // loaded.
  ASSERT_FALSE(w.res<model::ModelState>()->failed) << w.res<model::ModelState>()->status;
  h.frame(2);
  const gfx::Image quiet = *h.read(cam);
  w.res_mut<analysis::Bands>()->bass = 1.0f;
  h.frame(2);
  const gfx::Image loud = *h.read(cam);

  const int quiet_left = bright(quiet, 0, 24), loud_left = bright(loud, 0, 24);
  EXPECT_GT(quiet_left, 0) << "the cube on the left is on screen";
  // The bound is 2 rather than 4, which leaves room for coarse pixels and for a cube cut off at
  // the edge.
  EXPECT_GT(loud_left, 2 * quiet_left) << "twice as large, four times the area";
  // The right-hand cube is the same picture.
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 40; x < 64; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(loud.pixel(x, y)[c], quiet.pixel(x, y)[c]) << x << "," << y;
  // Without this, two black halves would pass the comparison above.
  EXPECT_GT(bright(quiet, 40, 64), 0);
}

}  // namespace
