// "systeme": a small solar system in a plane tilted 0.15 rad about X: a sun
// swelling with the bass and the beat, one to eight planets on circular or
// elliptic orbits at speeds falling with their radius (faster and bigger
// when their band is loud), a ringed sixth planet, two optional moons,
// fading trails, a slowly turning asteroid belt and, in wire looks, the
// orbit circles; the whole system turns slowly about the vertical.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Keeps a phase and a spin per planet, advances them in each frame and derives planets, ring,
// moons and trails from them. Positions are worked out in a flat plane and then turned by the
// shared tilt; the wire circles have that tilt built into their points, whereas the belt carries
// it in its transform so that it can go on turning. The build step fixes the planet count, and
// with it the shape order and the trail layout that the frame step relies on.
constexpr std::string_view kKind = "systeme";

// Speed falls as in Kepler's third law: orbit 2.0 gives 1.6 / 2.828 = 0.5657. A changed orbit
// needs its omega worked out again.
struct Row {
  float orbit, radius, omega;  // omega = 1.6 orbit^-1.5
};
constexpr Row kPlanets[] = {{1.4f, 0.1f, 0.9658906f},  {2.0f, 0.16f, 0.5656854f}, {2.7f, 0.18f, 0.3606404f},
                            {3.4f, 0.13f, 0.2552123f}, {4.6f, 0.38f, 0.1621747f}, {5.6f, 0.32f, 0.1207363f},
                            {6.5f, 0.24f, 0.0965495f}, {7.3f, 0.22f, 0.0811214f}};
constexpr std::size_t kTrail = 80;  // points per planet's trail
constexpr int kBelt = 3000;

// An eccentricity of 1 or more has no closed orbit: the radius divides by
// zero at the far side or turns negative. Orbits and trails use it within
// [-0.95, 0.95]; the stored value is left as it is.
float orbit_radius(float orbit, float e, float phase) {
  const float ec = std::clamp(e, -0.95f, 0.95f);
  return orbit * (1.0f - ec * ec) / (1.0f + ec * std::cos(phase));
}

}  // namespace

