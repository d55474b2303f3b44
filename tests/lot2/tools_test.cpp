// The second set's shared ground: dispatch of the kind ids, how counts are
// read, the mesh writers and spawners, noise, strips and random directions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/mesh.h"
#include "web/lot2/noise.h"
#include "web/lot2/scenes.h"
#include "web/read.h"
#include "web/scenes.h"

namespace {

using lot2_testing::Probe;
using web::lot2::Billboard;
using web::lot2::Segment;

// Ids are matched exactly: a capital ("Cordes"), a trailing blank ("cordes ") or a bare prefix
// ("esp-") finds no row. Among the rows tested, the "esp-" kinds start at row 44 and their fly
// index is the row less 44, so "esp-ondes" at 49 gives 5; rows 0, 1 and 43 have no fly index.
TEST(Lot2Dispatch, IdsReachTheirRowAndOthersNothing) {
  struct Row {
    const char* id;
    std::optional<std::size_t> row;
    std::optional<float> fly;
  };
  const Row rows[] = {
      {"cordes", 0, std::nullopt},   {"lissajous", 1, std::nullopt}, {"pixels", 43, std::nullopt},
      {"esp-spheres", 44, 0.0f},     {"esp-ondes", 49, 5.0f},        {"esp-rubans", 53, 9.0f},
      {"esp-", std::nullopt, {}},    {"esp-xyz", std::nullopt, {}},  {"Cordes", std::nullopt, {}},
      {"cordes ", std::nullopt, {}}, {"galaxie", std::nullopt, {}},  {"relief", std::nullopt, {}},
      {"tunnel", std::nullopt, {}},  {"", std::nullopt, {}},
  };
  // The fly index is asked for only where a row is expected. It takes a plain row number, and
  // dereferencing an empty optional to get one would be undefined behaviour.
  for (const Row& r : rows) {
    EXPECT_EQ(web::lot2::kind_row(r.id), r.row) << r.id;
    if (r.row) {
      EXPECT_EQ(web::lot2::fly_index(*r.row), r.fly) << r.id;
    }
  }
}

// A refused id must leave no trace. The test measures the stores, the world and the random state
// before the call and compares them afterwards, so a build that creates something first and then
// gives up would fail here.
TEST(Lot2Dispatch, AnIdOfNoSecondSetKindCreatesNothing) {
  for (const char* id : {"esp-", "esp-xyz", "Cordes", "galaxie", "relief", "orbites"}) {
    web_testing::SceneFixture f;
    ecs::World& w = f.world();
    ecs::Commands cmd(w);
    // Both asset counts are read before the context exists and compared through the context's own
    // stores after the call.
    const std::size_t meshes = w.res<gfx::Assets<gfx::Mesh>>()->size();
    const std::size_t mats = w.res<gfx::Assets<web::WebMat>>()->size();
    web::BuildCtx ctx{.materials = {},
                      .look = {},
                      .commands = cmd,
                      .meshes = *w.res_mut<gfx::Assets<gfx::Mesh>>(),
                      .mats = *w.res_mut<gfx::Assets<web::WebMat>>(),
                      .gpu = *w.res_mut<gfx::Assets<gfx::CustomMaterial>>(),
                      .root = w.spawn(),
                      .kind = id,
                      .palette = f.palette,
                      .fog = std::nullopt,
                      .env = {},
                      .rng = web::Rng(web::kBuildSeed)};
    // Counted after the context is initialised, because that initialiser spawns the root. Taken
    // earlier, the count would be one short and the root would look like something the build had
    // made.
    const std::size_t entities = w.entity_count();
    EXPECT_FALSE(web::lot2::build(id, ctx).has_value()) << id;
    // Commands are queued, so they are applied before the entities are counted. Without this a
    // spawn left in the queue by a refused build would go unnoticed.
    cmd.apply();
    EXPECT_EQ(w.entity_count(), entities) << id;
    EXPECT_EQ(ctx.meshes.size(), meshes) << id;
    EXPECT_EQ(ctx.mats.size(), mats) << id;
    EXPECT_TRUE(ctx.materials.empty()) << id;
    // The state still equals the seed only if nothing was drawn. A draw spent on a refused id
    // would shift the random sequence for whatever uses the generator next.
    EXPECT_EQ(ctx.rng.state(), web::kBuildSeed) << id;
  }
}

// Two stages are checked on the same stored value: the raw reading, then the bounds of one kind.
// For example 64.5 rounds up to 65 and is then held to 64, while 2.5 rounds to 3 and passes
// through unchanged.
TEST(Lot2Counts, RoundedSaturatedThenBounded) {
  struct Row {
    float stored;
    std::uint64_t raw;       // before the kind's floor
    std::uint64_t strings;   // "cordes" n: floor 2, max 64
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative values and NaN read as 0 and then rise to the floor of 2. Values past the 64-bit
  // range, infinity included, saturate at the largest integer rather than going through an
  // out-of-range float conversion, which C++ leaves undefined.
  const Row rows[] = {{2.5f, 3, 3},   {2.4f, 2, 2},     {-1.0f, 0, 2},    {0.0f, 0, 2},  {nan, 0, 2},
                      {24.0f, 24, 24}, {64.4f, 64, 64},  {64.5f, 65, 64},  {1e9f, 1000000000, 64},
                      {3.4e38f, std::numeric_limits<std::uint64_t>::max(), 64},
                      {std::numeric_limits<float>::infinity(), std::numeric_limits<std::uint64_t>::max(), 64}};
  for (const Row& r : rows) {
    EXPECT_EQ(web::read_count(r.stored), r.raw) << r.stored;
    project::Look look;
    look.params["n"] = r.stored;
    // The last argument is the floor, 2. The ceiling of 64 is not passed in: it goes with the kind
    // and the parameter's name, so changing either in this call changes the bound that applies.
    EXPECT_EQ(web::count(look, "cordes", "n", 2), r.strings) << r.stored;
  }
}

// Each kind is built twice with nothing shared between the two probes. Equal meshes, material
// blocks and random states after five frames show that the result depends on the seed and the
// sound alone, with no global state or unseeded draw behind it.
TEST(Lot2Build, TwoBuildsFromOneSeedAreEqual) {
  for (const char* kind : {"cordes", "lissajous"}) {
    Probe a(kind), b(kind);
    // Both probes hear the same sound. The animation reads it, so a difference here would move the
    // strokes apart and hide what the test is about.
    a.sound.bass = b.sound.bass = 0.7f;
    a.sound.spec.fill(0.5f);
    b.sound.spec.fill(0.5f);
    a.step(lot2_testing::k60fps, 5);
    b.step(lot2_testing::k60fps, 5);
    // An assertion rather than an expectation, because the loop below uses the first probe's count
    // to index the second probe's meshes.
    ASSERT_EQ(a.mesh_entities().size(), b.mesh_entities().size()) << kind;
    for (std::size_t i = 0; i < a.mesh_entities().size(); ++i)
      EXPECT_EQ(Probe::positions(*a.mesh(i)), Probe::positions(*b.mesh(i))) << kind << " mesh " << i;
    EXPECT_EQ(a.blocks(), b.blocks()) << kind;
    // Two runs could draw a different number of values and still show the same picture. Comparing
    // the generator states catches that before a later frame makes it visible.
    EXPECT_EQ(a.root().rng.state(), b.root().rng.state()) << kind;
  }
}

// A bare build context over a fixture's stores, for the spawners.
struct Ctx {
  // Must stay the first member. Members are initialised in the order they are declared, and both
  // the command queue and the build context below take their world, stores and palette from this
  // fixture.
  web_testing::SceneFixture f;
  ecs::Commands cmd{f.world()};
  web::BuildCtx ctx{.materials = {},
                    .look = {},
                    .commands = cmd,
                    .meshes = *f.world().res_mut<gfx::Assets<gfx::Mesh>>(),
                    .mats = *f.world().res_mut<gfx::Assets<web::WebMat>>(),
                    .gpu = *f.world().res_mut<gfx::Assets<gfx::CustomMaterial>>(),
                    .root = f.world().spawn(ecs::Transform{}, ecs::Visibility::Inherited),
                    .kind = "cordes",
                    .palette = f.palette,
                    .fog = std::nullopt,
                    .env = {},
                    .rng = web::Rng(web::kBuildSeed)};
  // Dereferences the lookup without a check, so the handle has to name a material that is in this
  // context's store.
  const web::WebMat& mat(const gfx::Handle<web::WebMat>& h) { return *ctx.mats.get(h); }
};

// A billboard is four vertices on one and the same centre. What tells the corners apart is the
// first UV pair, from (0,0) round to (0,1); the size travels in x of the second pair and the
// colour gets an alpha of 1. The positions alone therefore describe no area.
TEST(Lot2Writers, BillboardsFourVerticesAndTwoTrianglesEach) {
  Ctx c;
  web::lot2::DynMesh d = web::lot2::spawn_mesh(c.ctx, 0.05f, true);
  // An empty list is a valid frame: it must leave a mesh with no vertices and no indices, not the
  // content of the frame before.
  web::lot2::write_billboards(d, c.ctx.meshes, {});
  EXPECT_EQ(c.ctx.meshes.get(d.mesh)->vertex_count(), 0u);
  EXPECT_EQ(c.ctx.meshes.get(d.mesh)->index_count(), 0u);
  const Billboard one[] = {{{1, 2, 3}, {0.5f, 0.25f, 1}, 2.0f}, {{-1, 0, 0}, {1, 1, 1}, 0.5f}};
  // The span takes just the first of the two billboards, so the expected lists below are those of
  // a single quad.
  web::lot2::write_billboards(d, c.ctx.meshes, std::span(one, 1));
  const gfx::Mesh& m = *c.ctx.meshes.get(d.mesh);
  ASSERT_EQ(m.vertex_count(), 4u);
  EXPECT_EQ(Probe::indices(m), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(Probe::positions(m), std::vector<glm::vec3>(4, glm::vec3(1, 2, 3)));
  EXPECT_EQ((Probe::values<glm::vec2>(m, gfx::attr::kUv0)), (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ((Probe::values<glm::vec2>(m, gfx::attr::kUv1)), std::vector<glm::vec2>(4, glm::vec2(2, 0)));
  EXPECT_EQ((Probe::values<glm::vec4>(m, gfx::attr::kColour)), std::vector<glm::vec4>(4, glm::vec4(0.5f, 0.25f, 1, 1)));
  EXPECT_EQ(m.topology, gfx::Topology::Triangles);
  web::lot2::write_billboards(d, c.ctx.meshes, one);
  // The second quad's six indices start at place 6 and are shifted by the four vertices of the
  // first, so the value there is 4.
  EXPECT_EQ(Probe::indices(*c.ctx.meshes.get(d.mesh))[6], 4u);
  EXPECT_EQ(Probe::indices(*c.ctx.meshes.get(d.mesh)).size(), 12u);
  // A frame of the same count keeps the lists that never change; one after
  // another writer (or an upload) of as many vertices writes them again.
  const Segment s[] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}}};
  // Checks the constant lists (indices, corners, normals) in full and samples the changing ones:
  // position 5 belongs to the second billboard, whose vertices are 4 to 7, and UV entry 7 holds
  // its size of 0.5.
  const auto same_as_first = [&](const char* after) {
    const gfx::Mesh& again = *c.ctx.meshes.get(d.mesh);
    EXPECT_EQ(Probe::indices(again), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})) << after;
    EXPECT_EQ((Probe::values<glm::vec2>(again, gfx::attr::kUv0)),
              (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}))
        << after;
    EXPECT_EQ((Probe::values<glm::vec3>(again, gfx::attr::kNormal)), std::vector<glm::vec3>(8, glm::vec3(0, 1, 0)))
        << after;
    EXPECT_EQ(Probe::positions(again)[5], glm::vec3(-1, 0, 0)) << after;
    EXPECT_EQ((Probe::values<glm::vec2>(again, gfx::attr::kUv1))[7], glm::vec2(0.5f, 0)) << after;
  };
  web::lot2::write_billboards(d, c.ctx.meshes, one);
  same_as_first("the same count");
  // Two segments also make eight vertices and twelve indices, but with other corners, other
  // indices and end points in the normals. A writer that judged by the vertex count alone would
  // keep those lists and draw broken billboards.
  web::lot2::write_quads(d, c.ctx.meshes, s, 1.0f);
  web::lot2::write_billboards(d, c.ctx.meshes, one);
  same_as_first("quads");
  // The same trap by way of an upload: eight vertices and twelve indices, so the sizes match those
  // of two billboards while the UVs and the indices are wrong throughout.
  web::Geometry g;
  g.positions.assign(8, glm::vec3(5.0f));
  g.uvs.assign(8, glm::vec2(9.0f));
  g.indices.assign(12, 1u);
  d.upload(c.ctx.meshes, g);
  web::lot2::write_billboards(d, c.ctx.meshes, one);
  same_as_first("an upload");
}

