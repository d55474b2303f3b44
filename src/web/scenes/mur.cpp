// "mur": a wall of square, hexagonal or triangular prisms facing the
// camera, pushed out by the spectrum (tiles far from the wave origin play
// the higher bands), rippling with a travelling sine, and lit along a ring
// that sweeps outward from the origin on every beat.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Turns the distance of each cell from a movable origin into a height, and that height into
// position, brightness and colour. The builder lays out the cells and makes one tile shape to suit
// their spacing. The frame step first settles the origin, using the beat kept from the frame
// before, and then works out each cell on its own. Only the origin and that last beat carry over
// between frames.
constexpr std::string_view kKind = "mur";

struct Grid {
  int columns, rows;
  float spacing;
};
// The three grids cover the same wall, 16.8 by 10.2 units, with ever finer tiles: 28 x 0.6 = 56 x
// 0.3 = 84 x 0.2.
constexpr Grid kGrids[] = {{28, 17, 0.6f}, {56, 34, 0.3f}, {84, 51, 0.2f}};

// The band level at a float band index: between the two bands around it.
float level_at(const std::array<float, 64>& spectrum, float g) {
  const float h = std::floor(g);
  const float f = g - h;
  const std::size_t i = band(h);
  // An index of 12.25 gives three quarters of band 12 and one quarter of band 13. At the last band
  // the upper neighbour is band 63 itself, so the read stays inside the array.
  return (1.0f - f) * spectrum[i] + f * spectrum[std::min<std::size_t>(i + 1, 63)];
}

}  // namespace

