// Shape batches, mesh spawning, the point and show rewrites, and the
// material's creation and packing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ecs/hierarchy.h"
#include "ecs/world.h"
#include "gfx/render/components.h"
#include "web/batch.h"
#include "web/material.h"
#include "web/scene.h"

namespace {

using Idx = std::vector<std::uint32_t>;

// A build context over a world of its own.
struct Build {
  // The order of these members matters, since they are initialised from top to bottom: commands is
  // built from world, and ctx then takes the stores above it and spawns its root in world.
  ecs::World world;
  ecs::Commands commands{world};
  gfx::Assets<gfx::Mesh> meshes;
  gfx::Assets<web::WebMat> mats;
  gfx::Assets<gfx::CustomMaterial> gpu;
  web::BuildCtx ctx{.commands = commands, .meshes = meshes, .mats = mats, .gpu = gpu, .root = world.spawn()};
  // Colour 0 is the one that decides blending in the material test, while colours 1 and 2 are
  // plain red and blue, so that a swapped pair would show.
  Build() { ctx.palette = {glm::vec4(0.5f, 0.4f, 0.46f, 1), glm::vec4(1, 0, 0, 1), glm::vec4(0, 0, 1, 1)}; }

  // The mesh is in the store as soon as this returns, but the child entity that draws it waits in
  // commands. Tests that look at the hierarchy call apply() first; those that read only the mesh
  // need not.
  web::ShapeBatch batch(std::vector<web::Shape> shapes, bool wire = false) {
    return web::ShapeBatch::spawn(ctx, std::move(shapes), wire, web::add_material(ctx, {}));
  }
  // The handle is looked up again at each call and dereferenced unchecked, so it must belong to
  // meshes.
  const gfx::Mesh& mesh(const web::ShapeBatch& b) { return *meshes.get(b.mesh); }
};

// std::get throws if the mesh holds its indices as another type, so a change of index type fails
// the test instead of being misread.
const Idx& indices(const gfx::Mesh& m) { return std::get<Idx>(m.indices); }
// This refers to the mesh's own list, not to a copy: a later write changes what it shows.
const std::vector<glm::vec3>& pos(const gfx::Mesh& m) { return *m.values<glm::vec3>(gfx::attr::kPosition); }
const std::vector<glm::vec3>& nrm(const gfx::Mesh& m) { return *m.values<glm::vec3>(gfx::attr::kNormal); }

// The quaternion takes w first, so this is no rotation. The fixed colour has three unequal
// channels, which shows up a wrong channel order.
web::ShapeInstance at(glm::vec3 p, std::size_t shape = 0, float scale = 1.0f) {
  return {web::affine(glm::quat(1, 0, 0, 0), scale, p), shape, glm::vec3(1, 0.5f, 0.25f)};
}

// One batch goes through four writes, and each leans on what the last one left in last_shapes: the
// third repeats the shape list {0, 0} and may keep the indices, the fourth changes it to {1, 0}
// and may not.
TEST(ShapeBatch, EmptySameSwappedAndOffsets) {
  Build b;
  web::ShapeBatch batch = b.batch({web::cuboid(1, 1, 1), web::icosahedron(1)});
  b.commands.apply();
  // The batch mesh: one child of the root with the material, never culled.
  auto* children = b.world.get<ecs::Children>(b.ctx.root);
  ASSERT_TRUE(children);
  ASSERT_EQ(children->size(), 1u);
  EXPECT_TRUE(b.world.get<gfx::NoFrustumCulling>(children->entities[0]));
  EXPECT_TRUE(b.world.get<web::WebMat3d>(children->entities[0]));

  batch.write(b.meshes);  // no instances
  EXPECT_EQ(b.mesh(batch).vertex_count(), 0u);
  EXPECT_EQ(b.mesh(batch).index_count(), 0u);
  EXPECT_TRUE(batch.last_shapes.empty());

  batch.instances = {at({0, 0, 0}), at({5, 0, 0})};
  batch.write(b.meshes);
  // A cuboid has 24 vertices and 36 indices, four vertices and two triangles for each face, so two
  // of them give 48 and 72.
  ASSERT_EQ(b.mesh(batch).vertex_count(), 48u);
  const Idx first = indices(b.mesh(batch));
  ASSERT_EQ(first.size(), 72u);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(first[36 + i], first[i] + 24);  // second cuboid: +24
  EXPECT_EQ(pos(b.mesh(batch))[24], pos(b.mesh(batch))[0] + glm::vec3(5, 0, 0));
  // Vertex 30 lies in the second cuboid, which covers 24 to 47. The instance's colour has no
  // alpha; the write adds 1.
  EXPECT_EQ((*b.mesh(batch).values<glm::vec4>(gfx::attr::kColour))[30], glm::vec4(1, 0.5f, 0.25f, 1));

  // The same shapes again: positions move, indices and uvs stay untouched.
  gfx::Mesh* m = b.meshes.get_mut(batch.mesh);
  std::get<Idx>(m->indices)[0] = 999;  // a mark that a rewrite would remove
  batch.instances = {at({1, 0, 0}), at({2, 0, 0})};
  batch.write(b.meshes);
  EXPECT_EQ(indices(b.mesh(batch))[0], 999u);
  EXPECT_EQ(pos(b.mesh(batch))[0], web::cuboid(1, 1, 1).positions[0] + glm::vec3(1, 0, 0));

  // Swapped shapes: indices rewritten.
  batch.instances = {at({0, 0, 0}, 1), at({0, 0, 0}, 0)};
  batch.write(b.meshes);
  // The icosahedron now comes first with 20 faces of 3 unshared vertices, 60 in all, and the
  // cuboid's 24 follow.
  EXPECT_EQ(b.mesh(batch).vertex_count(), 60u + 24u);
  // A 0 here means that the mark of 999 is gone, so the list was built anew.
  EXPECT_EQ(indices(b.mesh(batch))[0], 0u);
  // The icosahedron fills index places 0 to 59. Place 60 is therefore the cuboid's first index,
  // raised by the 60 vertices before it.
  EXPECT_EQ(indices(b.mesh(batch))[60], 60u + web::cuboid(1, 1, 1).indices[0]);
  EXPECT_EQ(batch.last_shapes, (std::vector<std::size_t>{1, 0}));
  // The second uv list has to grow with the positions, as a mesh needs one entry per vertex in
  // each list.
  EXPECT_EQ(b.mesh(batch).values<glm::vec2>(gfx::attr::kUv1)->size(), 84u);
}

TEST(ShapeBatch, WireModeScaledNormalsAndBadInstances) {
  Build b;
  web::ShapeBatch batch = b.batch({web::icosahedron(1)}, true);
  EXPECT_EQ(b.mesh(batch).topology, gfx::Topology::Lines);
  batch.instances = {at({0, 0, 0})};
  // Column 0 is the image of the x axis, so only x is stretched. Under such a scale a normal loses
  // its unit length unless it is normalised again, which the loop below checks; it does not check
  // the direction.
  batch.instances[0].transform[0] *= 2.0f;  // scaled by (2, 1, 1)
  batch.write(b.meshes);
  EXPECT_EQ(b.mesh(batch).vertex_count(), 60u);
  // As lines, each of the 20 triangles gives 3 edges of 2 indices: 20 x 3 x 2 = 120.
  EXPECT_EQ(b.mesh(batch).index_count(), 120u);
  for (const glm::vec3& n : nrm(b.mesh(batch))) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);