// A count that grows and shrinks from frame to frame (a fire's) leaves the
// same constant lists as a mesh written once with that count.
TEST(Lot2Writers, BillboardsOfAChangingCountKeepTheirConstantLists) {
  Ctx c;
  web::lot2::DynMesh moving = web::lot2::spawn_mesh(c.ctx, 1.0f, false);
  // The sequence covers growing (3 to 7), staying (7 to 7), shrinking, emptying, growing again
  // from nothing, passing the earlier peak (9) and falling back to 1. Each is a different case for
  // lists that are extended or cut instead of rewritten.
  for (const std::size_t n : {3, 7, 7, 2, 0, 5, 9, 1}) {
    std::vector<Billboard> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = Billboard{glm::vec3(static_cast<float>(i)), glm::vec3(0.5f), 1.0f};
    web::lot2::write_billboards(moving, c.ctx.meshes, b);
    // A mesh written once has no earlier count to carry over, which makes it the reference for the
    // one that is reused through the whole loop.
    web::lot2::DynMesh fresh = web::lot2::spawn_mesh(c.ctx, 1.0f, false);
    web::lot2::write_billboards(fresh, c.ctx.meshes, b);
    const gfx::Mesh& m = *c.ctx.meshes.get(moving.mesh);
    const gfx::Mesh& f = *c.ctx.meshes.get(fresh.mesh);
    EXPECT_EQ(Probe::indices(m), Probe::indices(f)) << n;
    EXPECT_EQ(Probe::values<glm::vec2>(m, gfx::attr::kUv0), Probe::values<glm::vec2>(f, gfx::attr::kUv0)) << n;
    EXPECT_EQ(Probe::values<glm::vec3>(m, gfx::attr::kNormal), Probe::values<glm::vec3>(f, gfx::attr::kNormal)) << n;
    EXPECT_EQ(Probe::positions(m), Probe::positions(f)) << n;
    EXPECT_EQ(m.vertex_count(), 4 * n);
  }
}

