// "averse": thin streaks fall on a ground plane, leaning and drifting with
// the wind, faster with the bass, coloured by the band under them; each
// landing leaves a ring that grows and fades. Drops never die: a landed
// drop starts again 9 units up at a new place, so the count stays fixed.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Keeps a fixed set of drops and a fixed set of splashes, each drawn through its own batch. On
// each frame the drops move first, and a landing writes its place and band into the next splash
// slot; the splashes then age and are drawn, so a new ring shows in the frame of its landing.
// Slots are reused in turn, the oldest being overwritten. The build draws from its own context's
// generator, the restarts from the world's.
constexpr std::string_view kKind = "averse";
constexpr float kSide = 14.0f;  // the drops' square, centred on the origin
constexpr float kTop = 9.0f;

}  // namespace

AnimBox build_averse(BuildCtx& ctx) {
  ctx.fog = FogRange{6.0f, 24.0f};
  ctx.env.on = 0;
  ctx.env.rows = {glm::vec3(0.3f), glm::vec3(4.0f, 7.0f, 5.0f), glm::vec3(1.2f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  // The new local already hides the function of the same name inside its own initialiser, so the
  // call has to be qualified.
  const std::uint64_t count = web::count(ctx.look, kKind, "n", 1);
  auto a = std::make_unique<Averse>();
  a->drops.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    Averse::Drop d;
    d.x = (ctx.rng.next_f32() - 0.5f) * kSide;
    d.z = (ctx.rng.next_f32() - 0.5f) * kSide;
    // Starting heights cover the whole fall, so the drops do not all land together.
    d.height = kTop * ctx.rng.next_f32();
    d.pace = 0.8f + 0.4f * ctx.rng.next_f32();
    a->drops.push_back(d);
  }
  // Multiplying before dividing keeps the integer ratio: 1400 drops get 260 slots. The floor of 20
  // serves small counts (100 drops would give 18) and keeps the modulo in the animation from
  // dividing by zero.
  a->splashes.assign(std::max<std::uint64_t>(count * 260 / 1400, 20), Averse::Splash{});

  const glm::vec3 p0(ctx.palette[0]), p1(ctx.palette[1]);
  const gfx::Handle<WebMat> ground_mat = add_material(
      ctx, MatSpec{.mode = 0, .colour = 0.95f * p0 + 0.05f * p1, .pair = {0.15f, 0.85f}, .blend = 0, .fog = true});
  Shape ground = grid_plane(40.0f, 40.0f, 1, 1);
  lay_flat(ground);
  spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(ground, false)), ground_mat);

  const gfx::Handle<WebMat> drop_mat =
      add_material(ctx, MatSpec{.mode = 1, .opacity = 0.8f, .flags = kFlagGlow, .blend = 1, .fog = true});
  a->drop_batch = ShapeBatch::spawn(ctx, {cuboid(0.012f, 0.6f, 0.012f)}, false, drop_mat);
  a->drop_batch.instances.reserve(a->drops.size());

  const gfx::Handle<WebMat> splash_mat = add_material(ctx, MatSpec{.mode = 1, .flags = kFlagGlow, .blend = 2, .fog = true});
  Shape splash = ring(0.85f, 1.0f, 32);
  lay_flat(splash);
  a->splash_batch = ShapeBatch::spawn(ctx, {std::move(splash)}, false, splash_mat);
  a->splash_batch.instances.reserve(a->splashes.size());
  a->next_splash = 0;
  return AnimBox(a.release());
}

void Averse::animate(const FrameCtx& frame, AnimWorld& world) { animate_averse(*this, frame, world); }

