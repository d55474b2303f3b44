// "orbites": thin concentric rings facing the camera that rock about the
// horizontal and vertical axes on slow waves running outward, wider with
// the mid and the treble; each ring swells with its band (inner rings take
// the low bands) and shades from the second palette colour inside to the
// third outside.
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Makes one mesh shape per ring at build time, then refills a list of instances in each frame to
// turn, scale and colour those rings about the origin. Count, spacing, thickness and outline are
// read while building, so a change to them shows after the scene is built again; tilt and swing
// are read per frame. The two steps meet in the batch, where instance i names shape i, so shapes
// must be pushed in ring order.
constexpr std::string_view kKind = "orbites";

// Stops one step short of a full turn, so the first point is not repeated. The notch at t = 0 lies
// at 8/16 = 0.5 radius and the tip at half a turn at -14/16 = -0.875 radius.
std::vector<glm::vec2> heart(float radius) {
  std::vector<glm::vec2> pts;
  pts.reserve(160);
  for (int k = 0; k < 160; ++k) {
    const float t = kTurn * static_cast<float>(k) / 160.0f;
    const float s = std::sin(t);
    const float y = (13.0f * std::cos(t) - 5.0f * std::cos(2.0f * t) - 2.0f * std::cos(3.0f * t) -
                     std::cos(4.0f * t) + 3.0f) /
                    16.0f;
    pts.emplace_back(radius * (s * s * s), radius * y);
  }
  return pts;
}

Shape ring_shape(std::uint64_t form, float radius, float tube) {
  switch (form) {
    case 1: {
      Shape s = torus(radius, tube, 6, 160);
      for (glm::vec3& p : s.positions) p.y = 0.6f * p.y;
      for (glm::vec3& n : s.normals) n = normalise(glm::vec3(n.x, 0.6f * n.y, n.z));
      return s;
    }
    case 2:
      // Six segments instead of 160 turn the circle into a hexagon.
      return torus(radius, tube, 6, 6);
    case 3:
      return tube_along(polygon_outline(false, radius, 120), tube, 6);
    case 4:
      return tube_along(polygon_outline(true, radius, 160), tube, 6);
    case 5:
      return tube_along(heart(radius), tube, 6);
    default:
      return torus(radius, tube, 6, 160);
  }
}

}  // namespace

AnimBox build_orbites(BuildCtx& ctx) {
  std::uint64_t n = count(ctx.look, kKind, "n");
  // Counts of 0, 1 and 2 all give two rings.
  if (n < 3) n = 2;
  const float gap = number(ctx.look, kKind, "ecart");
  const float thickness = number(ctx.look, kKind, "epaisseur");
  const std::uint64_t form = choice(ctx.look, kKind, "forme");
  std::vector<Shape> shapes;
  shapes.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    const float radius = 0.45f + fi * gap;
    // Tubes thicken with the index: ring 10 has 0.018 times the thickness, ring 0 has 0.012.
    const float tube = thickness * (0.012f + 0.0006f * fi);
    shapes.push_back(ring_shape(form, radius, tube));
  }
  const gfx::Handle<WebMat> mat = add_material(ctx, MatSpec{.mode = 1, .flags = kFlagGlow, .fog = true});
  auto o = std::make_unique<Orbites>();
  o->batch = ShapeBatch::spawn(ctx, std::move(shapes), false, mat);
  o->batch.instances.reserve(n);
  return AnimBox(o.release());
}

void Orbites::animate(const FrameCtx& frame, AnimWorld& world) { animate_orbites(*this, frame, world); }

void animate_orbites(Orbites& state, const FrameCtx& frame, AnimWorld& world) {
  const float balance = number(frame.look, kKind, "balance");
  const float tilt = number(frame.look, kKind, "inclinaison");
  const std::size_t n = state.batch.shapes.size();
  const glm::vec3 inner(frame.palette[1]);
  const glm::vec3 outer(frame.palette[2]);
  state.batch.instances.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    const float a = n > 1 ? fi / static_cast<float>(n - 1) : 0.0f;
    // Stays below 30 for any ring count, so adding rings samples the same wave more finely.
    const float b = 30.0f * fi / static_cast<float>(n);
    const float spec = frame.spectrum[band(55.0f * a)];
    const float tx = tilt + balance * (0.6f + 1.2f * frame.mid * frame.reactivity) * std::sin(0.18f * b + 0.35f * frame.time);
    const float ty = balance * (0.5f + 0.8f * frame.treble * frame.reactivity) * std::cos(0.11f * b + 0.27f * frame.time);
    const glm::mat3 r = rot_x(tx) * rot_y(ty);  // the turn about Y first
    // The beat term fades with a: up to 5% on the innermost ring for a beat of 1, nothing on the
    // outermost.
    const float s = 1.0f + 0.35f * spec * frame.reactivity + 0.05f * frame.beat * (1.0f - a);
    ShapeInstance in;
    in.transform[0] = r[0] * s;
    in.transform[1] = r[1] * s;
    in.transform[2] = r[2] * s;
    in.transform[3] = glm::vec3(0.0f);
    in.shape = i;
    // A middle ring (a 0.5) at level 0.5 gets 0.35 + 0.3 = 0.65 of the outer colour.
    const float w = std::fmin(0.7f * a + 0.6f * spec, 1.0f);
    in.colour = (1.0f - w) * inner + w * outer;
    state.batch.instances.push_back(in);
  }
  state.batch.write(world.meshes);
}

}  // namespace web::scenes