// Builds a prism one unit deep, centred on z = 0. Every side has four vertices for its wall and
// three for each cap, with 12 indices, which is where the reserved sizes come from. Walls and caps
// share no vertices because their normals differ.
Shape polygon_tile(float r, std::uint32_t n) {
  // Keeps the divisions by fn below away from zero.
  if (n == 0) n = 1;
  Shape s;
  const std::size_t sides = n;
  s.positions.reserve(10 * sides);
  s.normals.reserve(10 * sides);
  s.uvs.reserve(10 * sides);
  s.indices.reserve(12 * sides);
  const float fn = static_cast<float>(n);
  const float pi = 0.5f * kTurn;
  auto push = [&s](const glm::vec3& p, const glm::vec3& normal) {
    s.positions.push_back(p);
    s.normals.push_back(normal);
    s.uvs.emplace_back(0.0f);
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    // The extra half step puts the middle of a side, not a corner, on the +X axis. A hexagon has
    // its corners at 30, 90, 150 degrees and so on.
    const float a0 = kTurn * static_cast<float>(i) / fn + pi / fn;
    const float a1 = kTurn * static_cast<float>(i + 1) / fn + pi / fn;
    const glm::vec2 p0(r * std::cos(a0), r * std::sin(a0)), p1(r * std::cos(a1), r * std::sin(a1));
    // The direction to the middle of an edge is at right angles to that edge, so one normal serves
    // all four wall corners and the side looks flat.
    const glm::vec3 m = normalise(glm::vec3(0.5f * (p0 + p1), 0.0f));
    auto v = static_cast<std::uint32_t>(s.positions.size());
    push(glm::vec3(p0, -0.5f), m);
    push(glm::vec3(p1, -0.5f), m);
    push(glm::vec3(p1, 0.5f), m);
    push(glm::vec3(p0, 0.5f), m);
    s.indices.insert(s.indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
    for (const float z : {0.5f, -0.5f}) {
      const glm::vec3 cap(0.0f, 0.0f, z > 0.0f ? 1.0f : -1.0f);
      const auto c = static_cast<std::uint32_t>(s.positions.size());
      push(glm::vec3(0.0f, 0.0f, z), cap);
      push(glm::vec3(p0, z), cap);
      push(glm::vec3(p1, z), cap);
      s.indices.insert(s.indices.end(), {c, c + 1, c + 2});
    }
  }
  return s;
}

AnimBox build_mur(BuildCtx& ctx) {
  const Grid& grid = kGrids[std::min<std::uint64_t>(choice(ctx.look, kKind, "grille"), 2)];
  auto m = std::make_unique<Mur>();
  m->cells.reserve(static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows));
  // Centres the grid on the origin: 28 columns at 0.6 run from -8.1 to 8.1.
  for (int i = 0; i < grid.columns; ++i)
    for (int j = 0; j < grid.rows; ++j)
      m->cells.emplace_back((static_cast<float>(i) - static_cast<float>(grid.columns - 1) / 2.0f) * grid.spacing,
                            (static_cast<float>(j) - static_cast<float>(grid.rows - 1) / 2.0f) * grid.spacing);
  ctx.env.on = 1;
  ctx.env.sv11 = glm::vec3(0.0f, 0.0f, 4.0f);
  ctx.env.sv12 = glm::vec3(1.0f);
  ctx.env.sv12_gain = 30.0f;
  ctx.env.sv11_w = 14.0f;
  ctx.env.sv12_w = 2.0f;
  ctx.env.rows = {glm::vec3(0.3f), glm::vec3(-5.0f, 6.0f, 8.0f), glm::vec3(1.6f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  const gfx::Handle<WebMat> mat =
      add_material(ctx, MatSpec{.mode = 0, .pair = {0.45f, 0.15f}, .flags = kFlagGlow, .blend = 0, .fog = true});
  Shape tile;
  switch (choice(ctx.look, kKind, "forme")) {
    case 1:
      // With a radius of half the spacing, a hexagon is at its widest exactly one cell across, so
      // neighbours do not overlap.
      tile = polygon_tile(0.5f * grid.spacing, 6);
      break;
    case 2:
      tile = polygon_tile(0.6f * grid.spacing, 3);
      break;
    default:
      tile = cuboid(0.9f * grid.spacing, 0.9f * grid.spacing, 1.0f);
  }
  m->batch = ShapeBatch::spawn(ctx, {std::move(tile)}, false, mat);
  m->batch.instances.reserve(m->cells.size());
  return AnimBox(m.release());
}

void Mur::animate(const FrameCtx& frame, AnimWorld& world) { animate_mur(*this, frame, world); }

void animate_mur(Mur& state, const FrameCtx& frame, AnimWorld& world) {
  const float depth = number(frame.look, kKind, "profondeur");
  const float ripple = number(frame.look, kKind, "ondulation");
  const float wave = number(frame.look, kKind, "onde");
  const std::uint64_t from = choice(frame.look, kKind, "origine");
  const float b = frame.beat;
  if (from == 1) {
    state.origin = glm::vec2(-9.0f, 0.0f);
  } else if (from == 2) {
    // Acts only on the frame in which the beat rises past 0.6. Without last_beat the origin would
    // jump on every frame of a strong beat.
    if (b > 0.6f && state.last_beat <= 0.6f) {
      const float u1 = world.rng.next_f32(), u2 = world.rng.next_f32();
      state.origin = glm::vec2((u1 - 0.5f) * 14.0f, (u2 - 0.5f) * 8.0f);
    }
  } else {
    state.origin = glm::vec2(0.0f);
  }
  // Must come after the test above, and is stored in every mode so that a switch to the random
  // origin compares with the true previous beat.
  state.last_beat = b;

  const glm::vec3 low(frame.palette[1]), high(frame.palette[2]);
  const float sway = (0.6f * frame.mid * frame.reactivity + 0.25f) * ripple;
  // The ring moves as the beat dies away: radius 0 at b = 1, 4.5 at 0.5 and 9 at 0. Its gain falls
  // with b too, so it has faded out when it gets there.
  const float ring_radius = 9.0f * (1.0f - b);
  const float ring_gain = b * frame.pulse * wave;
  state.batch.instances.clear();
  for (const glm::vec2& cell : state.cells) {
    const float d = glm::length(cell - state.origin);
    // The band index stops at 56.7 for cells 9 or more units away; a cell at 4.5 reads 28.35.
    const float s = level_at(frame.spectrum, 63.0f * (0.9f * std::fmin(d / 9.0f, 1.0f)));
    // A soft band around the ring: 1 on it and about 0.45 one unit to either side.
    const float ring = std::exp(-0.8f * (d - ring_radius) * (d - ring_radius));
    // Bands are never negative; a negative level has no power and counts as none.
    const float h = ring * ring_gain + 2.0f * std::pow(std::fmax(s, 0.0f), 1.4f) * frame.reactivity * depth +
                    std::sin(0.7f * cell.x + 1.4f * frame.time) * std::cos(0.8f * cell.y - 1.1f * frame.time) * sway;
    // Brightness stays between 0.25 and 1, so sunken tiles remain visible; h = 1 gives 0.75, and
    // the top is reached at h = 1.5.
    const float bright = std::fmin(std::fmax(h, 0.0f) * 0.5f, 0.75f) + 0.25f;
    const float w = std::fmin(std::fmax(0.6f * h, 0.0f), 1.0f);
    ShapeInstance in;
    // The tile is one unit deep about its centre, so moving it back by 0.5 puts its front face at
    // z = h. Tiles slide and are not stretched.
    in.transform[3] = glm::vec3(cell, h - 0.5f);
    in.colour = bright * (w * high + (1.0f - w) * low);
    state.batch.instances.push_back(in);
  }
  state.batch.write(world.meshes);
  if (world.env.on == 1) {
    world.env.sv12 = glm::vec3(frame.palette[2]);
    world.env.sv12_gain = 25.0f * frame.bass + 6.0f;
  }
}

}  // namespace web::scenes
