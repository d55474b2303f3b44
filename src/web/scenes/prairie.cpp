// "prairie": a meadow of grass blades on a disc sways in a wind that grows
// with the mids and gusts when the beat rises through 0.6; some blades
// are taller, brighter flowers; fireflies drift above; dusk or night
// lighting. Blades grow with their band (outer blades take the high bands).
#include <algorithm>
#include <cmath>
#include <tuple>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Scatters blades and fireflies at random once, then moves them by formulas of time, sound and
// their stored values, so only the gust and the last beat carry over between frames. Blades are
// instances of one cone, rebuilt in full for each frame; fireflies are a single point mesh whose
// positions are overwritten. Ground and firefly colours come from the palette at build time, while
// blade colours follow the frame's palette.
constexpr std::string_view kKind = "prairie";
constexpr int kFireflies = 300;

}  // namespace

AnimBox build_prairie(BuildCtx& ctx) {
  ctx.fog = FogRange{6.0f, 16.0f};
  ctx.env.on = 0;
  ctx.env.rows = {glm::vec3(0.45f), glm::vec3(4.0f, 7.0f, 5.0f), glm::vec3(1.8f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  // The qualifier is needed: the local variable hides the function of the same name from its own
  // initialiser.
  const std::uint64_t count = web::count(ctx.look, kKind, "n", 1);
  auto p = std::make_unique<Prairie>();
  p->blades.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const float a = kTurn * ctx.rng.next_f32();
    // The square root spreads blades evenly over the area: a draw of 0.25 gives radius 3.5, so a
    // quarter of them fall within half the radius, which is a quarter of the disc.
    const float root = std::sqrt(ctx.rng.next_f32());
    const float r = 7.0f * root;
    Prairie::Blade b;
    // A root of 0.5 takes band 30; the cap keeps a root of 1 at 59.
    b.band = std::min<std::uint32_t>(static_cast<std::uint32_t>(60.0f * root), 59);
    b.x = r * std::cos(a);
    b.z = r * std::sin(a);
    b.height = 0.4f + 0.6f * ctx.rng.next_f32();
    b.phase = 6.0f * ctx.rng.next_f32();
    // The turn about Y does not change, so its cosine and sine are kept here. They must match the
    // phase, which also decides whether the blade is a flower.
    b.turn_c = std::cos(b.phase);
    b.turn_s = std::sin(b.phase);
    p->blades.push_back(b);
  }
  p->fireflies.reserve(kFireflies);
  for (int i = 0; i < kFireflies; ++i) {
    Prairie::Firefly fly;
    fly.rest.x = (ctx.rng.next_f32() - 0.5f) * 12.0f;
    fly.rest.y = 0.3f + 2.0f * ctx.rng.next_f32();
    fly.rest.z = (ctx.rng.next_f32() - 0.5f) * 12.0f;
    fly.phase = 6.0f * ctx.rng.next_f32();
    p->fireflies.push_back(fly);
  }

  const glm::vec3 p0(ctx.palette[0]), p1(ctx.palette[1]), p2(ctx.palette[2]);
  const gfx::Handle<WebMat> ground_mat = add_material(
      ctx, MatSpec{.mode = 0, .colour = 0.96f * p0 + 0.04f * p1, .pair = {0.85f, 0.0f}, .blend = 0, .fog = true});
  // Reaches half a unit past the outermost blades, which stand within radius 7.
  Shape ground = disc(7.5f, 64);
  lay_flat(ground);
  spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(ground, false)), ground_mat);

  const gfx::Handle<WebMat> grass_mat =
      add_material(ctx, MatSpec{.mode = 0, .pair = {0.8f, 0.0f}, .flags = kFlagSoft | kFlagGlow, .blend = 0, .fog = true});
  Shape blade = cone(0.035f, 1.0f, 3);
  // With the base at the origin, the per-blade scale stretches upward and the bend pivots at the
  // root.
  for (glm::vec3& v : blade.positions) v.y += 0.5f;  // base on the ground, tip at 1
  p->grass_batch = ShapeBatch::spawn(ctx, {std::move(blade)}, false, grass_mat);
  p->grass_batch.instances.reserve(count);

  p->firefly_material = add_material(ctx, MatSpec{.mode = 2, .colour = p2, .size = 0.08f, .blend = 2, .fog = true});
  const std::vector<glm::vec3> origin(kFireflies, glm::vec3(0.0f));
  std::tie(p->firefly_entity, p->firefly_mesh) = spawn_mesh(ctx, ctx.root, points_geometry(origin), p->firefly_material);
  // The frame loop writes one entry per firefly without a bounds check, so this size must match
  // the firefly list.
  p->firefly_points.resize(kFireflies);
  return AnimBox(p.release());
}

void Prairie::animate(const FrameCtx& frame, AnimWorld& world) { animate_prairie(*this, frame, world); }