  // A shape the batch lacks is skipped; broken and huge placements collapse.
  const float inf = std::numeric_limits<float>::infinity();
  // Shape 7 does not exist in a batch of one shape and adds no vertices. The other four get 60
  // each, in order: the NaN place at 0, the scale near the largest float at 60, the far place at
  // 120 and the infinite one at 180.
  batch.instances = {at({0, 0, 0}, 7), at({std::nanf(""), 0, 0}), at({1, 1, 1}, 0, 3e38f), at({1e30f, 0, 0}),
                     at({inf, 0, 0})};
  batch.write(b.meshes);
  const auto& p = pos(b.mesh(batch));
  ASSERT_EQ(p.size(), 4u * 60u);
  for (const glm::vec3& v : p) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  EXPECT_EQ(p[60], glm::vec3(1, 1, 1));  // collapsed onto its place
  EXPECT_EQ(p[120], glm::vec3(0));       // a place too far: the origin
  // Index offsets must count only the instances written. Had the skipped one moved them on by 60,
  // the last indices would point past the end.
  for (std::uint32_t i : indices(b.mesh(batch))) EXPECT_LT(i, p.size());
}

TEST(ShapeBatch, RewritesAfterTheFirstAllocateNothingNew) {
  Build b;
  web::ShapeBatch batch = b.batch({web::cone(0.1f, 0.3f, 3)});
  for (int i = 0; i < 100; ++i) batch.instances.push_back(at({float(i), 0, 0}));
  batch.write(b.meshes);
  // The buffer addresses are kept to compare after the second write: a list that was replaced or
  // had to grow would normally sit elsewhere.
  const glm::vec3* before = pos(b.mesh(batch)).data();
  const std::uint32_t* idx = indices(b.mesh(batch)).data();
  // Only the places move. The count and the shapes stay as they were, which is the condition for
  // reusing both buffers.
  for (auto& in : batch.instances) in.transform[3].y += 1.0f;
  batch.write(b.meshes);
  EXPECT_EQ(pos(b.mesh(batch)).data(), before);
  EXPECT_EQ(indices(b.mesh(batch)).data(), idx);
}