// A thick segment has two vertices at each end, and each one carries the opposite end in its
// normal, so a vertex alone gives the line's direction. In the first UV pair x says which end and
// y which side; the width goes in x of the second pair. The normals here are data, not surface
// directions.
TEST(Lot2Writers, QuadsCarryTheOtherEndInTheirNormals) {
  Ctx c;
  web::lot2::DynMesh d = web::lot2::spawn_ribbon_mesh(c.ctx);
  const Segment s[] = {{{0, 0, 0}, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}}};
  web::lot2::write_quads(d, c.ctx.meshes, s, 3.0f);
  const gfx::Mesh& m = *c.ctx.meshes.get(d.mesh);
  EXPECT_EQ(Probe::positions(m), (std::vector<glm::vec3>{{0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}}));
  EXPECT_EQ((Probe::values<glm::vec3>(m, gfx::attr::kNormal)),
            (std::vector<glm::vec3>{{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ((Probe::values<glm::vec2>(m, gfx::attr::kUv0)), (std::vector<glm::vec2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ((Probe::values<glm::vec2>(m, gfx::attr::kUv1)), std::vector<glm::vec2>(4, glm::vec2(3, 0)));
  EXPECT_EQ((Probe::values<glm::vec4>(m, gfx::attr::kColour)),
            (std::vector<glm::vec4>{{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}));
  // The vertices run start, start, end, end, so going round the quad means 0, 2, 3, 1. The
  // triangles 0-2-3 and 0-3-1 follow that order; the billboards' pattern of 0-1-2 and 0-2-3 would
  // leave part of the strip uncovered.
  EXPECT_EQ(Probe::indices(m), (std::vector<std::uint32_t>{0, 2, 3, 0, 3, 1}));
}

// Covers the two writers that put real positions in the mesh: plain lines with two vertices a
// segment, and triangles from indexed coloured points. The mesh pointer taken after the first
// write is read again after later ones, so the writer has to change the stored mesh in place.
TEST(Lot2Writers, SegmentsAndColouredMeshes) {
  Ctx c;
  web::lot2::DynMesh d = web::lot2::spawn_lines(c.ctx);
  std::vector<Segment> s = {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {3, 0, 0}, {1, 1, 1}, {1, 1, 1}}};
  web::lot2::write_segments(d, c.ctx.meshes, s);
  const gfx::Mesh* m = c.ctx.meshes.get(d.mesh);
  EXPECT_EQ(m->topology, gfx::Topology::Lines);
  EXPECT_EQ(Probe::positions(*m), (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(Probe::indices(*m), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  // Entry 1 is the far end of the first segment, so it has that segment's second colour: each end
  // keeps its own.
  EXPECT_EQ((Probe::values<glm::vec4>(*m, gfx::attr::kColour))[1], glm::vec4(0, 0, 1, 1));
  // Fewer, then as many again: the indices and padding follow the count.
  s.resize(1);
  web::lot2::write_segments(d, c.ctx.meshes, s);
  EXPECT_EQ(Probe::indices(*m), (std::vector<std::uint32_t>{0, 1}));
  // The normals are padding for lines, but their number must still match the positions. One
  // segment means two of them, not the four left from the frame before.
  EXPECT_EQ((Probe::values<glm::vec3>(*m, gfx::attr::kNormal)).size(), 2u);
  web::lot2::write_segments(d, c.ctx.meshes, {});
  EXPECT_EQ(m->vertex_count(), 0u);
  EXPECT_EQ(m->index_count(), 0u);

  web::lot2::DynMesh t = web::lot2::spawn_preset(c.ctx, 0);
  const web::lot2::ColoredPoint pts[] = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}};
  const std::uint32_t tri[] = {0, 1, 2, 0, 2, 7, 1};  // the second triangle names a missing point
  // The indices are read in threes: (0, 1, 2) is kept, (0, 2, 7) is dropped because there are only
  // three points, and the single 1 at the end makes no triangle. A bad index costs its own
  // triangle and leaves the others alone.
  web::lot2::write_colored_mesh(t, c.ctx.meshes, pts, tri);
  const gfx::Mesh* tm = c.ctx.meshes.get(t.mesh);
  EXPECT_EQ(tm->vertex_count(), 3u);
  EXPECT_EQ(Probe::indices(*tm), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(Lot2Writers, WhatIsNotFiniteOrOutOfReachIsNotWritten) {
  Ctx c;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  web::lot2::DynMesh d = web::lot2::spawn_mesh(c.ctx, 1.0f, false);
  // The first billboard has a position, a colour and a size that are not finite. The second has
  // plain finite values but stands at 1e30, past the reach allowed to positions, so both end up at
  // the origin.
  const Billboard b[] = {{{nan, 1, 1}, {inf, 0, 0}, nan}, {{1e30f, 0, 0}, {1, 1, 1}, 1.0f}};
  web::lot2::write_billboards(d, c.ctx.meshes, b);
  const gfx::Mesh& m = *c.ctx.meshes.get(d.mesh);
  for (const glm::vec3& p : Probe::positions(m)) EXPECT_EQ(p, glm::vec3(0.0f));
  // A colour that is not finite turns black with its alpha still 1, and a size that is not finite
  // turns 0.
  EXPECT_EQ((Probe::values<glm::vec4>(m, gfx::attr::kColour))[0], glm::vec4(0, 0, 0, 1));
  EXPECT_EQ((Probe::values<glm::vec2>(m, gfx::attr::kUv1))[0], glm::vec2(0, 0));
}

// Each component on its own past reach or not finite, among plain
// neighbours: only that end's point (or colour, or size) is cleared, the
// values at the very edge of reach and negative zeros are kept as they
// are, and nothing spills into the next vertex.
TEST(Lot2Writers, EachCheckTakesOnlyItsOwnPointColourOrSize) {
  Ctx c;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // The two values are neighbouring floats: the edge itself must be kept and the next one up must
  // be cleared. This pins the comparison down to whether the limit is included.
  const float edge = web::kFarthest, past = std::nextafter(web::kFarthest, inf);
  const float odd[] = {nan, inf, -inf, past, -past};
  std::vector<Billboard> boards;
  std::vector<Segment> segments;
  std::vector<glm::vec3> want_at, want_from, want_to;
  std::vector<glm::vec4> want_colour, want_from_colour, want_to_colour;
  std::vector<float> want_size;
  // Depends on the round, so a value copied from the wrong neighbour differs from the one
  // expected.
  const auto plain = [](int i) { return glm::vec3(0.25f * static_cast<float>(i), -1.5f, 2.0f); };
  int i = 0;
  // Three axes by five odd values make 15 rounds. Each adds two billboards and two segments, and
  // with the pair added after the loop there are 31 of each. The wanted lists grow in step with
  // the inputs, so any new push needs its counterpart.
  for (int axis = 0; axis < 3; ++axis) {
    for (const float v : odd) {
      glm::vec3 at = plain(i), colour(0.5f, -0.0f, 0.25f);
      at[axis] = v;
      boards.push_back({plain(i), plain(i + 1), 1.5f});  // a plain one before each
      want_at.push_back(plain(i));
      want_colour.emplace_back(plain(i + 1), 1.0f);
      want_size.push_back(1.5f);
      glm::vec3 bad_colour = colour;
      // Reach limits positions only. When the odd value is finite but too far, the colour keeps
      // its own component and must come through unchanged; NaN and the infinities go into the
      // colour as well and must clear it.
      bad_colour[axis] = std::isnan(v) || std::isinf(v) ? v : colour[axis];
      const bool colour_ok = !(std::isnan(v) || std::isinf(v));
      // The size is either the odd value or negative zero. Negative zero is finite, so it has to
      // be stored with its sign, whereas a cleared size is a positive zero; the bitwise comparison
      // below tells the two apart.
      boards.push_back({at, bad_colour, colour_ok ? -0.0f : v});
      want_at.push_back(glm::vec3(0.0f));
      want_colour.push_back(colour_ok ? glm::vec4(colour, 1.0f) : glm::vec4(0, 0, 0, 1));
      want_size.push_back(colour_ok ? -0.0f : 0.0f);
      // A segment whose first end is odd, then one whose second is.
      segments.push_back({at, plain(i), bad_colour, colour});
      want_from.push_back(glm::vec3(0.0f));
      want_to.push_back(plain(i));
      want_from_colour.push_back(colour_ok ? glm::vec4(colour, 1.0f) : glm::vec4(0, 0, 0, 1));
      want_to_colour.emplace_back(colour, 1.0f);
      // The odd end is now the second one, and the first must stay as given. Together with the
      // segment before it, this shows that the two ends are checked separately.
      segments.push_back({plain(i), at, colour, bad_colour});
      want_from.push_back(plain(i));
      want_to.push_back(glm::vec3(0.0f));
      want_from_colour.emplace_back(colour, 1.0f);
      want_to_colour.push_back(colour_ok ? glm::vec4(colour, 1.0f) : glm::vec4(0, 0, 0, 1));
      ++i;
    }
  }
  // Points on the limit in both directions, with a negative zero among them: nothing here may be
  // altered.
  boards.push_back({{edge, -edge, -0.0f}, {0, 0, 0}, 0.0f});
  want_at.emplace_back(edge, -edge, -0.0f);
  want_colour.emplace_back(0, 0, 0, 1);
  want_size.push_back(0.0f);
  segments.push_back({{edge, -edge, -0.0f}, {-edge, -0.0f, edge}, {1, 1, 1}, {0, 0, 0}});
  want_from.emplace_back(edge, -edge, -0.0f);
  want_to.emplace_back(-edge, -0.0f, edge);
  want_from_colour.emplace_back(1, 1, 1, 1);
  want_to_colour.emplace_back(0, 0, 0, 1);

  // Compares bytes because == treats 0.0 and -0.0 as equal, and a writer that lost the sign of a
  // zero would pass unnoticed.
  const auto same_bits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  web::lot2::DynMesh dots = web::lot2::spawn_mesh(c.ctx, 1.0f, false);
  web::lot2::write_billboards(dots, c.ctx.meshes, boards);
  const gfx::Mesh& m = *c.ctx.meshes.get(dots.mesh);
  const auto& at = Probe::positions(m);
  const auto& colours = Probe::values<glm::vec4>(m, gfx::attr::kColour);
  const auto& sizes = Probe::values<glm::vec2>(m, gfx::attr::kUv1);
  // Has to stop the test on a mismatch, since the loops below index the mesh by the number of
  // inputs: four vertices for each billboard.
  ASSERT_EQ(at.size(), 4 * boards.size());
  for (std::size_t b = 0; b < boards.size(); ++b) {
    for (std::size_t v = 4 * b; v < 4 * b + 4; ++v) {
      EXPECT_TRUE(same_bits(at[v], want_at[b])) << "billboard " << b << " vertex " << v;
      EXPECT_TRUE(same_bits(colours[v], want_colour[b])) << "billboard " << b << " vertex " << v;
      EXPECT_TRUE(same_bits(sizes[v], glm::vec2(want_size[b], 0.0f))) << "billboard " << b << " vertex " << v;
    }
  }
  web::lot2::DynMesh lines = web::lot2::spawn_lines(c.ctx);
  web::lot2::write_segments(lines, c.ctx.meshes, segments);
  const gfx::Mesh& l = *c.ctx.meshes.get(lines.mesh);
  const auto& ends = Probe::positions(l);
  const auto& end_colours = Probe::values<glm::vec4>(l, gfx::attr::kColour);
  ASSERT_EQ(ends.size(), 2 * segments.size());
  for (std::size_t g = 0; g < segments.size(); ++g) {
    EXPECT_TRUE(same_bits(ends[2 * g], want_from[g])) << "segment " << g;
    EXPECT_TRUE(same_bits(ends[2 * g + 1], want_to[g])) << "segment " << g;
    EXPECT_TRUE(same_bits(end_colours[2 * g], want_from_colour[g])) << "segment " << g;
    EXPECT_TRUE(same_bits(end_colours[2 * g + 1], want_to_colour[g])) << "segment " << g;
  }
}

// Each writer, and the upload, is given a handle that the store does not hold. The call must do
// nothing: add no mesh, leave the placeholder alone and not reach the mesh in the handle's own
// store.
TEST(Lot2Writers, AMeshGoneFromTheStoreIsLeftAlone) {
  Ctx c;
  web::lot2::DynMesh d = web::lot2::spawn_lines(c.ctx);
  gfx::Assets<gfx::Mesh> other;  // the store after the scene was torn down
  const Segment s[] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {1, 1, 1}}};
  web::lot2::write_segments(d, other, s);
  web::lot2::write_quads(d, other, s, 1.0f);
  web::lot2::write_billboards(d, other, {});
  web::lot2::write_colored_mesh(d, other, {}, {});
  web::Geometry g;
  g.positions = {{1, 1, 1}};
  d.upload(other, g);
  // A fresh store already counts one mesh, so 1 means that nothing was added.
  EXPECT_EQ(other.size(), 1u);  // the placeholder only
  EXPECT_EQ(c.ctx.meshes.get(d.mesh)->vertex_count(), 0u);
  // A default handle resolves to the placeholder, which a plain lookup would find and fill. The
  // writer has to recognise it, because any other default handle resolves to the same mesh and
  // would show the strokes too.
  web::lot2::write_segments(web::lot2::DynMesh{}, c.ctx.meshes, s);  // a placeholder handle
  EXPECT_EQ(c.ctx.meshes.get(gfx::Handle<gfx::Mesh>{})->vertex_count(), 0u);
}

TEST(Lot2Writers, UploadReplacesTheContentAndPads) {
  Ctx c;
  web::lot2::DynMesh d = web::lot2::spawn_preset(c.ctx, 1);
  web::Geometry g;
  g.positions = {{0, 0, 0}, {1, 0, 0}};
  // One colour for two vertices, and no normals or UVs at all. The upload fills the gaps up to the
  // number of positions: white for the second colour, (0, 1, 0) for the normals and (1, 0) for the
  // second UV pair.
  g.colours = {{1, 0, 0, 1}};
  g.indices = {0, 1};
  g.topology = gfx::Topology::Lines;
  // Kept to show that the upload raises the mesh's revision; new content under an old revision
  // could not be told from unchanged content.
  const std::uint64_t before = c.ctx.meshes.revision(d.mesh.id());
  d.upload(c.ctx.meshes, g);
  const gfx::Mesh& m = *c.ctx.meshes.get(d.mesh);
  EXPECT_GT(c.ctx.meshes.revision(d.mesh.id()), before);
  EXPECT_EQ(m.topology, gfx::Topology::Lines);
  EXPECT_EQ((Probe::values<glm::vec4>(m, gfx::attr::kColour)), (std::vector<glm::vec4>{{1, 0, 0, 1}, {1, 1, 1, 1}}));
  EXPECT_EQ((Probe::values<glm::vec3>(m, gfx::attr::kNormal)), std::vector<glm::vec3>(2, glm::vec3(0, 1, 0)));
  EXPECT_EQ((Probe::values<glm::vec2>(m, gfx::attr::kUv1)), std::vector<glm::vec2>(2, glm::vec2(1, 0)));
  EXPECT_EQ(Probe::indices(m), (std::vector<std::uint32_t>{0, 1}));
  // The upload takes the geometry's lists away instead of copying them. A caller that wants to
  // upload again must fill the geometry anew.
  EXPECT_TRUE(g.positions.empty() && g.indices.empty());
}

// One table row for each spawner, with the material it must produce: mode, flags, size and the
// first two numbers of scene row 4. Each must also register exactly one material and hang one
// entity under the root.
TEST(Lot2Spawners, EachMakesItsMaterialAndOneEntity) {
  struct Row {
    const char* name;
    std::uint32_t mode;
    std::uint32_t flags;  // before the blend flag
    int blend;            // 0 opaque, 3 automatic
    glm::vec2 pair;
    float size;
  };
  const Row rows[] = {{"lines", 1, 2, 3, {1, 0}, 1},      {"mesh", 2, 0x12, 3, {1, 0}, 0.05f},
                      {"ribbon", 11, 2, 3, {1, 0}, 1},    {"quad", 12, 0, 0, {1, 0}, 1},
                      {"grid", 1, 2, 0, {1, 0}, 1},       {"preset0", 1, 2, 3, {1, 0}, 1},
                      {"preset1", 1, 2, 0, {1, 0}, 1},    {"preset2", 0, 3, 0, {0.45f, 0.2f}, 1},
                      {"preset3", 0, 2, 0, {0.45f, 0.2f}, 1}, {"shape", 1, 2, 3, {1, 0}, 1},
                      {"lit", 0, 3, 0, {0.3f, 0.7f}, 1}};
  // Both greys run through the whole table because the automatic blend depends on the background:
  // additive on the dark one, alpha on the one above 0.45. Opaque rows must give the same flags on
  // both.
  for (const float grey : {0.2f, 0.6f}) {  // background below and above 0.45
    for (const Row& r : rows) {
      Ctx c;
      // Set before the spawner is called, since the blend flag is worked out from the background
      // while the material is being made.
      c.ctx.palette[0] = glm::vec4(grey, grey, grey, 1);
      const std::string n = r.name;
      gfx::Handle<web::WebMat> h;
      if (n == "lines") h = web::lot2::spawn_lines(c.ctx).material;
      if (n == "mesh") h = web::lot2::spawn_mesh(c.ctx, 0.05f, true).material;
      if (n == "ribbon") h = web::lot2::spawn_ribbon_mesh(c.ctx).material;
      if (n == "quad") h = web::lot2::spawn_quad(c.ctx);
      if (n == "grid") {
        // Four by two cells need five by three corners, hence the 15 vertices.
        const web::lot2::GridMesh g = web::lot2::spawn_grid(c.ctx, 4, 2);
        h = g.dyn.material;
        EXPECT_EQ(c.ctx.meshes.get(g.dyn.mesh)->vertex_count(), 15u);
        EXPECT_EQ(g.half_size, glm::vec2(4.6f, 2.6f));
      }
      // "preset" has six letters, so character 6 is the digit; subtracting '0' gives the preset's
      // number. This works for a single digit only.
      if (n.rfind("preset", 0) == 0) h = web::lot2::spawn_preset(c.ctx, static_cast<std::uint32_t>(n[6] - '0')).material;
      // The batch spawners' results are not used here; the material is found as the first one
      // registered in the context.
      if (n == "shape") {
        web::lot2::spawn_shape_batch(c.ctx, web::cuboid(1, 1, 1));
        h = c.ctx.materials[0];
      }
      if (n == "lit") {
        // Besides its material, the lit batch fills the context's lighting rows while leaving the
        // switch at 0. The other spawners must not touch those rows, which the else branch checks
        // on the first one.
        web::lot2::spawn_lit_batch(c.ctx, {web::cuboid(1, 1, 1)}, 0.3f, 0.7f);
        h = c.ctx.materials[0];
        EXPECT_EQ(c.ctx.env.on, 0u);
        EXPECT_EQ(c.ctx.env.rows[0], glm::vec3(0.35f));
        EXPECT_EQ(c.ctx.env.rows[1], glm::vec3(4, 7, 5));
        EXPECT_EQ(c.ctx.env.rows[2], glm::vec3(2.2f));
        EXPECT_EQ(c.ctx.env.rows[3], glm::vec3(0, 1, 0));
        EXPECT_EQ(c.ctx.env.rows[4], glm::vec3(0));
      } else {
        EXPECT_EQ(c.ctx.env.rows[0], glm::vec3(0)) << n;
      }
      ASSERT_EQ(c.ctx.materials.size(), 1u) << n;
      EXPECT_EQ(c.ctx.materials[0], h) << n;
      const web::WebMat& m = c.mat(h);
      // Works out the blend flag the way the spawner should: none for an opaque row, otherwise by
      // the grey. The table can then list the other flags once for both backgrounds.
      const std::uint32_t blend_flag = r.blend == 0 ? 0u : grey > 0.45f ? web::kFlagAlpha : web::kFlagAdditive;
      EXPECT_EQ(m.mode, r.mode) << n;
      EXPECT_EQ(m.flags, r.flags | blend_flag) << n << " on " << grey;
      EXPECT_FLOAT_EQ(m.size, r.size) << n;
      EXPECT_EQ(m.opacity, 1.0f) << n;
      EXPECT_EQ(glm::vec2(m.scene_values[4]), r.pair) << n;
      EXPECT_EQ(m.scene_values[3], glm::vec4(1, 1, 1, 1)) << n;
      EXPECT_EQ(m.scene_values[5], glm::vec4(0)) << n;
      // The root's children exist only once the queued commands have run, so this has to come
      // before the lookup.
      c.cmd.apply();
      const ecs::Children* kids = c.f.world().get<ecs::Children>(c.ctx.root);
      ASSERT_TRUE(kids) << n;
      EXPECT_EQ(kids->entities.size(), 1u) << n;
    }
  }
}

// The value of a corner by the hash written out in 64-bit arithmetic.
double reference_corner(std::int64_t i, std::int64_t j, std::int64_t k) {
  // The mask keeps the low 32 bits after each product, which is what wrapping 32-bit arithmetic
  // gives, without signed overflow. A negative index works too: -1 times 374761393 leaves
  // 3920205903, the same bits as in two's complement.
  const std::uint64_t m = 0xffffffffull;
  std::uint64_t h = ((static_cast<std::uint64_t>(i) * 374761393ull) & m) ^ ((static_cast<std::uint64_t>(j) * 668265263ull) & m) ^
                    ((static_cast<std::uint64_t>(k) * 2147483647ull) & m);
  // Both factors fit in 32 bits, so the product cannot overflow 64 bits before it is masked.
  h = ((h ^ (h >> 13)) * 1274126177ull) & m;
  h = h ^ (h >> 16);
  // Goes through float first, so the 32-bit value is rounded to 24 significant bits before it is
  // scaled. Dividing by 2 to the 32nd, doubling and taking off 1 maps a hash of 0 to -1 and one of
  // 2147483648 to 0.
  return static_cast<double>(static_cast<float>(h)) / 4294967296.0 * 2.0 - 1.0;
}

TEST(Lot2Noise, GoldenValues) {
  // At the origin the three products are 0 and the mixing steps keep 0 at 0, so the value is
  // exactly -1 and can be compared without a tolerance.
  EXPECT_EQ(web::lot2::noise3({0, 0, 0}), -1.0f);
  struct Corner {
    std::int32_t i, j, k;
  };
  const Corner corners[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -7, 12}, {-1, -1, -1}, {1000, 2000, -3000},
                            {2147483647, 0, 0}, {-2147483647 - 1, 5, 9}};
  for (const Corner& c : corners) {
    const float want = static_cast<float>(reference_corner(c.i, c.j, c.k));
    EXPECT_FLOAT_EQ(web::lot2::corner_hash(c.i, c.j, c.k), want) << c.i << " " << c.j << " " << c.k;
    // On a whole point the blend has no fraction and gives the corner's own value. The two extreme
    // corners are left out: 2147483647 has no float of its own and would become 2147483648, which
    // is out of range.
    if (std::abs(static_cast<std::int64_t>(c.i)) < (1 << 20)) {
      EXPECT_FLOAT_EQ(web::lot2::noise3(glm::vec3(c.i, c.j, c.k)), want) << c.i << " " << c.j << " " << c.k;
    }
  }
  // -0.5 lies half-way in cell -1: the mean of corners -1 and 0 along x.
  const float half = 0.5f * (web::lot2::corner_hash(-1, 0, 0) + web::lot2::corner_hash(0, 0, 0));
  EXPECT_NEAR(web::lot2::noise3({-0.5f, 0, 0}), half, 4 * std::numeric_limits<float>::epsilon());
  // A saturated corner plus one wraps like the hash, and beyond the range
  // every value stays in [-1, 1].
  for (const float x : {3e9f, -3e9f, 3.4e38f, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN(), 2147483520.5f}) {
    const float v = web::lot2::noise3({x, 0.25f, x});
    // Written as two comparisons joined by "and", so that a NaN result fails as well: any
    // comparison with NaN is false.
    EXPECT_TRUE(v >= -1.0f && v <= 1.0f) << x;
  }
}

// The block sine and cosine against std's at angles of every size the
// scenes store: close where the reduction is exact, within a few of the
// angle's own float steps where it is coarse, std's own past that, and
// in [-1, 1] wherever the result is a number.
TEST(Lot2Trig, BlockSinCosFollowsStd) {
  struct Case {
    const char* what;
    float lo, hi;  // sizes, both signs taken
    double close;  // largest difference to std
  };
  // The allowed difference follows the size of the angle: tight up to 8192, looser up to 65536
  // where neighbouring floats are further apart, and none past that, where the results should be
  // std's own.
  const Case cases[] = {
      {"within a turn", 0.0f, 6.3f, 3e-7},
      {"a few hundred turns", 6.3f, 8192.0f, 3e-7},
      {"coarse angles", 8192.0f, 65536.0f, 1e-5},
      {"std's own", 65536.0f, 3.4e38f, 0.0},
  };
  web::Rng rng(21);
  for (const Case& c : cases) {
    double worst = 0.0;
    for (int round = 0; round < 400; ++round) {
      float x[web::lot2::kLanes], s[web::lot2::kLanes], co[web::lot2::kLanes];
      // Two draws for each lane, one for the size and one for the sign, so a block mixes signs and
      // sizes.
      for (float& v : x) {
        const float u = rng.next_f32();
        // Spread evenly over the sizes' logarithms for the widest case.
        v = c.hi > 1e6f ? c.lo * std::pow(c.hi / c.lo, u) : c.lo + (c.hi - c.lo) * u;
        if (rng.next_f32() < 0.5f) v = -v;
      }
      web::lot2::sin_cos_lanes(x, s, co);
      for (std::size_t l = 0; l < web::lot2::kLanes; ++l) {
        ASSERT_TRUE(s[l] >= -1.0f && s[l] <= 1.0f && co[l] >= -1.0f && co[l] <= 1.0f) << c.what << " " << x[l];
        worst = std::max({worst, std::fabs(static_cast<double>(s[l]) - std::sin(static_cast<double>(x[l]))),
                          std::fabs(static_cast<double>(co[l]) - std::cos(static_cast<double>(x[l])))});
      }
    }
    // The reference is computed in double, so even std's float result differs from it slightly.
    // The extra 2e-7 covers that, and it is the whole allowance in the last case, where the listed
    // difference is 0.
    EXPECT_LE(worst, c.close + 2e-7) << c.what;  // std's float results are 1e-7 off the exact ones
  }
  // The eighths of a turn where the polynomials and signs change hands,
  // just below and above each, and the values that are not numbers.
  float x[web::lot2::kLanes], s[web::lot2::kLanes], co[web::lot2::kLanes];
  for (std::size_t l = 0; l < web::lot2::kLanes; ++l) {
    // Lanes go in pairs: l / 2 counts eighths of a turn, each second pair is negative, and the two
    // lanes of a pair step down and up by one float. Lanes 4 and 5 are thus just below and just
    // above a quarter turn, lanes 2 and 3 on either side of minus an eighth.
    const float at = static_cast<float>(l / 2) * 0.78539816f * (l % 4 < 2 ? 1.0f : -1.0f);
    x[l] = std::nextafter(at, l % 2 ? 100.0f : -100.0f);
  }
  web::lot2::sin_cos_lanes(x, s, co);
  for (std::size_t l = 0; l < web::lot2::kLanes; ++l) {
    EXPECT_NEAR(s[l], std::sin(x[l]), 3e-7f) << x[l];
    EXPECT_NEAR(co[l], std::cos(x[l]), 3e-7f) << x[l];
  }
  x[3] = std::numeric_limits<float>::quiet_NaN();
  x[4] = std::numeric_limits<float>::infinity();
  x[5] = -std::numeric_limits<float>::infinity();
  web::lot2::sin_cos_lanes(x, s, co);
  for (const std::size_t l : {3, 4, 5}) EXPECT_TRUE(std::isnan(s[l]) && std::isnan(co[l])) << x[l];
  // Lane 6 still holds its ordinary angle. It must be unaffected by the NaN and the infinities in
  // the lanes beside it, even if those send the block down another path.
  EXPECT_NEAR(s[6], std::sin(x[6]), 3e-7f);
}

// The block noise gives noise3 to the bit in every lane: points spread
// over many cells of both signs, on cell borders, near the ends of the
// corners' range, and the ones past it or not numbers, among the others.
TEST(Lot2Noise, TheBlockGivesNoise3ToTheBit) {
  constexpr std::size_t L = web::lot2::kLanes;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  web::Rng rng(9);
  std::vector<glm::vec3> points;
  // Forty whole blocks of ordinary points between -20 and 20, before the special ones are added.
  for (int i = 0; i < 40 * static_cast<int>(L); ++i) {
    points.emplace_back(40.0f * rng.next_f32() - 20.0f, 40.0f * rng.next_f32() - 20.0f, 40.0f * rng.next_f32() - 20.0f);
  }
  // Puts each border value on every axis, both exactly and one float to either side. 2147483520 is
  // the largest float below 2 to the 31st, and -2147483648 is the lowest corner there is.
  for (const float b : {-3.0f, -1.0f, -0.0f, 0.0f, 2.0f, 2147483520.0f, -2147483648.0f}) {
    points.emplace_back(b, 0.5f, 0.25f);
    points.emplace_back(std::nextafter(b, -inf), b, 0.75f);
    points.emplace_back(0.1f, std::nextafter(b, inf), b);
  }
  for (const glm::vec3 wild : {glm::vec3(nan, 1, 2), glm::vec3(1, inf, 2), glm::vec3(1, 2, -inf),
                               glm::vec3(3e9f, 0, 0), glm::vec3(0, -3e9f, 0), glm::vec3(0.5f, 0.5f, 3.4e38f),
                               glm::vec3(2147483648.0f, 0, 0)}) {
    // Inserted at random places instead of at the end, so that wild points share blocks with
    // ordinary ones and a lane that needs special handling has normal neighbours to disturb.
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(rng.next_f32() * static_cast<float>(points.size())),
                  wild);
  }
  while (points.size() % L != 0) points.emplace_back(rng.next_f32(), rng.next_f32(), rng.next_f32());
  for (std::size_t first = 0; first < points.size(); first += L) {
    float x[L], y[L], z[L], out[L];
    for (std::size_t l = 0; l < L; ++l) {
      x[l] = points[first + l].x;
      y[l] = points[first + l].y;
      z[l] = points[first + l].z;
    }
    web::lot2::noise3_lanes(x, y, z, out);
    for (std::size_t l = 0; l < L; ++l) {
      const float want = web::lot2::noise3(points[first + l]);
      // A bitwise comparison, so even the sign of a zero has to agree. The block version can then
      // stand in for the single one without changing any picture.
      ASSERT_EQ(std::memcmp(&out[l], &want, sizeof want), 0)
          << points[first + l].x << " " << points[first + l].y << " " << points[first + l].z << ": " << out[l];
    }
    // Written over one of its own inputs, the same values.
    web::lot2::noise3_lanes(x, y, z, x);
    // The output has replaced the x lanes by now, so x is compared with the earlier result. This
    // fails if the block writes a lane before it has finished reading its inputs.
    EXPECT_EQ(std::memcmp(x, out, sizeof out), 0) << first;
  }
}

// Points and billboards to and from lanes, a whole block (by shuffles)
// and a last short one: every value lands in its own lane and back, and
// nothing past the count is written.
TEST(Lot2Lanes, PointsAndBillboardsToAndFromLanes) {
  constexpr std::size_t L = web::lot2::kLanes;
  // A full block, one three short and a single point: the full one and the short ones take
  // different paths and must agree.
  for (const std::size_t count : {L, L - 3, std::size_t{1}}) {
    std::vector<glm::vec3> points(L + 1, glm::vec3(-7.0f));
    // Each component is a different number, with point 0 as (1, 2, 3) and point 1 as (4, 5, 6), so
    // a swapped axis or lane cannot pass. The unused points stay at -7, which would show up in the
    // lanes if they were read.
    for (std::size_t i = 0; i < count; ++i) points[i] = glm::vec3(3 * i + 1, 3 * i + 2, 3 * i + 3);
    float x[L], y[L], z[L];
    std::fill(std::begin(x), std::end(x), -9.0f);
    std::fill(std::begin(y), std::end(y), -9.0f);
    std::fill(std::begin(z), std::end(z), -9.0f);
    web::lot2::split_points(points.data(), count, x, y, z);
    for (std::size_t l = 0; l < L; ++l) {
      const bool in = l < count;
      EXPECT_EQ(x[l], in ? static_cast<float>(3 * l + 1) : -9.0f) << count << " " << l;
      EXPECT_EQ(y[l], in ? static_cast<float>(3 * l + 2) : -9.0f) << count << " " << l;
      EXPECT_EQ(z[l], in ? static_cast<float>(3 * l + 3) : -9.0f) << count << " " << l;
    }
    std::vector<glm::vec3> back(L + 1, glm::vec3(-5.0f));
    web::lot2::join_points(x, y, z, count, back.data());
    // Runs one past the block on purpose. The extra slot must keep its -5, which catches a shuffle
    // that stores more than the points it was asked for.
    for (std::size_t i = 0; i <= L; ++i) {
      EXPECT_EQ(back[i], i < count ? points[i] : glm::vec3(-5.0f)) << count << " " << i;
    }

    web::lot2::BillboardLanes lanes;
    // Seven fields a lane, numbered 7l to 7l + 6, so no two values in the block are alike.
    for (std::size_t l = 0; l < L; ++l) {
      const float v = static_cast<float>(7 * l);
      lanes.x[l] = v;
      lanes.y[l] = v + 1;
      lanes.z[l] = v + 2;
      lanes.red[l] = v + 3;
      lanes.green[l] = v + 4;
      lanes.blue[l] = v + 5;
      lanes.size[l] = v + 6;
    }
    std::vector<Billboard> boards(L + 1, Billboard{glm::vec3(-1.0f), glm::vec3(-2.0f), -3.0f});
    // Only the first billboards, up to the count, may be replaced; the rest, with the spare one at
    // the end, must keep the markers they were filled with.
    web::lot2::join_billboards(lanes, count, boards.data());
    for (std::size_t i = 0; i <= L; ++i) {
      const float v = static_cast<float>(7 * i);
      const Billboard want = i < count ? Billboard{{v, v + 1, v + 2}, {v + 3, v + 4, v + 5}, v + 6}
                                       : Billboard{glm::vec3(-1.0f), glm::vec3(-2.0f), -3.0f};
      EXPECT_EQ(boards[i].position, want.position) << count << " " << i;
      EXPECT_EQ(boards[i].colour, want.colour) << count << " " << i;
      EXPECT_EQ(boards[i].size, want.size) << count << " " << i;
    }
  }
}

TEST(Lot2Noise, ContinuousAcrossCellBordersAndInRange) {
  web::Rng rng(7);
  for (int n = 0; n < 300; ++n) {
    const glm::vec3 p(20.0f * rng.next_f32() - 10.0f, 20.0f * rng.next_f32() - 10.0f, 20.0f * rng.next_f32() - 10.0f);
    const float v = web::lot2::noise3(p);
    ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << p.x;
    // Across the x border of p's cell.
    const float b = std::floor(p.x);
    // One float below the border belongs to the cell before it, so the two samples blend different
    // sets of corners. They agree only if the blend reaches the shared corners' values at the
    // border.
    const float below = web::lot2::noise3({std::nextafter(b, -100.0f), p.y, p.z});
    const float at = web::lot2::noise3({b, p.y, p.z});
    EXPECT_NEAR(below, at, 1e-4f) << b;
  }
}

TEST(Lot2Noise, CurlIsTheDifferenceOfTheTwoFields) {
  const glm::vec3 p(0.3f, -1.2f, 2.5f);
  const float t = 0.75f;
  const auto N = [&](glm::vec3 q) { return web::lot2::noise3({0.7f * q.x, 0.7f * q.y, 0.7f * q.z + t}); };
  // The second field is the same noise read 31 and 17 cells away. The offsets are whole numbers,
  // so both fields have their cell borders at the same x and y.
  const auto M = [&](glm::vec3 q) { return web::lot2::noise3({0.7f * q.x + 31, 0.7f * q.y + 17, 0.7f * q.z + t}); };
  const glm::vec3 x(0.1f, 0, 0), y(0, 0.1f, 0), z(0, 0, 0.1f);
  // Central differences: each is taken 0.1 to either side, so the points are 0.2 apart, which is
  // the divisor below.
  const float dnx = N(p + x) - N(p - x), dny = N(p + y) - N(p - y), dmy = M(p + y) - M(p - y), dmz = M(p + z) - M(p - z);
  const glm::vec3 c = web::lot2::curl_noise(p, t);
  EXPECT_FLOAT_EQ(c.x, (dny - dmz) / 0.2f);
  EXPECT_FLOAT_EQ(c.y, (dmz - dnx) / 0.2f);
  EXPECT_FLOAT_EQ(c.z, (dnx - dmy) / 0.2f);
  const glm::vec3 wild = web::lot2::curl_noise({std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}, 3e38f);
  EXPECT_TRUE(std::isfinite(wild.x) && std::isfinite(wild.y) && std::isfinite(wild.z));
}

// The slopes read from the blend follow curl_noise's steps: a wrong sign
// or factor in a slope, or the second field read from the wrong cell,
// would be off by the flow's whole size.
TEST(Lot2Flow, CloseToTheSteppedCurlAndContinuousAcrossBorders) {
  web::Rng rng(11);
  double off = 0.0, size = 0.0, worst = 0.0;
  constexpr int kPoints = 4000;
  for (int i = 0; i < kPoints; ++i) {
    const glm::vec3 p(10.0f * rng.next_f32() - 5.0f, 10.0f * rng.next_f32() - 5.0f, 10.0f * rng.next_f32() - 5.0f);
    const float t = 5.0f * rng.next_f32();
    const glm::vec3 stepped = web::lot2::curl_noise(p, t), read = web::lot2::flow_noise(p, t);
    // Sums the squares of the gap and of the flow itself, so the check below compares the two root
    // mean squares and does not depend on the flow's scale.
    off += glm::dot(stepped - read, stepped - read);
    size += glm::dot(stepped, stepped);
    worst = std::max(worst, static_cast<double>(glm::length(stepped - read)));
  }
  // The steps of 0.1 span the blend's bends: a few hundredths apart on
  // the whole, a few tenths at most right at a cell's border.
  EXPECT_LT(std::sqrt(off / kPoints), 0.04 * std::sqrt(size / kPoints));
  EXPECT_LT(worst, 0.3);
  // Across each axis's border of a cell (0.7 p whole) the flow has no step.
  for (int n = 0; n < 200; ++n) {
    glm::vec3 p(10.0f * rng.next_f32() - 5.0f, 10.0f * rng.next_f32() - 5.0f, 10.0f * rng.next_f32() - 5.0f);
    const int axis = n % 3;
    // Moves the point to where 0.7 p is whole: an x of 2.0 gives 1.4, rounds to 1 and becomes
    // about 1.42857. The two samples then lie 0.001 to either side of it.
    p[axis] = std::round(0.7f * p[axis]) / 0.7f;
    glm::vec3 below = p, above = p;
    below[axis] -= 1e-3f;
    above[axis] += 1e-3f;
    EXPECT_LT(glm::length(web::lot2::flow_noise(below, 0.5f) - web::lot2::flow_noise(above, 0.5f)), 0.02f)
        << axis << " " << p[axis];
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const glm::vec3 wild : {glm::vec3(nan, 1e30f, -1e30f), glm::vec3(3.4e38f), glm::vec3(-3e9f, 3e9f, 2e9f)}) {
    const glm::vec3 v = web::lot2::flow_noise(wild, 3e38f);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << wild.x;
  }
}

// FlowField gives flow_noise to the bit at every point, whether the table
// holds its cell, the point was hashed (the first call, a point come from
// outside the table) or the points are spread too far for any table; and
// the table follows the points when they move away.
TEST(Lot2Flow, TheFieldReadsWhatTheHashGivesFromItsTableOrNot) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  web::Rng rng(5);
  // Points spread evenly in a cube about the centre, with the radius as half its side. Three draws
  // a point, so the order of the cases decides which points each one gets.
  const auto cloud = [&](std::size_t n, glm::vec3 centre, float radius) {
    std::vector<glm::vec3> v;
    for (std::size_t i = 0; i < n; ++i) {
      v.push_back(centre + radius * glm::vec3(2.0f * rng.next_f32() - 1.0f, 2.0f * rng.next_f32() - 1.0f,
                                              2.0f * rng.next_f32() - 1.0f));
    }
    return v;
  };
  std::vector<glm::vec3> wild = cloud(37, glm::vec3(0.0f), 3.0f);  // not a whole number of blocks
  wild.insert(wild.begin() + 5, {glm::vec3(nan, 0, 0), glm::vec3(1e30f, 1, 1), glm::vec3(0, -inf, 0)});
  struct Case {
    const char* what;
    std::vector<glm::vec3> points;
    float scale;
    float t;     // of the first call
    bool table;  // held once the points were seen
  };
  const std::vector<Case> cases = {
      {"a ball", cloud(1000, glm::vec3(0.0f), 3.5f), 1.0f, 0.0f, true},
      {"a ball at the finest scale", cloud(1000, glm::vec3(0.0f), 3.5f), 1.0f / 0.3f, 0.0f, true},
      {"far from the origin", cloud(300, glm::vec3(-4000.0f, 9000.0f, 120.0f), 2.0f), 1.0f, 0.0f, true},
      // Noise coordinates at the ends of the corners' range (the time adds
      // to z as it stands): the box about the lowest cell starts below it,
      // and wraps in two's complement as the hash does.
      {"at the bottom of the range", cloud(50, glm::vec3(0.0f), 1.0f), 1.0f, -2147483648.0f, true},
      {"at the top of the range", cloud(50, glm::vec3(0.0f), 1.0f), 1.0f, 2147483520.0f, true},
      {"too spread for a table", cloud(500, glm::vec3(0.0f), 1e5f), 1.0f, 0.0f, false},
      {"a few past every range among the others", wild, 1.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    // A new field for each case, so the first of the three calls starts without a table and the
    // later ones can use what the earlier ones fitted.
    web::lot2::FlowField field;
    std::vector<glm::vec3> out;
    for (int call = 0; call < 3; ++call) {
      // Time is added to the noise's z, so each call shifts the points by 0.4 of a cell against
      // the table. At the two ends of the range floats are too coarse for that, and the time stays
      // as it was.
      const float t = c.t + 0.4f * static_cast<float>(call);
      field.sample(c.points, c.scale, t, out);
      ASSERT_EQ(out.size(), c.points.size()) << c.what;
      for (std::size_t i = 0; i < c.points.size(); ++i) {
        // The field applies the scale to the points but not to the time, so the reference does the
        // same.
        const glm::vec3 want = web::lot2::flow_noise(c.scale * c.points[i], t);
        ASSERT_EQ(std::memcmp(&out[i], &want, sizeof want), 0) << c.what << " call " << call << " point " << i;
      }
    }
    // Equal results alone would not show whether a table was used. Its size does: it must be there
    // when the points are close together and absent when they are too spread.
    EXPECT_EQ(field.table_size() > 0, c.table) << c.what;
  }

  // The points move fifty cells away: hashed the first time, from a table
  // about them after.
  web::lot2::FlowField field;
  std::vector<glm::vec3> points = cloud(500, glm::vec3(0.0f), 3.0f), out;
  field.sample(points, 1.0f, 0.0f, out);
  field.sample(points, 1.0f, 0.0f, out);
  const std::size_t near = field.table_size();
  // The noise reads 0.7 p, so adding 50 / 0.7 moves the points by fifty whole cells along x, well
  // outside the old box.
  for (glm::vec3& p : points) p.x += 50.0f / 0.7f;
  for (int call = 0; call < 2; ++call) {
    field.sample(points, 1.0f, 0.0f, out);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const glm::vec3 want = web::lot2::flow_noise(points[i], 0.0f);
      ASSERT_EQ(std::memcmp(&out[i], &want, sizeof want), 0) << "moved, call " << call << " point " << i;
    }
  }
  EXPECT_GT(near, 0u);
  // A shift by whole cells leaves each point at the same place within its cell, so the box about
  // them spans as many cells as before.
  EXPECT_EQ(field.table_size(), near);  // as large a box, about the new place

  // Drifting a fraction of a cell a call along each axis in turn, the
  // points cross every face of the box the last call fitted.
  for (const glm::vec3 drift : {glm::vec3(0.6f, 0, 0), glm::vec3(0, -0.6f, 0), glm::vec3(0, 0, 0.6f),
                                glm::vec3(-0.6f, 0, 0), glm::vec3(0, 0.6f, 0), glm::vec3(0, 0, -0.6f)}) {
    for (int call = 0; call < 8; ++call) {
      // Divided by 0.7 so that the drift is 0.6 of a cell a call. Eight calls cover 4.8 cells in
      // one direction, and the six directions together bring the points back about where they
      // began.
      for (glm::vec3& p : points) p += drift / 0.7f;
      field.sample(points, 1.0f, 0.0f, out);
      for (std::size_t i = 0; i < points.size(); ++i) {
        const glm::vec3 want = web::lot2::flow_noise(points[i], 0.0f);
        ASSERT_EQ(std::memcmp(&out[i], &want, sizeof want), 0) << "drift " << drift.x << " " << drift.y << " "
                                                                 << drift.z << ", call " << call << " point " << i;
      }
    }
  }
}

TEST(Lot2Ribbon, StripsJoinTheShorterLengthOfTwoRows) {
  using P = web::lot2::ColoredPoint;
  std::vector<P> points(2);  // already holding two points
  std::vector<std::uint32_t> idx;
  const std::vector<P> a(5, P{{0, 0, 0}, {1, 0, 0}}), b(3, P{{0, 1, 0}, {0, 1, 0}});
  // Only the first three points of the longer row are used, so six are added: 2 to 4 from the
  // first row and 5 to 7 from the second. The indices start from the two points already there; the
  // first cell gives (2, 5, 3) and (3, 5, 6).
  web::lot2::ribbon_strip(points, idx, a, b);
  EXPECT_EQ(points.size(), 2u + 6u);
  EXPECT_EQ(points[4].colour, glm::vec3(1, 0, 0));
  EXPECT_EQ(points[5].colour, glm::vec3(0, 1, 0));
  EXPECT_EQ(idx, (std::vector<std::uint32_t>{2, 5, 3, 3, 5, 6, 3, 6, 4, 4, 6, 7}));
  std::vector<P> p1;
  std::vector<std::uint32_t> i1;
  // Rows of one point are added to the list but span no cell, so there are two points and no
  // triangle.
  web::lot2::ribbon_strip(p1, i1, std::span(a).first(1), std::span(b).first(1));
  EXPECT_EQ(p1.size(), 2u);
  EXPECT_TRUE(i1.empty());
  // With an empty row the shorter length is 0: nothing is appended, not even the points of the
  // other row.
  web::lot2::ribbon_strip(p1, i1, {}, b);
  EXPECT_EQ(p1.size(), 2u);
}

TEST(Lot2RandomDirections, ThreeDrawsEachLengthsInRange) {
  for (const std::size_t n : {0u, 1u, 3u, 500u}) {
    // The twin starts from the same seed and is advanced by hand, which turns the number of draws
    // into something that can be compared. A different count would shift whatever is drawn
    // afterwards.
    web::Rng rng(web::kBuildSeed), twin(web::kBuildSeed);
    const std::vector<glm::vec3> dirs = web::lot2::random_directions(n, rng);
    ASSERT_EQ(dirs.size(), n);
    for (std::size_t i = 0; i < 3 * n; ++i) twin.next();
    EXPECT_EQ(rng.state(), twin.state()) << n;
    for (const glm::vec3& d : dirs) {
      const float len = glm::length(d);
      EXPECT_GE(len, 0.4f - 1e-5f);
      EXPECT_LT(len, 1.0f + 1e-5f);
    }
  }
  web::Rng rng(web::kBuildSeed), twin(web::kBuildSeed);
  const glm::vec3 d = web::lot2::random_directions(1, rng)[0];
  // The order of the draws is part of the result: height, then angle, then length. With draws of
  // 0.5, 0 and 0 the height is 0, the ring's radius 1 and the length 0.4, giving (0.4, 0, 0).
  const float e = 2.0f * twin.next_f32() - 1.0f, a = web::kTurn * twin.next_f32(), g = 0.4f + 0.6f * twin.next_f32();
  // The radius of the unit sphere's ring at that height. The floor at 0 keeps a rounding error
  // from putting a negative number under the root.
  const float r = std::sqrt(std::fmax(1.0f - e * e, 0.0f));
  EXPECT_EQ(d, glm::vec3(std::cos(a) * r * g, e * g, std::sin(a) * r * g));
}

}  // namespace
