/*
 * Checks what the importer turns a glTF file into: assets in their stores and a tree of entities
 * under a root. Each test writes a model into the harness's temporary folder and calls spawn(),
 * which loads the file and its first scene and runs frames until the loads are done. Only then are
 * the file asset, the reported roots and the components compared with the model. Loading frames do
 * not advance the clock, so animation tests control time entirely through the steps they pass to
 * frame().
 */
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace gltf_test {
namespace {

using ::testing::ElementsAre;

constexpr float kEps = 1e-5f;


// The same cube as .glb, .gltf with its buffer inline and .gltf with a .bin.
class CubeForms : public ::testing::TestWithParam<std::string> {};

// One model in three containers must give the same result, so everything after the load is free of
// the form. ASSERT guards the steps whose result is dereferenced or indexed next; the rest are
// EXPECT, to report several differences in one run.
TEST_P(CubeForms, LoadsAndInstancesOneEntityPerNodeAndPrimitive) {
  Harness h;
  const std::string form = GetParam();
  const std::string name = "modeles/cube." + form;
  if (form == "glb") cube().write_glb(h.dir / name);
  if (form == "gltf") cube().write_gltf(h.dir / name);
  // The stem of "cube.bin.gltf" is "cube.bin", so the buffer is saved as "cube.bin.bin" in the
  // same folder. The document names it without the folder, so the importer has to look for it
  // relative to the model.
  if (form == "bin.gltf") cube().write_gltf_bin(h.dir / name);
  const ecs::Entity root = h.spawn(name);

  // spawn() returns even when loading failed, so this comes first and prints the loader's error
  // instead of a puzzling failure further down.
  ASSERT_TRUE(h.server().is_loaded_with_dependencies(h.file)) << h.server().load_state(h.file).error;
  const gltf::Gltf* file = h.store<gltf::Gltf>().get(h.file);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->scenes.size(), 1u);
  EXPECT_TRUE(file->named_scenes.count("Principale"));
  EXPECT_EQ(file->named_nodes.at("Cube"), 0u);
  ASSERT_EQ(file->materials.size(), 1u);
  const gfx::StandardMaterial* mat = h.store<gfx::StandardMaterial>().get(file->materials[0]);
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->base_colour, glm::vec4(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(mat->metallic, 0.25f);
  EXPECT_FLOAT_EQ(mat->roughness, 0.75f);
  expect_vec(mat->emissive, glm::vec3(0, 0, 0.5f));

  // The tree: root ─ "Cube" ─ primitive "CubeMesh".
  ASSERT_THAT(h.ready, ElementsAre(root));
  ASSERT_THAT(h.child_names(root), ElementsAre("Cube"));
  const ecs::Entity node = h.world().children_of(root)[0];
  EXPECT_EQ(h.world().get<gltf::NodeIndex>(node)->index, 0u);
  EXPECT_EQ(*h.world().get<ecs::Visibility>(node), ecs::Visibility::Inherited);
  EXPECT_FALSE(h.world().has<gltf::Extras>(node));
  ASSERT_THAT(h.child_names(node), ElementsAre("CubeMesh"));
  const ecs::Entity prim = h.world().children_of(node)[0];
  const gfx::Mesh* mesh = h.store<gfx::Mesh>().get(h.world().get<gfx::Mesh3d>(prim)->mesh);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertex_count(), 24u);
  EXPECT_EQ(mesh->index_count(), 36u);
  // The variant must still hold the 16-bit alternative: the indices are not widened on import.
  EXPECT_TRUE(std::holds_alternative<std::vector<std::uint16_t>>(mesh->indices));
  ASSERT_NE(mesh->values<glm::vec3>(gfx::attr::kNormal), nullptr);
  ASSERT_NE(mesh->values<glm::vec2>(gfx::attr::kUv0), nullptr);
  EXPECT_EQ(h.world().get<gfx::StandardMaterial3d>(prim)->material, file->materials[0]);

  // The sub-assets answer to their labels.
  auto again = h.load<gfx::Mesh>(gfx::AssetPath{name, gltf::mesh_label(0, 0)});
  // Asking by label must give the very handle the instance uses, not a second copy of the mesh.
  EXPECT_EQ(again, h.world().get<gfx::Mesh3d>(prim)->mesh);
  EXPECT_EQ(h.load<gfx::StandardMaterial>(gfx::AssetPath{name, gltf::material_label(0)}), file->materials[0]);

  // Frames later nothing is instanced twice.
  h.frame(0.1);
  h.frame(0.1);
  EXPECT_EQ(h.ready.size(), 1u);
  EXPECT_EQ(h.world().children_of(root).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, CubeForms, ::testing::Values("glb", "gltf", "bin.gltf"),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "bin.gltf" becomes "bin_gltf".
                           std::string s = info.param;
                           for (char& c : s)
                             if (c == '.') c = '_';
                           return s;
                         });

TEST(Import, NamedHierarchyKeepsNamesOrderAndTransforms) {
  Harness h;
  hierarchy().write_glb(h.dir / "h.glb");
  const ecs::Entity root = h.spawn("h.glb");
  ASSERT_THAT(h.child_names(root), ElementsAre("Racine"));
  const ecs::Entity racine = h.find(root, "Racine");
  // A node the file leaves unnamed gets no name (it is not one of the
  // model's objects); its primitive is still named after the mesh.
  EXPECT_THAT(h.child_names(racine), ElementsAre("Bras", "Jambe", "?"));
  // Reached by position, because find() goes by name and this node has none. child_names() shows
  // such an entity as "?".
  const ecs::Entity anon = h.world().children_of(racine)[2];
  EXPECT_FALSE(h.world().has<ecs::Name>(anon));
  EXPECT_THAT(h.child_names(anon), ElementsAre("Mesh0"));
  expect_vec(h.world().get<ecs::Transform>(racine)->translation, {1, 2, 3});
  const ecs::Transform* bras = h.world().get<ecs::Transform>(h.find(root, "Bras"));
  // A quarter turn about z carries the x axis onto the y axis. Rotating a vector avoids comparing
  // quaternions, where q and -q mean the same rotation.
  expect_vec(bras->rotation * glm::vec3(1, 0, 0), {0, 1, 0});
  const ecs::Transform* jambe = h.world().get<ecs::Transform>(h.find(root, "Jambe"));
  expect_vec(jambe->scale, {2, 2, 2});
  expect_vec(jambe->translation, {0, -1, 0});
  const ecs::Entity main_ = h.find(root, "Main");
  expect_vec(h.world().get<ecs::Transform>(main_)->scale, {0.5f, 0.5f, 0.5f});
  // Primitives of a mesh without a name are named after its index.
  EXPECT_THAT(h.child_names(main_), ElementsAre("Mesh0"));
  // After the propagation, the hand sits at (1,2,3) turned a quarter.
  h.frame(0.016);
  // The point (1, 0, 0) is halved to (0.5, 0, 0) by the scale of "Main", turned to (0, 0.5, 0) by
  // "Bras" and moved by (1, 2, 3) to (1, 2.5, 3).
  const glm::vec3 p = h.world().get<ecs::GlobalTransform>(main_)->transform_point({1, 0, 0});
  expect_vec(p, {1, 2.5f, 3});
  // A primitive without material gets the file's own default material, not
  // the store's placeholder.
  const ecs::Entity prim = h.world().children_of(main_)[0];
  EXPECT_FALSE(h.world().get<gfx::StandardMaterial3d>(prim)->material.is_placeholder());
}

TEST(Import, SkinnedArmGetsItsJointsAndBends) {
  Harness h;
  skinned_arm().write_gltf(h.dir / "arm.gltf");
  const ecs::Entity root = h.spawn("arm.gltf");
  const ecs::Entity bras = h.find(root, "Bras");
  const ecs::Entity epaule = h.find(root, "Epaule");
  const ecs::Entity coude = h.find(root, "Coude");
  ASSERT_FALSE(bras.is_null());
  ASSERT_FALSE(coude.is_null());
  // The skin sits on the primitive's entity, one level below the node that carries the name.
  const ecs::Entity prim = h.world().children_of(bras)[0];
  const gfx::SkinnedMesh* skin = h.world().get<gfx::SkinnedMesh>(prim);
  ASSERT_NE(skin, nullptr);
  // The order matters as much as the content: vertices refer to joints by their position in this
  // list, and inverse_bind runs parallel to it.
  EXPECT_THAT(skin->joints, ElementsAre(epaule, coude));
  ASSERT_EQ(skin->inverse_bind.size(), 2u);
  // glm matrices are indexed by column, so [1][3] is the translation column of the second joint's
  // matrix, the one for "Coude".
  expect_vec(glm::vec3(skin->inverse_bind[1][3]), {0, -1, 0});
  const gfx::Mesh* mesh = h.store<gfx::Mesh>().get(h.world().get<gfx::Mesh3d>(prim)->mesh);
  ASSERT_NE(mesh->values<glm::u16vec4>(gfx::attr::kJoints), nullptr);
  // The third vertex names joint 1, "Coude", in its first slot.
  EXPECT_EQ((*mesh->values<glm::u16vec4>(gfx::attr::kJoints))[2], glm::u16vec4(1, 0, 0, 0));
  ASSERT_NE(mesh->values<glm::vec4>(gfx::attr::kWeights), nullptr);

  // The player sits on the top of the animated joint's hierarchy.
  EXPECT_TRUE(h.world().has<gltf::AnimationPlayer>(epaule));
  EXPECT_EQ(h.world().get<gltf::AnimationTarget>(coude)->player, epaule);
  const gltf::Gltf* file = h.store<gltf::Gltf>().get(h.file);
  // nodes holds the graph's node for each clip. It is a separate value, so it can still be used
  // once the graph has been moved into the store.
  auto [graph, nodes] = gltf::AnimationGraph::from_clips(file->animations);
  auto& graphs = h.world().res_mut<gfx::Assets<gltf::AnimationGraph>>().bypass_change_detection();
  h.world().insert(epaule, gltf::AnimationGraphHandle{graphs.add(std::move(graph))});
  h.world().get_mut<gltf::AnimationPlayer>(epaule)->play(nodes[0]);
  // Two half-second steps bring the clock to 1 s, where the elbow has turned a quarter about z.
  // Stepping also shows that time adds up from frame to frame.
  h.frame(0.5);
  h.frame(0.5);
  const glm::quat r = h.world().get<ecs::Transform>(coude)->rotation;
  expect_vec(r * glm::vec3(1, 0, 0), {0, 1, 0}, 1e-4f);
}

TEST(Import, MorphTargetsKeepTheirNamesAndWeightsAnimate) {
  Harness h;
  morphing().write_glb(h.dir / "visage.glb");
  const ecs::Entity root = h.spawn("visage.glb");
  const ecs::Entity node = h.find(root, "Visage");
  ASSERT_FALSE(node.is_null());
  EXPECT_THAT(h.world().get<gltf::MeshTargets>(node)->names, ElementsAre("Sourire", "Clin"));
  // These are the weights at rest, read before anything plays; the check after the animation must
  // differ from them to prove anything.
  EXPECT_THAT(h.world().get<gfx::MorphWeights>(node)->weights, ElementsAre(0.25f, 0.0f));
  const ecs::Entity prim = h.world().children_of(node)[0];
  const gfx::Mesh* mesh = h.store<gfx::Mesh>().get(h.world().get<gfx::Mesh3d>(prim)->mesh);
  ASSERT_EQ(mesh->morph_targets.size(), 2u);
  EXPECT_THAT(mesh->target_names, ElementsAre("Sourire", "Clin"));
  expect_vec(mesh->morph_targets[1].positions[2], {0, 0, 1});
  const gltf::Gltf* file = h.store<gltf::Gltf>().get(h.file);
  EXPECT_EQ(file->mesh(0)->target_count, 2u);

  // Playing "Grimace" half way: weights (0.5, 0.25), copied to the primitive.
  ASSERT_TRUE(file->named_animations.count("Grimace"));
  auto [graph, nodes] = gltf::AnimationGraph::from_clips(file->animations);
  auto& graphs = h.world().res_mut<gfx::Assets<gltf::AnimationGraph>>().bypass_change_detection();
  h.world().insert(node, gltf::AnimationGraphHandle{graphs.add(std::move(graph))});
  h.world().get_mut<gltf::AnimationPlayer>(node)->play(nodes[0]);
  h.frame(0.5);
  EXPECT_THAT(h.world().get<gfx::MorphWeights>(node)->weights, ElementsAre(0.5f, 0.25f));
  // Both are read after a single frame, so the copy from node to primitive must happen in the same
  // update as the animation.
  EXPECT_THAT(h.world().get<gfx::MorphWeights>(prim)->weights, ElementsAre(0.5f, 0.25f));
}

TEST(Import, LightsCameraAndExtras) {
  Harness h;
  stage().write_glb(h.dir / "scene.glb");
  const ecs::Entity root = h.spawn("scene.glb");
  const float four_pi = 4.0f * 3.14159265358979f;

  const gfx::PointLight* point = h.world().get<gfx::PointLight>(h.find(root, "Lampe"));
  ASSERT_NE(point, nullptr);
  expect_vec(point->colour, {1, 0.5f, 0});
  // 10 candela over the full sphere make 10 × 4π, about 125.7 lumens.
  EXPECT_NEAR(point->intensity, 10.0f * four_pi, 1e-3f);  // candela to lumens
  EXPECT_FLOAT_EQ(point->range, 5.0f);
  const gfx::SpotLight* spot = h.world().get<gfx::SpotLight>(h.find(root, "Spot"));
  ASSERT_NE(spot, nullptr);
  // The spot is converted with the full sphere as well, whatever its cone: 20 candela give about
  // 251.3. The sun below keeps its value of 3 without any factor.
  EXPECT_NEAR(spot->intensity, 20.0f * four_pi, 1e-3f);
  EXPECT_FLOAT_EQ(spot->inner_angle, 0.1f);
  EXPECT_FLOAT_EQ(spot->outer_angle, 0.5f);
  const gfx::DirectionalLight* sun = h.world().get<gfx::DirectionalLight>(h.find(root, "Soleil"));
  ASSERT_NE(sun, nullptr);
  EXPECT_FLOAT_EQ(sun->illuminance, 3.0f);

  const gfx::Camera* cam = h.world().get<gfx::Camera>(h.find(root, "Camera"));
  ASSERT_NE(cam, nullptr);
  // An imported camera arrives switched off, so loading a model does not change what is being
  // drawn.
  EXPECT_FALSE(cam->active);
  EXPECT_FLOAT_EQ(cam->projection.fov_y, 0.8f);
  EXPECT_FLOAT_EQ(cam->projection.near, 0.05f);
  EXPECT_FLOAT_EQ(cam->projection.far, 200.0f);

  const gltf::Extras* extras = h.world().get<gltf::Extras>(h.find(root, "Objet"));
  ASSERT_NE(extras, nullptr);
  // The component keeps the extras as JSON text. Parsing it compares values, so spacing and key
  // order do not matter.
  const auto j = nlohmann::json::parse(extras->json);
  EXPECT_EQ(j["react"], "bass scale 2");
  EXPECT_EQ(j["n"], nlohmann::json::array({1, 2}));
  EXPECT_FALSE(h.world().has<gltf::Extras>(h.find(root, "Lampe")));
}

TEST(Import, OneFileUnderTwoRootsGivesTwoInstancesEachReported) {
  Harness h;
  cube().write_glb(h.dir / "c.glb");
  const ecs::Entity a = h.spawn("c.glb");
  const ecs::Entity b = h.spawn("c.glb");
  // Each spawn() waits for its own instance, which fixes the order of the reports.
  EXPECT_THAT(h.ready, ElementsAre(a, b));
  const ecs::Entity ca = h.world().children_of(a)[0];
  const ecs::Entity cb = h.world().children_of(b)[0];
  EXPECT_NE(ca, cb);
  // The meshes are shared, the entities are not.
  EXPECT_EQ(h.world().get<gfx::Mesh3d>(h.world().children_of(ca)[0])->mesh,
            h.world().get<gfx::Mesh3d>(h.world().children_of(cb)[0])->mesh);
  // Removing one tree leaves the other whole.
  h.world().despawn(a);
  // Gives the app a frame to react to the despawn, so that a wrong clean-up of shared meshes would
  // show below.
  h.frame(0.1);
  EXPECT_TRUE(h.world().alive(cb));
  EXPECT_NE(h.store<gfx::Mesh>().get(h.world().get<gfx::Mesh3d>(h.world().children_of(cb)[0])->mesh), nullptr);
}

// A '#' commonly splits a path from its label. spawn() passes the path and the label separately,
// so the '#' in the folder must reach the file system unchanged.
TEST(Import, HashInAFolderNameIsPartOfThePath) {
  Harness h;
  cube().write_glb(h.dir / "set #2" / "robot.glb");
  const ecs::Entity root = h.spawn("set #2/robot.glb");
  EXPECT_THAT(h.ready, ElementsAre(root));
  EXPECT_TRUE(h.server().load_state(h.file).is_loaded());
}

TEST(Import, SceneRootChangingItsSceneReplacesTheInstance) {
  Harness h;
  cube().write_glb(h.dir / "a.glb");
  hierarchy().write_glb(h.dir / "b.glb");
  const ecs::Entity root = h.spawn("a.glb");
  ASSERT_THAT(h.child_names(root), ElementsAre("Cube"));
  const ecs::Entity old = h.world().children_of(root)[0];
  // Inserting a component the root already has replaces it. This load goes round spawn(), so
  // settle() has to be called by hand and h.file still refers to a.glb.
  h.world().insert(root, gltf::SceneRoot{h.load<gltf::Scene>(gfx::AssetPath{"b.glb", "Scene0"})});
  h.settle();
  EXPECT_THAT(h.child_names(root), ElementsAre("Racine"));
  EXPECT_FALSE(h.world().alive(old));
  // The same root is reported a second time, once for each scene it has shown.
  EXPECT_EQ(h.ready.size(), 2u);
}

}  // namespace
}  // namespace gltf_test