AnimBox build_systeme(BuildCtx& ctx) {
  // The cap of 8 matches the rows of kPlanets, which the loops below index directly.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(web::count(ctx.look, kKind, "n", 1), 8));
  auto s = std::make_unique<Systeme>();
  const glm::quat& tilt = s->tilt;
  const glm::mat3 t = glm::mat3_cast(tilt);

  const gfx::Handle<WebMat> sun_mat =
      add_material(ctx, MatSpec{.mode = 1, .colour = glm::vec3(ctx.palette[2]), .fog = true});
  s->sun = ShapeBatch::spawn(ctx, {sphere(0.75f, 48, 32, 0.5f * kTurn)}, false, sun_mat);
  ctx.env.on = 1;
  ctx.env.sv11 = glm::vec3(0.0f);
  ctx.env.sv12 = 0.6f + 0.4f * glm::vec3(ctx.palette[2]);
  ctx.env.sv12_gain = 4.0f;
  ctx.env.sv11_w = 0.0f;
  ctx.env.sv12_w = 0.0f;
  ctx.env.rows = {glm::vec3(0.12f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};

  const gfx::Handle<WebMat> planet_mat =
      add_material(ctx, MatSpec{.mode = 1, .pair = {0.6f, 0.0f}, .flags = kFlagGlow, .fog = true});
  std::vector<Shape> spheres;
  spheres.reserve(count + 1);
  for (std::size_t i = 0; i < count; ++i) spheres.push_back(sphere(kPlanets[i].radius, 32, 20, 0.5f * kTurn));
  // The moon's sphere goes in last, at index count, which is where the frame step looks for it.
  spheres.push_back(sphere(0.05f, 12, 8, 0.5f * kTurn));
  s->planets = ShapeBatch::spawn(ctx, std::move(spheres), false, planet_mat);
  // Room for the two possible moons besides the planets.
  s->planets.instances.reserve(count + 2);

  const gfx::Handle<WebMat> ring_mat = add_material(
      ctx, MatSpec{.mode = 1, .colour = glm::vec3(ctx.palette[1]), .opacity = 0.5f, .blend = 1, .fog = true});
  // These radii are 1.4 and 2.2 times the sixth planet's 0.32, so a change to that planet's size
  // calls for new ones here.
  s->ring = ShapeBatch::spawn(ctx, {ring(0.448f, 0.704f, 48)}, false, ring_mat);

  if (ctx.look.wire) {
    Geometry circles;
    circles.topology = gfx::Topology::Lines;
    for (std::size_t i = 0; i < count; ++i) {
      const auto first = static_cast<std::uint32_t>(circles.positions.size());
      const float r = kPlanets[i].orbit;
      // Runs to 128 inclusive: the last of the 129 points falls back on the first and closes the
      // circle with 128 segments.
      for (int j = 0; j <= 128; ++j) {
        const float a = kTurn * static_cast<float>(j) / 128.0f;
        circles.positions.push_back(t * glm::vec3(r * std::cos(a), 0.0f, r * std::sin(a)));
      }
      for (std::uint32_t j = 0; j < 128; ++j) {
        circles.indices.push_back(first + j);
        circles.indices.push_back(first + j + 1);
      }
    }
    const gfx::Handle<WebMat> circle_mat = add_material(
        ctx, MatSpec{.mode = 1, .colour = glm::vec3(ctx.palette[1]), .opacity = 0.18f, .blend = 1, .fog = true});
    spawn_mesh(ctx, ctx.root, Geometry::to_mesh(std::move(circles)), circle_mat);
  }

  Geometry trails;
  trails.topology = gfx::Topology::Lines;
  trails.positions.assign(count * kTrail, glm::vec3(0.0f));
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t j = 0; j + 1 < kTrail; ++j) {
      // Pairs stop at the last point of a planet's own block, 79 segments for 80 points, so no
      // line joins one planet's trail to the next. These indices are not rebuilt later; the frame
      // step replaces positions and colours only and must keep the same layout.
      trails.indices.push_back(static_cast<std::uint32_t>(kTrail * k + j));
      trails.indices.push_back(static_cast<std::uint32_t>(kTrail * k + j + 1));
    }
  const gfx::Handle<WebMat> trail_mat =
      add_material(ctx, MatSpec{.mode = 1, .flags = kFlagGlow, .blend = 2, .fog = true});
  s->trail_mesh = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(std::move(trails)), trail_mat).second;
  s->trail_points.resize(count * kTrail);
  s->trail_colours.resize(count * kTrail);

  std::vector<glm::vec3> belt;
  belt.reserve(kBelt);
  for (int i = 0; i < kBelt; ++i) {
    const float a = kTurn * ctx.rng.next_f32();
    // Places the belt between 3.85 and 4.3, in the gap between the orbits at 3.4 and 4.6.
    const float r = 3.85f + 0.45f * ctx.rng.next_f32();
    const float y = 0.1f * (ctx.rng.next_f32() - 0.5f);
    belt.emplace_back(r * std::cos(a), y, r * std::sin(a));
  }
  s->orbits.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Systeme::Planet p;
    p.phase = 6.0f * ctx.rng.next_f32();
    // Bands 0, 7, 14 and so on up to 49 for the eighth planet, so inner planets answer to the
    // bass.
    p.band = static_cast<std::uint32_t>(7 * i);
    p.orbit = kPlanets[i].orbit;
    p.omega = kPlanets[i].omega;
    s->orbits.push_back(p);
  }
  const gfx::Handle<WebMat> belt_mat =
      add_material(ctx, MatSpec{.mode = 2, .colour = glm::vec3(ctx.palette[1]), .size = 0.025f, .fog = true});
  ecs::Transform placed;
  placed.rotation = tilt;
  s->belt = spawn_mesh(ctx, ctx.root, points_geometry(belt), belt_mat, placed).first;
  s->belt_angle = 0.0f;
  return AnimBox(s.release());
}

void Systeme::animate(const FrameCtx& frame, AnimWorld& world) { animate_systeme(*this, frame, world); }

