// "hyperespace": a flight through a star field. Small shapes (streaks,
// points, cubes or pyramids) rush toward the camera along Z, faster on
// beats and bass, bend away from the axis as they come near, and jump back
// 80 units when they pass the camera; a backdrop (mode 7) carries the
// nebula.
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Keeps a fixed set of stars and recycles them along Z instead of creating new ones. The builder
// scatters them through the depth and records whether the chosen shape is a streak; the frame step
// advances each stored z, wraps it, and derives bend, fade, size and colour from it. Only z
// changes in a star, so the sideways bend never builds up from frame to frame.
constexpr std::string_view kKind = "hyperespace";
constexpr float kDepth = 80.0f;
constexpr float kPast = 3.0f;  // a star beyond this z has passed the camera

Shape star_shape(std::uint64_t form) {
  if (form == 1) return icosahedron(0.05f);
  if (form == 2) return cuboid(0.07f, 0.07f, 0.07f);
  if (form == 3) {
    // Four alternate corners of a cube, three numbers each, form a tetrahedron. Each triple in t
    // is one face and leaves out one corner.
    static constexpr float v[] = {1, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1, -1};
    static constexpr std::uint32_t t[] = {2, 1, 0, 0, 3, 2, 1, 3, 0, 2, 3, 1};
    return flat_polyhedron(v, t, 0.07f);
  }
  // One unit long on Z, so the Z scale set for a streak is directly its length.
  return cuboid(0.025f, 0.025f, 1.0f);
}

}  // namespace

AnimBox build_hyperespace(BuildCtx& ctx) {
  auto h = std::make_unique<Hyperespace>();
  h->backdrop = add_material(ctx, MatSpec{.params = {1.0f, 0.0f, 0.0f, 0.0f}, .mode = 7, .blend = 0});
  spawn_mesh(ctx, ctx.root, quad(), h->backdrop);
  const std::uint64_t count = web::count(ctx.look, kKind, "n", 1);
  h->stars.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const float a = kTurn * ctx.rng.next_f32();
    // The added 0.5 keeps stars off the flight axis. A power of 0.5 would cover the disc evenly;
    // 0.7 crowds the stars toward the middle, with a draw of 0.5 landing at about 7.3 out of 11.5.
    const float r = std::pow(ctx.rng.next_f32(), 0.7f) * 11.0f + 0.5f;
    const float z = -kDepth * ctx.rng.next_f32();
    const auto b = static_cast<std::uint32_t>(60.0f * ctx.rng.next_f32());
    h->stars.push_back({b, r * std::cos(a), r * std::sin(a), z});
  }
  const gfx::Handle<WebMat> mat = add_material(ctx, MatSpec{.mode = 1, .flags = kFlagGlow, .blend = 3, .fog = true});
  const std::uint64_t form = choice(ctx.look, kKind, "forme");
  // The shape cannot change after this, so the choice is stored with it: the frame step must
  // stretch streaks and spin the other shapes.
  h->streaks = form == 0;
  h->batch = ShapeBatch::spawn(ctx, {star_shape(form)}, false, mat);
  h->batch.instances.reserve(count);
  return AnimBox(h.release());
}

void Hyperespace::animate(const FrameCtx& frame, AnimWorld& world) { animate_hyperespace(*this, frame, world); }

void animate_hyperespace(Hyperespace& state, const FrameCtx& frame, AnimWorld& world) {
  const project::Look& look = frame.look;
  const float saut = number(look, kKind, "saut");
  const float vitesse = number(look, kKind, "vitesse");
  const float trainees = number(look, kKind, "trainees");
  const float courbure = number(look, kKind, "courbure");
  const float taille = number(look, kKind, "taille");
  state.batch.instances.clear();
  // Units per second. With no beat, bass 0.5 and the three factors at 1 it is 19 + 7 = 26, or
  // about 0.43 per frame at 60 frames a second.
  const float v = (saut * frame.beat * 60.0f + frame.bass * 38.0f * frame.reactivity + 7.0f) * frame.speed * vitesse;
  const float t = frame.time;
  const glm::vec3 near_colour(frame.palette[1]), loud_colour(frame.palette[2]);
  for (Hyperespace::Star& star : state.stars) {
    float z = star.z + v * frame.dt;
    // Subtracting the depth instead of setting a fixed z keeps the overshoot, and with it the
    // spacing between stars: 3.4 becomes -76.6.
    if (z > kPast) z = z - kDepth;
    // A step that is not a number leaves the star where it was.
    if (std::isfinite(z)) star.z = z;
    // Reads back the stored value, so a refused step is drawn at the old place.
    z = star.z;
    const float s = frame.spectrum[std::min<std::uint32_t>(star.band, 63)];
    const float k = (2.5f * s + 1.0f) * taille;
    ShapeInstance in;
    if (state.streaks) {
      const float length = (s + 1.0f) * (0.07f * v + 0.4f) * trainees;
      in.transform[0] = glm::vec3(k, 0.0f, 0.0f);
      in.transform[1] = glm::vec3(0.0f, k, 0.0f);
      in.transform[2] = glm::vec3(0.0f, 0.0f, length);
    } else {
      // The star's own x and y serve as phases, so the shapes do not turn in step.
      const glm::mat3 r = rot_x(1.3f * t + star.x) * rot_y(0.9f * t + star.y);
      in.transform[0] = r[0] * k;
      in.transform[1] = r[1] * k;
      in.transform[2] = r[2] * k;
    }
    // Zero at z = -80, 0.5 at -40 and 1 at 0. A star that has just wrapped is therefore almost
    // black, which hides the jump.
    const float fade = std::fmax(z / kDepth + 1.0f, 0.0f);
    // The sideways offset has a factor of 6.4 at z = -80 and shrinks to 0 at the camera plane, so
    // near stars pass at their own x and y.
    const float bend = std::fmax(-0.08f * z, 0.0f);
    in.transform[3] = glm::vec3(star.x + bend * std::sin(0.04f * z + 0.3f * t) * courbure,
                                star.y + bend * std::cos(0.03f * z + 0.2f * t) * courbure, z);
    const float w = std::fmin(1.4f * s, 1.0f);
    in.colour = fade * (w * loud_colour + (1.0f - w) * near_colour);
    state.batch.instances.push_back(in);
  }
  state.batch.write(world.meshes);
  if (WebMat* m = world.mats.get_mut(state.backdrop)) m->scene_values[5].x = number(look, kKind, "nebuleuse");
}

}  // namespace web::scenes
