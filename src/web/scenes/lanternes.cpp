// "lanternes": small glowing boxes climb from a disc of radius 8, faster
// with the bass, swaying, drifting with height, turning, flickering and
// glowing with their band, with a faint mirrored copy below the ground. A
// lantern above height 10 starts again from the ground at a new place.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Drives two batches from one list of lanterns: the bodies and, when asked for, their reflections.
// The builder scatters the lanterns over the ground and through the height; the frame step raises
// each one, restarts those that pass the top, and then derives sway, turn, flicker and colour from
// the clock and the stored phase. Sway and drift go into the drawn position only, so x and z stay
// fixed for a whole climb.
constexpr std::string_view kKind = "lanternes";
constexpr float kTop = 10.0f;

// The square root spreads points evenly by area. A draw of 0.25 gives radius 4, and the inner half
// of the radius does hold a quarter of the disc.
glm::vec2 on_disc(float u_angle, float u_radius) {
  const float a = kTurn * u_angle;
  const float r = 8.0f * std::sqrt(u_radius);
  return {r * std::cos(a), r * std::sin(a)};
}

std::uint32_t band_of(float u) { return static_cast<std::uint32_t>(60.0f * u); }

}  // namespace

AnimBox build_lanternes(BuildCtx& ctx) {
  ctx.fog = FogRange{8.0f, 26.0f};
  const std::uint64_t count = web::count(ctx.look, kKind, "n", 1);
  auto l = std::make_unique<Lanternes>();
  l->lanterns.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Drawing into named values fixes the order of the draws. As arguments of one call they could
    // be evaluated in either order, and the same generator state could give another layout.
    const float u1 = ctx.rng.next_f32(), u2 = ctx.rng.next_f32(), u3 = ctx.rng.next_f32();
    const float u4 = ctx.rng.next_f32(), u5 = ctx.rng.next_f32(), u6 = ctx.rng.next_f32();
    const glm::vec2 at = on_disc(u1, u2);
    Lanternes::Lantern lantern;
    lantern.x = at.x;
    lantern.z = at.y;
    // Starting heights run up to 9, below the top, so the air is already filled on the first
    // frame.
    lantern.y = 9.0f * u3;
    lantern.rise = 0.35f * u4 + 0.25f;
    lantern.phase = 6.0f * u5;
    lantern.band = band_of(u6);
    l->lanterns.push_back(lantern);
  }
  const Shape box = cuboid(0.2f, 0.28f, 0.2f);
  const gfx::Handle<WebMat> body_mat = add_material(ctx, MatSpec{.mode = 1, .flags = kFlagGlow, .blend = 0, .fog = true});
  l->bodies = ShapeBatch::spawn(ctx, {box}, false, body_mat);
  const gfx::Handle<WebMat> mirror_mat =
      add_material(ctx, MatSpec{.mode = 1, .opacity = 0.07f, .flags = kFlagGlow, .blend = 1, .fog = true});
  l->reflections = ShapeBatch::spawn(ctx, {box}, false, mirror_mat);
  l->bodies.instances.reserve(count);
  l->reflections.instances.reserve(count);
  return AnimBox(l.release());
}

void Lanternes::animate(const FrameCtx& frame, AnimWorld& world) { animate_lanternes(*this, frame, world); }

void animate_lanternes(Lanternes& state, const FrameCtx& frame, AnimWorld& world) {
  const float climb = number(frame.look, kKind, "montee");
  const bool mirrored = number(frame.look, kKind, "reflets") >= 0.5f;
  const float drift = number(frame.look, kKind, "derive");
  const float size = number(frame.look, kKind, "taille");
  const float flicker_strength = number(frame.look, kKind, "scintillement");
  const float lift = frame.dt * (2.0f * frame.bass * frame.reactivity + 1.0f) * frame.speed * climb;
  const glm::vec3 bright(frame.palette[1]), calm(frame.palette[2]);
  state.bodies.instances.clear();
  // Cleared even when reflections are off, so that switching them off writes an empty list and the
  // old copies vanish.
  state.reflections.instances.clear();
  for (Lanternes::Lantern& l : state.lanterns) {
    // A climb that is not a number (a huge speed times a paused frame)
    // leaves the lantern where it is.
    const float y = l.y + l.rise * lift;
    // Only NaN is refused. An infinite height gets through and is caught by the test for the top,
    // which restarts the lantern.
    if (!std::isnan(y)) l.y = y;
    if (l.y > kTop) {
      // A restart takes five draws, one fewer than the builder, because the height is not drawn
      // but set to the ground.
      const float u1 = world.rng.next_f32(), u2 = world.rng.next_f32(), u3 = world.rng.next_f32();
      const float u4 = world.rng.next_f32(), u5 = world.rng.next_f32();
      const glm::vec2 at = on_disc(u1, u2);
      l.x = at.x;
      l.z = at.y;
      l.rise = 0.35f * u3 + 0.25f;
      l.phase = 6.0f * u4;
      l.band = band_of(u5);
      l.y = 0.0f;
    }
    const float s = frame.spectrum[std::min<std::uint32_t>(l.band, 63)];
    // Drift grows with height: at y = 10 and a drift of 1 the lantern stands 3.5 to the side, and
    // the sway adds up to 0.3 either way.
    const glm::vec3 at(l.x + 0.3f * std::sin(0.5f * frame.time + l.phase) + 0.35f * l.y * drift, l.y + 0.2f, l.z);
    const float turn = 0.3f * frame.time + l.phase;
    const float scale = (0.5f * s + 1.0f) * size;
    const glm::mat3 r = rot_y(turn);
    // The two sines add up to at most 0.8, so at strength 1 the factor stays between 0.76 and
    // 1.24.
    const float flicker = 1.0f + 0.3f * flicker_strength *
                                     (0.3f * std::sin(21.0f * frame.time + l.phase) +
                                      0.5f * std::sin(7.0f * l.phase + 13.0f * frame.time));
    const float w = std::fmin(s, 1.0f);
    ShapeInstance in;
    in.transform[0] = r[0] * scale;
    in.transform[1] = r[1] * scale;
    in.transform[2] = r[2] * scale;
    in.transform[3] = at;
    in.colour = (w * bright + (1.0f - w) * calm) * (1.2f * s + 0.5f + 0.3f * frame.beat) * flicker;
    state.bodies.instances.push_back(in);
    if (mirrored) {
      // The exact negative of the body's drawn height, l.y + 0.2. The box is the same upside down
      // and turns about Y only, so its axes need no mirroring.
      in.transform[3] = glm::vec3(at.x, -0.2f - l.y, at.z);
      state.reflections.instances.push_back(in);
    }
  }
  state.bodies.write(world.meshes);
  state.reflections.write(world.meshes);
}

}  // namespace web::scenes
