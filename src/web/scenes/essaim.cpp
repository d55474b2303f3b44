// "essaim": a swarm of small cones, points or needles drifting in a flow
// field of sines of their own coordinates and the clock, pulled back toward
// a sphere, a flat ring or a figure of eight; each points along its
// velocity, grows with its band and warms with speed and loudness; the bass
// widens the swarm and brightens its light.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Moves a set of independent individuals one step per frame and redraws them as instances of one
// shape. The builder fills three lists that share an index: positions, velocities and bands. The
// frame step blends each velocity toward a target made of flow and pull, then moves the position
// by the new velocity. Both carry over to the next frame, while the instance list is rebuilt from
// nothing, written to the mesh and followed by the light.
constexpr std::string_view kKind = "essaim";
// Bounds the step after a long gap between frames: a frame that took 0.4 s moves the swarm as if
// it had taken 0.05 s.
constexpr float kLongestStep = 0.05f;

// The shapes have their long axis on Z because the frame step turns +Z onto the velocity. Any form
// other than 1 or 2 gives the cone.
Shape individual(std::uint64_t form) {
  if (form == 1) return icosahedron(0.05f);
  if (form == 2) return cuboid(0.012f, 0.012f, 0.25f);
  // The cone's axis, built along +Y, turned onto +Z.
  Shape s = cone(0.035f, 0.17f, 4);
  // (0, 1, 0) becomes (0, 0, 1). This is a quarter turn about X and not a mirror image, so the
  // triangles keep their winding; the normals need the same turn.
  for (glm::vec3& p : s.positions) p = glm::vec3(p.x, -p.z, p.y);
  for (glm::vec3& n : s.normals) n = normalise(glm::vec3(n.x, -n.z, n.y));
  return s;
}

}  // namespace