TEST(ShapeBatch, AMeshGoneFromTheStoreIsLeftAlone) {
  Build b;
  web::ShapeBatch batch = b.batch({web::cuboid(1, 1, 1)});
  batch.mesh = gfx::Handle<gfx::Mesh>{};
  batch.instances = {at({0, 0, 0})};
  batch.write(b.meshes);
  // The store answers for the default handle with a mesh of its own. A write that went through to
  // it would leave the cuboid's 24 vertices there for every other user of that handle.
  EXPECT_EQ(b.meshes.get(gfx::Handle<gfx::Mesh>{})->vertex_count(), 0u);
}

// Long rewrites: every point and colour lands where it belongs, bad ones
// as zero wherever they sit (first, inside, last of a run, in the tail),
// whatever length the lists had before.
TEST(MeshRewrites, LongListsKeepEveryCleanValueAndZeroTheBadOnes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The lengths cover an empty list, one below and exactly 64, and 300, which is four runs of 64
  // and a tail of 44.
  for (const std::size_t n : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{300}}) {
    std::vector<glm::vec3> pts;
    std::vector<glm::vec4> cols;
    for (std::size_t i = 0; i < n; ++i) {
      const float f = static_cast<float>(i);
      pts.emplace_back(f, -f, 0.5f * f);
      cols.emplace_back(0.001f * f, 1, 2, 1);
    }
    std::vector<std::size_t> bad;
    // In runs of 64, index 0 is the first of a run, 70 is inside the second, 127 is its last and
    // 299 ends the tail. The shorter lists keep only index 0, and the empty one has none.
    for (const std::size_t i : {std::size_t{0}, std::size_t{70}, std::size_t{127}, std::size_t{299}})
      if (i < n) bad.push_back(i);
    for (const std::size_t i : bad) {
      // The broken component moves about: x for 0, y for 70 and 127, z for 299. Even indices get
      // the finite but too distant value, odd ones NaN.
      pts[i][static_cast<int>(i % 3)] = i % 2 ? nan : 2e6f;  // NaN, or beyond the farthest drawn
      cols[i][static_cast<int>(i % 4)] = inf;
    }
    // The mesh starts with 500 vertices, more than any list tried, so each rewrite also has to
    // shrink it. A vertex left over would show as (9, 9, 9), which no point in pts equals.
    gfx::Mesh m = web::Geometry::to_mesh(web::Geometry{.positions = std::vector<glm::vec3>(500, glm::vec3(9))});
    web::set_positions_colors(m, pts, std::span<const glm::vec4>(cols));
    const auto& p = *m.values<glm::vec3>(gfx::attr::kPosition);
    const auto& c = *m.values<glm::vec4>(gfx::attr::kColour);
    ASSERT_EQ(p.size(), n);
    ASSERT_EQ(c.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const bool is_bad = std::find(bad.begin(), bad.end(), i) != bad.end();
      // One bad component clears the whole point, and below the whole colour with its alpha. Clean
      // values must come through exactly, hence no tolerance.
      EXPECT_EQ(p[i], is_bad ? glm::vec3(0) : pts[i]) << n << " " << i;
      EXPECT_EQ(c[i], is_bad ? glm::vec4(0) : cols[i]) << n << " " << i;
    }
  }
}