void animate_averse(Averse& state, const FrameCtx& frame, AnimWorld& world) {
  const float fall = number(frame.look, kKind, "chute");
  const float splash_size = number(frame.look, kKind, "eclaboussures");
  const float wind = number(frame.look, kKind, "vent");
  const float v = frame.speed * (7.0f + 12.0f * frame.bass * frame.reactivity) * fall;
  const float f = frame.dt * v;
  const float lean = -0.38f * wind;
  // Uses the speed before it is multiplied by the frame time, so the streak's length does not
  // depend on the frame rate. A speed of 13 stretches it 1.65 times.
  const float k = 1.0f + 0.05f * v;
  const float cl = std::cos(lean), sl = std::sin(lean);
  const glm::vec3 axis_x(cl, sl, 0.0f), axis_y = k * glm::vec3(-sl, cl, 0.0f), axis_z(0.0f, 0.0f, 1.0f);
  const glm::vec3 dry(frame.palette[1]), wet(frame.palette[2]);
  const std::size_t slots = state.splashes.size();

  state.drop_batch.instances.clear();
  for (Averse::Drop& d : state.drops) {
    // Distance from the centre picks the band: 3.5 units out asks for 30, and a corner, about 9.9
    // out, is held to 59.
    const std::uint32_t b =
        static_cast<std::uint32_t>(std::min<std::size_t>(band(std::hypot(d.x, d.z) / 7.0f * 60.0f), 59));
    // A step that is not a number (a huge speed times a paused frame) moves
    // nothing rather than losing the drop.
    const float height = d.height - d.pace * f;
    float x = d.x + d.pace * f * wind * 0.4f;
    if (std::isfinite(height)) d.height = height;
    if (std::isfinite(x)) {
      // Wraps at half of kSide and keeps the overshoot, so 7.1 becomes -6.9.
      if (x > 7.0f) {
        x -= kSide;
      } else if (x < -7.0f) {
        x += kSide;
      }
      d.x = x;
    }
    if (d.height < 0.0f) {
      Averse::Splash& s = state.splashes[state.next_splash];
      // Must come before the drop is given its new x and z, or the ring would open where the next
      // fall starts.
      s = Averse::Splash{b, d.x, d.z, 0.0f};
      state.next_splash = static_cast<std::uint32_t>((state.next_splash + 1) % slots);
      // Adding the height keeps the part fallen below the ground: -0.05 restarts at 8.95, so
      // landings do not drift into step.
      d.height += kTop;
      d.x = (world.rng.next_f32() - 0.5f) * kSide;
      d.z = (world.rng.next_f32() - 0.5f) * kSide;
    }
    const float t = std::fmin(1.3f * frame.spectrum[b], 1.0f);
    ShapeInstance in;
    in.transform[0] = axis_x;
    in.transform[1] = axis_y;
    in.transform[2] = axis_z;
    in.transform[3] = glm::vec3(d.x, d.height + 0.3f, d.z);
    in.colour = (1.0f - t) * dry + t * wet;
    state.drop_batch.instances.push_back(in);
  }
  state.drop_batch.write(world.meshes);

  state.splash_batch.instances.clear();
  for (Averse::Splash& s : state.splashes) {
    // An age of 1 is reached after 0.625 seconds. The age goes on growing, but the capped value
    // below holds the ring at full size and black until its slot is reused.
    s.age += 1.6f * frame.dt;
    const float a = std::fmin(s.age, 1.0f);
    const float level = frame.spectrum[std::min<std::uint32_t>(s.band, 63)];
    // The lower bound keeps the scale above zero when the splash size is zero or negative.
    const float r = std::fmax((0.02f + a * (0.4f + 0.8f * level * frame.reactivity)) * splash_size, 0.0001f);
    ShapeInstance in;
    in.transform[0] = glm::vec3(r, 0.0f, 0.0f);
    in.transform[1] = glm::vec3(0.0f, r, 0.0f);
    in.transform[2] = glm::vec3(0.0f, 0.0f, r);
    // Raised slightly so that the ring does not compete with the ground for the same depth.
    in.transform[3] = glm::vec3(s.x, 0.01f, s.z);
    in.colour = wet * std::fmax(1.0f - a, 0.0f);
    state.splash_batch.instances.push_back(in);
  }
  state.splash_batch.write(world.meshes);
}

}  // namespace web::scenes