AnimBox build_essaim(BuildCtx& ctx) {
  const std::uint64_t count = web::count(ctx.look, kKind, "n", 1);
  auto e = std::make_unique<Essaim>();
  e->positions.reserve(count);
  e->velocities.assign(count, glm::vec3(0.0f));
  e->bands.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // A height drawn evenly over -1 to 1 spreads directions evenly over a sphere. With g = 0.6 the
    // circle at that height has h = 0.8, so r = 2 gives y = 1.2 and 1.6 from the Y axis.
    const float g = 2.0f * (ctx.rng.next_f32() - 0.5f);
    const float a = kTurn * ctx.rng.next_f32();
    const float r = 1.0f + 2.5f * ctx.rng.next_f32();
    const float h = std::sqrt(std::fmax(1.0f - g * g, 0.0f));
    e->positions.emplace_back(std::cos(a) * h * r, g * r, std::sin(a) * h * r);
    e->bands.push_back(static_cast<std::uint32_t>(60.0f * ctx.rng.next_f32()));
  }
  ctx.env.on = 1;
  ctx.env.sv11 = glm::vec3(0.0f);
  ctx.env.sv12 = glm::vec3(1.0f);
  ctx.env.sv12_gain = 15.0f;
  ctx.env.sv11_w = 8.0f;
  ctx.env.sv12_w = 2.0f;
  ctx.env.rows = {glm::vec3(0.3f), glm::vec3(3.0f, 5.0f, 4.0f), glm::vec3(2.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  const gfx::Handle<WebMat> mat =
      add_material(ctx, MatSpec{.mode = 0, .pair = {0.4f, 0.3f}, .flags = kFlagSoft | kFlagGlow, .fog = true});
  // The shape is fixed here for the life of the scene, whereas "forme" is read again on every
  // frame.
  e->batch = ShapeBatch::spawn(ctx, {individual(choice(ctx.look, kKind, "individus"))}, false, mat);
  e->batch.instances.reserve(count);
  return AnimBox(e.release());
}

void Essaim::animate(const FrameCtx& frame, AnimWorld& world) { animate_essaim(*this, frame, world); }

void animate_essaim(Essaim& state, const FrameCtx& frame, AnimWorld& world) {
  const float dt = std::fmin(frame.dt, kLongestStep);
  // Makes the blend independent of the frame rate: 1/60 s closes 8 % of the gap and 1/30 s closes
  // 15.36 %, the same as two short steps toward a fixed target.
  const float follow = 1.0f - std::pow(0.92f, 60.0f * dt);
  const float a = (0.8f + 1.5f * frame.mid * frame.reactivity) * frame.speed * number(frame.look, kKind, "agitation");
  const float radius = (2.4f + 1.3f * frame.bass * frame.reactivity + 0.4f * frame.beat) * number(frame.look, kKind, "rayon");
  const float size = number(frame.look, kKind, "taille") * (1.0f + 1.2f * frame.bass * frame.reactivity + 0.6f * frame.beat * frame.pulse);
  const float cohesion = number(frame.look, kKind, "cohesion");
  const std::uint64_t form = choice(frame.look, kKind, "forme");
  const float t = frame.time;
  const glm::vec3 calm(frame.palette[1]), lively(frame.palette[2]);
  // Half a turn about Y takes +Z to -Z, the one direction for which the shortest turn has no
  // unique axis.
  const glm::quat half_turn_y(0.0f, 0.0f, 1.0f, 0.0f);
  state.batch.instances.clear();
  const std::size_t n = std::min({state.positions.size(), state.velocities.size(), state.bands.size()});
  for (std::size_t i = 0; i < n; ++i) {
    glm::vec3& p = state.positions[i];
    glm::vec3& v = state.velocities[i];
    const float x = p.x, y = p.y, z = p.z;
    float target_radius = radius, measured_y = y;
    if (form == 1) {
      // Counting height three times makes the rest surface a third as tall as it is wide.
      measured_y = 3.0f * y;
    } else if (form == 2) {
      target_radius = radius * (0.55f + 0.6f * std::fabs(std::cos(2.0f * std::atan2(x, z))));
    }
    // The floor keeps the division below finite at the centre, where the pull is zero because x, y
    // and z are.
    const float dist = std::fmax(std::sqrt(x * x + measured_y * measured_y + z * z), 0.000001f);
    // Positive inside the target radius and negative outside. With radius 2.4, cohesion 1 and x =
    // 3 alone, k is -0.18 and the pull on x is -0.54.
    const float k = (target_radius - dist) * 0.9f * cohesion / dist;
    // No flow term depends on the coordinate it drives, so the flow alone swirls the swarm without
    // gathering it; only the k terms do that.
    const glm::vec3 target(a * (std::sin(1.3f * y + t) + std::cos(1.7f * z - 0.5f * t)) + k * x,
                           a * (std::cos(1.5f * x) + std::sin(1.1f * z + 0.8f * t)) + k * y,
                           a * (std::cos(1.4f * y + 0.3f * t) + std::sin(1.2f * x + 1.2f * t)) + k * z);
    const glm::vec3 nv = v + (target - v) * follow;
    const glm::vec3 np = p + nv * dt * 1.5f;
    // A step that is not a number (nonsense values) leaves the individual
    // where it was, so the swarm goes on once the values are sane.
    if (std::isfinite(np.x) && std::isfinite(np.y) && std::isfinite(np.z) && std::isfinite(nv.x) &&
        std::isfinite(nv.y) && std::isfinite(nv.z)) {
      v = nv;
      p = np;
    }
    const float s = glm::length(v);
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    // Near rest v / s has no usable direction, so the shape keeps its unturned pose along +Z.
    if (s > 0.000001f) q = shortest_turn(glm::vec3(0.0f, 0.0f, 1.0f), v / s, half_turn_y);
    const float spec = frame.spectrum[std::min<std::uint32_t>(state.bands[i], 63)];
    const glm::mat3 r = glm::mat3_cast(q);
    const float scale = size * (0.8f + 1.6f * spec);
    ShapeInstance in;
    in.transform[0] = r[0] * scale;
    in.transform[1] = r[1] * scale;
    in.transform[2] = r[2] * scale;
    in.transform[3] = p;
    const float w = std::fmin(0.25f * s + 0.5f * spec, 1.0f);
    in.colour = (1.0f - w) * calm + w * lively;
    state.batch.instances.push_back(in);
  }
  state.batch.write(world.meshes);
  if ((world.env.on & 0xffu) != 0) {
    world.env.sv12 = glm::vec3(frame.palette[2]);
    world.env.sv12_gain = 8.0f + 30.0f * frame.bass;
  }
}

}  // namespace web::scenes
