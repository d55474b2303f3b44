// "asteroides": rocks (crystals, cubes) in a tube around the Z axis tumble
// and stream toward the camera, faster with the bass, swelling and
// brightening with their band, before a fixed sphere of stars; a rock that
// passes the camera (z 5) jumps 80 units back.
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Builds a field of rocks once, then moves it every frame. The build draws each rock's place,
// size, axis, rate and band from the random generator, then lays out the star points. The
// animation changes only the stored z of a rock; its turn, scale and colour are worked out afresh
// from the time, the band's level and the look's numbers. They go into a batch that is cleared,
// refilled and written each frame, while the star handle kept from the build lets the stars be
// shown or hidden.
constexpr std::string_view kKind = "asteroides";
constexpr float kLength = 80.0f;
constexpr float kPassZ = 5.0f;

Shape rock_shape(std::uint64_t form) {
  if (form == 1) {
    static constexpr float v[] = {1, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1, -1};
    static constexpr std::uint32_t t[] = {2, 1, 0, 0, 3, 2, 1, 3, 0, 2, 3, 1};
    Shape s = flat_polyhedron(v, t, 1.0f);
    const glm::vec3 stretch(0.7f, 1.6f, 0.7f);
    for (glm::vec3& p : s.positions) p *= stretch;
    for (glm::vec3& n : s.normals) n = normalise(n * stretch);
    return s;
  }
  if (form == 2) return cuboid(1.3f, 1.3f, 1.3f);
  return dodecahedron(1.0f);
}

}  // namespace

AnimBox build_asteroides(BuildCtx& ctx) {
  ctx.fog = FogRange{10.0f, 70.0f};
  const std::uint64_t n = count(ctx.look, kKind, "n", 1);
  auto a = std::make_unique<Asteroides>();
  a->rocks.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // The initialisers of one declaration run from left to right, so the eight draws keep a fixed
    // order. Reordering them, or adding one, changes every later rock and the stars for the same
    // seed.
    const float u1 = ctx.rng.next_f32(), u2 = ctx.rng.next_f32(), u3 = ctx.rng.next_f32(), u4 = ctx.rng.next_f32();
    const float u5 = ctx.rng.next_f32(), u6 = ctx.rng.next_f32(), u7 = ctx.rng.next_f32(), u8 = ctx.rng.next_f32();
    const float angle = kTurn * u1;
    // The power pushes rocks outward, though less than the square root that would fill the disc
    // evenly, so they stay denser near the axis. A draw of 0.5 gives about 0.57 and a radius near
    // 9.1; the 1.6 added below keeps the middle of the tube clear.
    const float p = std::pow(u2, 0.8f);
    const float r = 13.0f * p + 1.6f;
    const float h = 2.0f * u5 - 1.0f;
    const float phi = kTurn * u6;
    const float c = std::sqrt(std::fmax(1.0f - h * h, 0.0f));
    Asteroides::Rock rock;
    rock.band = static_cast<std::uint32_t>(60.0f * u8);
    rock.position = glm::vec3(r * std::cos(angle), r * std::sin(angle), -80.0f * u3);
    // Squaring favours small rocks: a draw of 0.5 gives 0.325, not the midpoint 0.55.
    rock.size = 0.9f * u4 * u4 + 0.1f;
    rock.axis = glm::vec3(c * std::cos(phi), h, c * std::sin(phi));
    rock.rate = 2.0f * u7;
    a->rocks.push_back(rock);
  }
  std::vector<glm::vec3> stars;
  stars.reserve(2500);
  for (int i = 0; i < 2500; ++i) {
    const float h = 2.0f * ctx.rng.next_f32() - 1.0f;
    const float phi = kTurn * ctx.rng.next_f32();
    const float c = std::sqrt(std::fmax(1.0f - h * h, 0.0f));
    stars.push_back(90.0f * glm::vec3(c * std::cos(phi), h, c * std::sin(phi)));
  }
  ctx.env.on = 0;
  ctx.env.rows = {glm::vec3(0.12f), glm::vec3(5.0f, 3.0f, 2.0f),
                  3.0f * (0.5f * glm::vec3(ctx.palette[2]) + 0.5f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f)};
  const gfx::Handle<WebMat> rocks =
      add_material(ctx, MatSpec{.mode = 0, .pair = {0.9f, 0.0f}, .flags = kFlagSoft | kFlagGlow, .blend = 0, .fog = true});
  a->batch = ShapeBatch::spawn(ctx, {rock_shape(choice(ctx.look, kKind, "forme"))}, false, rocks);
  a->batch.instances.reserve(n);
  const gfx::Handle<WebMat> star_mat = add_material(ctx, MatSpec{.mode = 2, .size = 0.25f, .blend = 0});
  a->stars = spawn_mesh(ctx, ctx.root, points_geometry(stars), star_mat).first;
  return AnimBox(a.release());
}

void Asteroides::animate(const FrameCtx& frame, AnimWorld& world) { animate_asteroides(*this, frame, world); }

void animate_asteroides(Asteroides& state, const FrameCtx& frame, AnimWorld& world) {
  const float speed = number(frame.look, kKind, "vitesse");
  const float size = number(frame.look, kKind, "taille");
  const float rotation = number(frame.look, kKind, "rotation");
  const float step = frame.speed * (14.0f * frame.bass * frame.reactivity + 4.0f) * speed * frame.dt;
  const glm::vec3 near_colour(frame.palette[1]);
  const glm::vec3 far_colour(frame.palette[2]);
  state.batch.instances.clear();
  for (Asteroides::Rock& rock : state.rocks) {
    float z = rock.position.z + step;
    // Subtracting the length, rather than setting a fixed z, keeps the overshoot and so the
    // spacing between rocks: 5.1 becomes -74.9.
    if (z > kPassZ) z = z - kLength;
    if (std::isfinite(z)) rock.position.z = z;  // a step that is not a number is left out
    const float s = frame.spectrum[std::min<std::uint32_t>(rock.band, 63)];
    const glm::mat3 r = turn_about(rock.axis, rock.rate * frame.time * rotation);
    const float scale = (0.5f * s + 1.0f) * rock.size * size;
    // The blend reaches the far colour at a level of about 0.83; the cap keeps the near colour's
    // weight from going negative above that.
    const float w = std::fmin(1.2f * s, 1.0f);
    ShapeInstance in;
    in.transform[0] = r[0] * scale;
    in.transform[1] = r[1] * scale;
    in.transform[2] = r[2] * scale;
    in.transform[3] = rock.position;
    in.shape = 0;
    in.colour = (0.8f * s + 0.5f) * (w * far_colour + (1.0f - w) * near_colour);
    state.batch.instances.push_back(in);
  }
  state.batch.write(world.meshes);
  set_shown(world.transforms, state.stars, number(frame.look, kKind, "etoiles") >= 0.5f);
}

}  // namespace web::scenes