TEST(MeshRewrites, PointsPositionsColoursAndShown) {
  const glm::vec3 two[] = {{1, 2, 3}, {std::nanf(""), 0, 0}};
  gfx::Mesh m = web::points_geometry(two);
  web::set_positions(m, two);
  const auto& p = *m.values<glm::vec3>(gfx::attr::kPosition);
  // Each point has four vertices in a points mesh, so two points make 8: vertices 0 to 3 repeat
  // the first, and 4 to 7 the second, which is zeroed for its NaN.
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[3], glm::vec3(1, 2, 3));
  EXPECT_EQ(p[4], glm::vec3(0));
  const glm::vec4 colours[] = {{1, 0, 0, 1}, {0, 1, std::numeric_limits<float>::infinity(), 1}};
  gfx::Mesh lines = web::Geometry::to_mesh(web::Geometry{.positions = {{0, 0, 0}, {1, 1, 1}}});
  web::set_positions_colors(lines, two, std::span<const glm::vec4>(colours));
  // In a mesh not made of points, each position stays a single vertex.
  EXPECT_EQ(lines.values<glm::vec3>(gfx::attr::kPosition)->size(), 2u);
  EXPECT_EQ((*lines.values<glm::vec4>(gfx::attr::kColour))[1], glm::vec4(0));
  EXPECT_EQ(lines.values<glm::vec2>(gfx::attr::kUv0)->size(), 2u);  // the rest untouched

  ecs::World w;
  const ecs::Entity e = w.spawn(ecs::Transform{});
  // An entity without a Transform: set_shown has to pass over it without adding or touching
  // anything.
  const ecs::Entity bare = w.spawn();
  const ecs::Tick spawned = w.ticks<ecs::Transform>(e)->changed;
  // The tick must advance before q is made. Otherwise a write would carry the same tick as the
  // spawn and the checks below could not tell them apart.
  const ecs::Tick now = w.increment_change_tick();
  web::SceneTransforms q(w, spawned, now);
  web::scenes::set_shown(q, e, true);
  web::scenes::set_shown(q, bare, false);
  EXPECT_EQ(w.ticks<ecs::Transform>(e)->changed, spawned) << "an unchanged scale is not written";
  web::scenes::set_shown(q, e, false);
  // Hiding is done through the scale, and this real change is stamped with the tick given to q.
  EXPECT_EQ(w.get<ecs::Transform>(e)->scale, glm::vec3(0));
  EXPECT_EQ(w.ticks<ecs::Transform>(e)->changed, now);
}