void animate_prairie(Prairie& state, const FrameCtx& frame, AnimWorld& world) {
  // One gust per rise of the beat through 0.6, fading by exp(-2 dt).
  if (frame.beat > 0.6f && state.last_beat <= 0.6f) state.gust = number(frame.look, kKind, "rafale");
  // Must follow the comparison above, or a rise would not be seen.
  state.last_beat = frame.beat;
  state.gust *= std::exp(-2.0f * frame.dt);

  const float wind = number(frame.look, kKind, "vent");
  const float tall = number(frame.look, kKind, "hauteur");
  // Silence still leaves a quarter of the wind setting as sway.
  const float sway = (0.5f * frame.mid * frame.reactivity + 0.25f) * wind + 0.5f * state.gust;
  const bool night = choice(frame.look, kKind, "heure") == 1;
  world.env.rows[0] = glm::vec3(night ? 0.12f : 0.45f);
  world.env.rows[2] = glm::vec3(night ? 0.35f : 1.8f);

  const float flowers = number(frame.look, kKind, "fleurs");
  const glm::vec3 grass_low(frame.palette[1]), grass_high(frame.palette[2]);
  const float t = frame.time;
  state.grass_batch.instances.clear();
  for (const Prairie::Blade& b : state.blades) {
    const float s = frame.spectrum[std::min<std::uint32_t>(b.band, 63)];
    const float f = 7.13f * b.phase;
    // The fraction of 7.13 * phase serves as a fixed random number, so a blade keeps its kind from
    // frame to frame. Phase 2 gives 14.26, hence 0.26: a flower once the share exceeds 0.26.
    // Raising the share adds flowers without moving the existing ones, and 0 gives none.
    const bool flower = flowers > f - std::floor(f);
    const float bend = sway * std::sin(0.6f * b.x + 2.0f * t) + 0.1f * std::sin(0.9f * b.z + 1.3f * t);
    // With reactivity and height setting 1, a blade of height 0.5 at level 0.5 measures (0.8 +
    // 0.6) * 0.5 = 0.7.
    const float h = (1.6f * s * frame.reactivity + 0.6f) * b.height * tall;
    glm::vec3 scale;
    ShapeInstance in;
    if (flower) {
      scale = glm::vec3(2.5f, 1.3f * h, 2.5f);
      in.colour = (1.0f + s) * grass_high;
    } else {
      scale = glm::vec3(1.0f, h, 1.0f);
      const float w = std::fmin(0.2f * b.height + 1.2f * s, 1.0f);
      in.colour = (1.0f - w) * grass_low + w * grass_high;
    }
    // Ry(phase) . Rx(bend) . Rz(bend / 2), its columns, the bend's cosine
    // and sine from those of its half.
    const float cz = std::cos(0.5f * bend), sz = std::sin(0.5f * bend);
    const float cx = 1.0f - 2.0f * sz * sz, sx = 2.0f * sz * cz;
    const float cy = b.turn_c, sy = b.turn_s;
    const glm::vec3 c0(cz, cx * sz, sx * sz), c1(-sz, cx * cz, sx * cz), c2(0.0f, -sx, cx);
    const auto turn_y = [cy, sy](const glm::vec3& v) { return glm::vec3(cy * v.x + sy * v.z, v.y, cy * v.z - sy * v.x); };
    const glm::mat3 r(turn_y(c0), turn_y(c1), turn_y(c2));
    // Scaling the columns applies the scale before the turn, so a bent blade keeps its length
    // along its own axis.
    in.transform[0] = r[0] * scale.x;
    in.transform[1] = r[1] * scale.y;
    in.transform[2] = r[2] * scale.z;
    in.transform[3] = glm::vec3(b.x, 0.0f, b.z);
    state.grass_batch.instances.push_back(in);
  }
  state.grass_batch.write(world.meshes);

  for (std::size_t i = 0; i < state.fireflies.size(); ++i) {
    const Prairie::Firefly& fly = state.fireflies[i];
    // Rest heights start at 0.3 and the drift takes off at most 0.2, which keeps fireflies above
    // the ground.
    state.firefly_points[i] = fly.rest + glm::vec3(0.4f * std::sin(0.7f * t + fly.phase),
                                                   0.2f * std::sin(1.3f * t + fly.phase),
                                                   0.4f * std::cos(0.6f * t + fly.phase));
  }
  if (gfx::Mesh* m = world.meshes.get_mut(state.firefly_mesh)) set_positions(*m, state.firefly_points);
  if (WebMat* m = world.mats.get_mut(state.firefly_material)) {
    m->size = number(frame.look, kKind, "lucioles_taille") * (0.06f + 0.1f * frame.treble);
    m->scene_values[4].z = std::round(number(frame.look, kKind, "lucioles_forme")) + 1.0f;
  }
  // Hiding affects the entity alone; the positions above are still updated while it is hidden.
  set_shown(world.transforms, state.firefly_entity, number(frame.look, kKind, "lucioles") >= 0.5f);
}

}  // namespace web::scenes