void animate_systeme(Systeme& state, const FrameCtx& frame, AnimWorld& world) {
  const bool trails_lit = number(frame.look, kKind, "trainees") >= 0.5f;
  const glm::mat3 t = glm::mat3_cast(state.tilt);

  // At setting 1 and reactivity 1, a bass of 0.8 and a beat of 1 give 1 + 0.2 + 0.08 = 1.28.
  const float sun = number(frame.look, kKind, "soleil") * (1.0f + 0.25f * frame.bass * frame.reactivity + 0.08f * frame.beat);
  state.sun.instances.clear();
  ShapeInstance core;
  core.transform[0] = t[0] * sun;
  core.transform[1] = t[1] * sun;
  core.transform[2] = t[2] * sun;
  core.transform[3] = glm::vec3(0.0f);
  state.sun.instances.push_back(core);
  state.sun.write(world.meshes);

  const float e = number(frame.look, kKind, "excentricite");
  const bool moons = number(frame.look, kKind, "lunes") >= 0.5f;
  const std::size_t count = state.orbits.size();
  state.planets.instances.clear();
  state.ring.instances.clear();
  // Sized from the orbit list, since the trail loop writes both lists by index.
  state.trail_points.resize(count * kTrail);
  state.trail_colours.resize(count * kTrail);
  const glm::vec3 inner(frame.palette[1]), outer(frame.palette[2]);
  for (std::size_t i = 0; i < count; ++i) {
    Systeme::Planet& p = state.orbits[i];
    const float spec = frame.spectrum[std::min<std::uint32_t>(p.band, 63)];
    // A level of 1 at reactivity 1 triples the orbital speed. The phase accumulates, so a value
    // that is not finite would stay for good; such a step is dropped and the planet waits where it
    // was.
    const float phase = p.phase + p.omega * frame.dt * frame.speed * (1.0f + 2.0f * spec * frame.reactivity);
    if (std::isfinite(phase)) p.phase = phase;
    // Spin follows plain frame time, so the speed setting leaves it and the moons' pace alone.
    p.spin += frame.dt;
    const float r = orbit_radius(p.orbit, e, p.phase);
    const glm::vec3 at(r * std::cos(p.phase), 0.0f, r * std::sin(p.phase));
    const float k = 1.0f + 0.8f * spec * frame.reactivity;
    // Divides by 7 whatever the count, so a planet keeps its colour when others are added or
    // removed.
    const float share = static_cast<float>(i) / 7.0f;
    const glm::vec3 c = (1.0f - share) * inner + share * outer;
    // The spin acts first, about the planet's own axis, and the tilt after it.
    const glm::mat3 turn = t * rot_y(p.spin);
    ShapeInstance planet;
    planet.transform[0] = turn[0] * k;
    planet.transform[1] = turn[1] * k;
    planet.transform[2] = turn[2] * k;
    planet.transform[3] = t * at;
    planet.shape = i;
    planet.colour = c;
    state.planets.instances.push_back(planet);
    if (i == 5) {
      ShapeInstance ringed;
      ringed.transform[0] = planet.transform[0];
      // Turns the planet's frame about its own X axis by 0.4 - pi/2 rad: 0.3894183 is sin 0.4 and
      // 0.9210610 is cos 0.4. The ring's Z axis ends up 0.4 rad from the planet's Y axis. Starting
      // from the scaled columns, the ring swells and spins with its planet.
      ringed.transform[1] = 0.3894183f * planet.transform[1] - 0.9210610f * planet.transform[2];
      ringed.transform[2] = 0.9210610f * planet.transform[1] + 0.3894183f * planet.transform[2];
      ringed.transform[3] = planet.transform[3];
      state.ring.instances.push_back(ringed);
    }
    // Three or four planets give one moon, five or more give both.
    if (moons && (i == 2 || i == 4)) {
      const float d = 0.35f + 0.05f * static_cast<float>(i), m = 2.5f * p.spin;
      ShapeInstance moon;
      moon.transform[0] = t[0];
      moon.transform[1] = t[1];
      moon.transform[2] = t[2];
      // The offset is added in the flat plane before the tilt, so a moon circles at distance d
      // (0.45 or 0.55) and a constant height above the orbital plane. It uses the spin angle but
      // not the planet's turned axes, making 2.5 rounds per planet spin.
      moon.transform[3] = t * glm::vec3(at.x + d * std::cos(m), 0.15f * d, at.z + d * std::sin(m));
      moon.shape = count;
      moon.colour = glm::vec3(0.8f);
      state.planets.instances.push_back(moon);
    }
    for (std::size_t j = 0; j < kTrail; ++j) {
      // Trails are recomputed from the orbit, not recorded, so a new eccentricity reshapes them at
      // once. Dividing by the orbit evens out their length: on a circle, neighbouring points are
      // about 0.096 units apart for any planet. The innermost trail thus spans about 5.4 rad, the
      // outermost about 1.04.
      const float a = p.phase + (8.0f / p.orbit) * (-0.012f * static_cast<float>(j));
      const float rj = orbit_radius(p.orbit, e, a);
      state.trail_points[kTrail * i + j] = t * glm::vec3(rj * std::cos(a), 0.0f, rj * std::sin(a));
      // Fades from 1 at the planet to 1/80 at the tail; with trails off the colour is black while
      // the points are still computed.
      const float f = trails_lit ? 1.0f - static_cast<float>(j) / static_cast<float>(kTrail) : 0.0f;
      state.trail_colours[kTrail * i + j] = glm::vec4(f * c, 1.0f);
    }
  }
  state.planets.write(world.meshes);
  // Also runs with an empty list, as happens below six planets.
  state.ring.write(world.meshes);
  if (gfx::Mesh* m = world.meshes.get_mut(state.trail_mesh))
    set_positions_colors(*m, state.trail_points, std::span<const glm::vec4>(state.trail_colours));

  state.belt_angle += 0.05f * frame.dt;
  if (auto item = world.transforms.get(state.belt)) {
    ecs::Mut<ecs::Transform>& b = std::get<0>(*item);
    // The belt turns about its own vertical first and is tilted afterwards, so it stays in the
    // orbital plane.
    b->rotation = state.tilt * glm::angleAxis(state.belt_angle, glm::vec3(0.0f, 1.0f, 0.0f));
    // Scale 0 hides the belt by collapsing its points into one.
    b->scale = glm::vec3(number(frame.look, kKind, "ceinture") >= 0.5f ? 1.0f : 0.0f);
  }
  if (auto item = world.transforms.get(world.root))
    std::get<0>(*item)->rotation = glm::angleAxis(0.03f * frame.time, glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace web::scenes