TEST(Material, BlendingFogAndTheFirstValues) {
  Build b;
  struct Row {
    std::uint8_t blend;
    glm::vec4 first;
    gfx::AlphaMode mode;
    std::uint32_t flag;
  };
  // Code 3 leaves the choice to palette colour 0, and the first two rows lie close to each other
  // on either side of it. Codes 1 and 2 force a mode; 0 and the unknown 7 give an opaque material
  // without a blend flag.
  const Row rows[] = {
      {3, {0.5f, 0.4f, 0.46f, 1}, gfx::AlphaMode::Blend, web::kFlagAlpha},
      {3, {0.45f, 0.45f, 0.45f, 1}, gfx::AlphaMode::Additive, web::kFlagAdditive},
      {1, {0, 0, 0, 1}, gfx::AlphaMode::Blend, web::kFlagAlpha},
      {2, {1, 1, 1, 1}, gfx::AlphaMode::Additive, web::kFlagAdditive},
      {0, {1, 1, 1, 1}, gfx::AlphaMode::Opaque, 0},
      {7, {1, 1, 1, 1}, gfx::AlphaMode::Opaque, 0},
  };
  for (const Row& r : rows) {
    b.ctx.palette[0] = r.first;
    b.ctx.palette[1] = glm::vec4(9, 9, 9, 1);  // colours 1 and 2 do not choose
    // The caller's flag 2 has to survive: the blend flag is added to it, not put in its place.
    const auto h = web::add_material(b.ctx, {.flags = 2, .blend = r.blend});
    const web::WebMat& m = *b.mats.get(h);
    EXPECT_EQ(m.alpha_mode, r.mode) << int(r.blend);
    EXPECT_EQ(m.flags, 2u | r.flag) << int(r.blend);
    // The mode is held twice, in the scene's material and in the custom material it points to, and
    // the two must agree.
    EXPECT_EQ(b.gpu.get(m.gpu)->alpha_mode, r.mode);
  }
  EXPECT_EQ(b.ctx.materials.size(), 6u);

  // Fog only where the build has a range.
  const auto no_fog = web::add_material(b.ctx, {.fog = true});
  // Asking for fog is not enough: without a range in the context the flag stays clear and beat
  // keeps its starting values.
  EXPECT_EQ(b.mats.get(no_fog)->beat, glm::vec4(0, 1, 0, 0));
  EXPECT_EQ(b.mats.get(no_fog)->flags & web::kFlagFog, 0u);
  b.ctx.fog = web::FogRange{4, 48};
  const auto fog = web::add_material(
      b.ctx, {.params = {1, 2, 3, 4}, .mode = 1, .colour = {0.1f, 0.2f, 0.3f}, .opacity = 0.5f, .pair = {7, 8},
              .size = 0.06f, .fog = true});
  const web::WebMat& m = *b.mats.get(fog);
  EXPECT_EQ(m.beat, glm::vec4(0, 1, 4, 48));
  EXPECT_EQ(m.flags, web::kFlagFog);
  EXPECT_EQ(m.frame, glm::vec4(0));
  EXPECT_EQ(m.mode, 1u);
  EXPECT_EQ(m.size, 0.06f);
  EXPECT_EQ(m.opacity, 0.5f);
  // The palette is stored turned by one: colours 1 and 2 come first, then colour 0. The 9s are
  // still there from the loop above.
  EXPECT_EQ(m.scene_values[0], glm::vec4(9, 9, 9, 1));
  EXPECT_EQ(m.scene_values[1], glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(m.scene_values[2], glm::vec4(glm::vec3(b.ctx.palette[0]), 1));
  EXPECT_EQ(m.scene_values[3], glm::vec4(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(m.scene_values[4], glm::vec4(7, 8, 0, 0));
  EXPECT_EQ(m.scene_values[5], glm::vec4(1, 2, 3, 4));
  const gfx::CustomMaterial& g = *b.gpu.get(m.gpu);
  EXPECT_EQ(g.vertex_shader, "web.glsl");
  EXPECT_EQ(g.cull, gfx::CullMode::None);
  EXPECT_EQ(g.layout.size(), 5u);
  // The same size that pack() gives for a material in the next test.
  EXPECT_EQ(g.uniforms.size(), 1568u);
}

// The marks sit mostly at the first or last element of an array, so a wrong length or stride moves
// at least one of them away from its offset.
TEST(Material, PackingPutsEachFieldInPlaceAndNothingNonFinite) {
  web::WebMat m;
  m.frame = {1, 2, 3, 4};
  m.mode = 2;
  m.flags = 0x24;
  m.size = std::numeric_limits<float>::infinity();
  m.opacity = 0.5f;
  m.scene_values[12] = {5, std::nanf(""), 7, 8};
  m.spectrum[63] = 9;
  m.slots_a[0] = {10, 0, 0, 0};
  m.slots_b[31] = {0, 0, 0, 11};
  m.output_b = {12, 0, 0, 0};
  const std::vector<std::uint8_t> bytes = web::pack(m);
  ASSERT_EQ(bytes.size(), 1568u);
  // Copying the bytes reads a float at any offset without breaking alignment or aliasing rules.
  auto f = [&](std::size_t off) {
    float v;
    std::memcpy(&v, bytes.data() + off, 4);
    return v;
  };
  auto u = [&](std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + off, 4);
    return v;
  };
  EXPECT_EQ(f(0), 1.0f);
  EXPECT_EQ(f(16 + 4), 1.0f);  // beat.y starts at 1
  EXPECT_EQ(u(32), 2u);
  EXPECT_EQ(u(36), 0x24u);
  EXPECT_EQ(f(40), 0.0f);  // infinity written as 0
  EXPECT_EQ(f(44), 0.5f);
  EXPECT_EQ(f(48 + 16 * 12), 5.0f);
  EXPECT_EQ(f(48 + 16 * 12 + 4), 0.0f);  // NaN written as 0
  // The spectrum is packed tightly, 4 bytes a value and not 16: its last one is at 256 + 252 =
  // 508, right before slots_a at 512.
  EXPECT_EQ(f(256 + 4 * 63), 9.0f);
  EXPECT_EQ(f(512), 10.0f);
  // The fourth component of the last slot: 1024 + 496 + 12 = 1532.
  EXPECT_EQ(f(1024 + 16 * 31 + 12), 11.0f);
  EXPECT_EQ(f(1552), 12.0f);
}

}  // namespace
