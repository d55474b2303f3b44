// "eclats": shards on random directions about a turning icosahedral core,
// each spinning about its own axis and thrown outward by the bass and the
// beat; the core swells with the bass; the point light takes the third
// palette colour.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Scatters shards once around a core at the origin and redraws both every frame. The stored shards
// never change after the build: their turn comes from the frame time, and their distance, scale
// and colour from the sound and the look. Only the core carries state between frames, as two
// angles that grow by small steps. Shards and core have separate batches, each cleared, refilled
// and written per frame.
constexpr std::string_view kKind = "eclats";

// A unit vector from a height in [-1, 1] and an angle.
glm::vec3 on_sphere(float y, float angle) {
  // With evenly drawn heights and angles this spreads directions evenly over the sphere, since
  // equal slices of height have equal area. The lower bound stops rounding from putting a negative
  // number under the root.
  const float s = std::sqrt(std::fmax(1.0f - y * y, 0.0f));
  return glm::vec3(std::cos(angle) * s, y, std::sin(angle) * s);
}

Shape shard_shape(std::uint64_t form) {
  if (form == 1) return cuboid(0.3f, 0.3f, 0.3f);
  if (form == 2) return icosahedron(0.22f);
  static constexpr float v[] = {1, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1, -1};
  static constexpr std::uint32_t t[] = {2, 1, 0, 0, 3, 2, 1, 3, 0, 2, 3, 1};
  return flat_polyhedron(v, t, 0.24f);
}

}  // namespace

AnimBox build_eclats(BuildCtx& ctx) {
  const std::uint64_t count = web::count(ctx.look, kKind, "n", 1);
  auto e = std::make_unique<Eclats>();
  e->shards.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    Eclats::Shard s;
    // The height is drawn in its own statement because the order in which call arguments are
    // evaluated is not fixed; two draws inside one call could swap between compilers.
    const float y1 = 2.0f * (ctx.rng.next_f32() - 0.5f);
    s.direction = on_sphere(y1, kTurn * ctx.rng.next_f32());
    s.distance = 1.3f + 2.2f * ctx.rng.next_f32();
    const float y2 = 2.0f * (ctx.rng.next_f32() - 0.5f);
    s.axis = on_sphere(y2, kTurn * ctx.rng.next_f32());
    // Centred on zero, from -1.5 to 1.5, so shards spin both ways.
    s.spin = 3.0f * (ctx.rng.next_f32() - 0.5f);
    s.size = 0.25f + 0.7f * ctx.rng.next_f32();
    s.band = static_cast<std::uint32_t>(60.0f * ctx.rng.next_f32());
    e->shards.push_back(s);
  }
  ctx.env.on = 1;
  ctx.env.sv11 = glm::vec3(0.0f);
  // White is only the starting value; the animation writes the third palette colour here while the
  // environment is on.
  ctx.env.sv12 = glm::vec3(1.0f);
  ctx.env.sv12_gain = 6.0f;
  ctx.env.sv11_w = 10.0f;
  ctx.env.sv12_w = 2.0f;
  ctx.env.rows = {glm::vec3(0.25f), glm::vec3(3.0f, 4.0f, 5.0f), glm::vec3(2.5f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  const gfx::Handle<WebMat> shard_mat =
      add_material(ctx, MatSpec{.mode = 0, .pair = {0.35f, 0.2f}, .flags = kFlagSoft | kFlagGlow, .fog = true});
  e->shard_batch = ShapeBatch::spawn(ctx, {shard_shape(choice(ctx.look, kKind, "forme"))}, false, shard_mat);
  e->shard_batch.instances.reserve(count);
  const gfx::Handle<WebMat> core_mat =
      add_material(ctx, MatSpec{.mode = 1, .colour = glm::vec3(ctx.palette[2]), .fog = true});
  e->core_batch = ShapeBatch::spawn(ctx, {icosahedron(0.6f)}, ctx.look.wire, core_mat);
  return AnimBox(e.release());
}

void Eclats::animate(const FrameCtx& frame, AnimWorld& world) { animate_eclats(*this, frame, world); }

void animate_eclats(Eclats& state, const FrameCtx& frame, AnimWorld& world) {
  const float explosion = number(frame.look, kKind, "explosion");
  // A factor on each shard's own distance, so far shards are thrown further than near ones. With
  // both explosion settings, beat, pulse and reactivity at 1 and bass at 0.5 it is 1.6: a shard at
  // 2 moves to 3.2. An explosion of 0 leaves it at 1.
  const float e = 1.0f + explosion * (0.25f * frame.beat * frame.pulse * number(frame.look, kKind, "explosion_beat") +
                                      0.7f * frame.bass * frame.reactivity);
  const float size = number(frame.look, kKind, "taille");
  const glm::vec3 quiet(frame.palette[1]), loud(frame.palette[2]);
  state.shard_batch.instances.clear();
  for (const Eclats::Shard& s : state.shards) {
    const float spec = frame.spectrum[std::min<std::uint32_t>(s.band, 63)];
    const glm::mat3 r = turn_about(s.axis, s.spin * frame.time);
    const float k = (0.7f + 0.9f * spec) * s.size * size;
    ShapeInstance in;
    in.transform[0] = r[0] * k;
    in.transform[1] = r[1] * k;
    in.transform[2] = r[2] * k;
    // The band's push is added after the factor, so it moves near and far shards equally and
    // remains when explosion is 0.
    in.transform[3] = s.direction * (s.distance * e + 0.4f * spec * frame.reactivity);
    const float w = std::fmin(1.3f * spec, 1.0f);
    in.colour = (1.0f - w) * quiet + w * loud;
    state.shard_batch.instances.push_back(in);
  }
  state.shard_batch.write(world.meshes);

  const float turn = number(frame.look, kKind, "rotation_noyau");
  // A turn that is not a number leaves the core at its angles.
  const float ax = state.angle_x + 0.6f * turn * frame.dt, ay = state.angle_y + turn * frame.dt;
  // The angles are summed step by step because the turn setting can change between frames;
  // multiplying it by the total time would make the core jump.
  if (std::isfinite(ax)) state.angle_x = ax;
  if (std::isfinite(ay)) state.angle_y = ay;
  // The y turn acts first, then the x turn, which runs at 0.6 of its rate.
  const glm::mat3 r = rot_x(state.angle_x) * rot_y(state.angle_y);
  const float s = 0.8f + 0.5f * frame.bass * frame.reactivity;
  state.core_batch.instances.clear();
  ShapeInstance core;
  core.transform[0] = r[0] * s;
  core.transform[1] = r[1] * s;
  core.transform[2] = r[2] * s;
  core.transform[3] = glm::vec3(0.0f);
  state.core_batch.instances.push_back(core);
  state.core_batch.write(world.meshes);
  if (world.env.on == 1) world.env.sv12 = glm::vec3(frame.palette[2]);
}

}  // namespace web::scenes
