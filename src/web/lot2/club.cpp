// "lasers" and "strobo": club lights keyed to the beat, flat shapes of one
// batch each.
#include <cmath>

#include "web/lot2/batches.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
constexpr std::string_view kLasers = "lasers";
constexpr std::string_view kStrobo = "strobo";
constexpr std::size_t kHaze = 600;
}  // namespace

// The haze points are drawn once and stay put, in a box of x -8 to 8, y -2.4 to 5.6 and z -3 to 3;
// animate_lasers sways copies of them.
AnimBox build_lasers(BuildCtx& ctx) {
  auto s = std::make_unique<LasersAnim>();
  s->haze.reserve(kHaze);
  for (std::size_t i = 0; i < kHaze; ++i) {
    const float r1 = ctx.rng.next_f32(), r2 = ctx.rng.next_f32(), r3 = ctx.rng.next_f32();
    s->haze.emplace_back(16.0f * (r1 - 0.5f), 8.0f * (r2 - 0.3f), 6.0f * (r3 - 0.5f));
  }
  s->count = count(ctx.look, kLasers, "n", 1);  // at most 32
  // A unit beam from z = 0 to z = 1, stretched along its direction.
  s->beams = spawn_shape_batch(ctx, shifted(cuboid(0.025f, 0.025f, 1.0f), glm::vec3(0.0f, 0.0f, 0.5f)));
  s->haze_mesh = spawn_mesh(ctx, 0.4f, true);
  s->billboards.reserve(kHaze);
  return AnimBox(s.release());
}

void LasersAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_lasers(*this, frame, world); }

// Carries only the pattern and the last beat from frame to frame; beam directions, colours and the
// haze's sway are worked out afresh from the time and the sound.
void animate_lasers(LasersAnim& s, const FrameCtx& f, AnimWorld& world) {
  // Choice 0 lets beats change the pattern; 1 and up hold pattern m - 1.
  const std::uint64_t m = choice(f.look, kLasers, "motifs");
  if (m > 0) {
    s.pattern = m - 1;  // a fixed pattern leaves the stored beat alone
  } else if (rising(s.last_beat, f.beat, 0.65f)) {
    // Steps through patterns 0 to 3 and wraps back to 0.
    s.pattern = (s.pattern + 1) % 4;
  }
  const float t = f.time, b = f.bass, e = f.beat;
  const float phase = (1.5f * b * f.reactivity + 0.6f) * t * number(f.look, kLasers, "vitesse");
  const float sp = std::sin(phase);
  bool visible = true;
  if (number(f.look, kLasers, "strobe") >= 0.5f) {
    const float x = 14.0f * t;
    visible = x - std::trunc(x) < 0.5f;  // the first half of every 1/14 s
  }
  const glm::vec3 p1(f.palette[1]), p2(f.palette[2]);
  const float width = (b + 1.0f) * number(f.look, kLasers, "epaisseur");

  // Cleared outside the visibility test: in the dark half of the strobe an empty batch still
  // reaches write(), which is what takes the beams away.
  s.beams.instances.clear();
  if (visible) {
    // Keeps a lone beam from dividing by zero; it then gets u = -0.5. Five beams get -0.5, -0.25,
    // 0, 0.25 and 0.5.
    const float last = s.count > 1 ? static_cast<float>(s.count - 1) : 1.0f;
    for (std::size_t i = 0; i < s.count; ++i) {
      const float fi = static_cast<float>(i);
      const float u = fi / last - 0.5f;
      const bool odd = i % 2 == 1;
      glm::vec3 dir;
      float x0 = 0.0f;
      switch (s.pattern) {
        // A flat fan: u spreads the beams sideways and sp swings them all together.
        case 0: dir = glm::vec3(std::sin(1.6f * u + 0.5f * sp), -0.8f, 0.6f); break;
        case 1: {
          const float x = 0.3f * std::sin(phase + u) + 0.4f;
          dir = glm::vec3(odd ? -x : x, -0.7f, 0.7f);
          x0 = odd ? 3.0f : -3.0f;  // each beam starts opposite to where it points
          break;
        }
        case 2: {
          // u covers one full turn, so the directions trace a circle around (0, -0.2, 1) that
          // rotates with phase.
          const float a = kTurn * u + phase;
          dir = glm::vec3(0.35f * std::cos(a), 0.35f * std::sin(a) - 0.2f, 1.0f);
          break;
        }
        default: dir = glm::vec3(1.4f * u, 0.6f * std::sin(3.0f * u + 2.0f * phase) - 0.3f, 0.8f); break;
      }
      const glm::vec3 d = normalise(dir);
      // Turns the beam's own +Z axis onto d. Every pattern gives dir a positive z, so d never
      // points straight against +Z, where the shortest turn has no single axis.
      const glm::mat3 r = glm::mat3_cast(shortest_turn(glm::vec3(0.0f, 0.0f, 1.0f), d, kHalfTurnY));
      // The position in the row contributes 0 to 0.8 and the beat 0.2 * e, so k stays within 0 to
      // 1 for a beat between 0 and 1.
      const float k = (u + 0.5f) * 0.8f + 0.2f * e;
      const glm::vec3 mix = k * p2 + (1.0f - k) * p1;
      // A fast flicker whose depth follows the treble, above a steady 0.6. The 13 radians per beam
      // put neighbours out of step.
      const float brightness = (0.5f * std::sin(13.0f * fi + 40.0f * t) + 0.5f) * f.treble + 0.6f;
      ShapeInstance in;
      // Scaling the rotation's columns stretches the unit beam in its own axes: width across, 14
      // along its length. The translation is the beam's starting point, since the shape begins at
      // z = 0.
      in.transform = Affine(r[0] * width, r[1] * width, r[2] * 14.0f, glm::vec3(x0, 3.5f, -2.0f));
      in.colour = 1.5f * brightness * mix;
      s.beams.instances.push_back(in);
    }
  }
  s.beams.write(world.meshes);

  const float h = number(f.look, kLasers, "brume");
  const glm::vec3 haze_colour = (b + 1.0f) * h * 0.025f * p1;
  s.billboards.clear();
  // The sway is added to a copy, so the stored points never drift; p.y in the phase makes layers
  // at different heights move at different moments.
  for (const glm::vec3& p : s.haze)
    s.billboards.push_back({glm::vec3(p.x + 0.3f * std::sin(p.y + 0.1f * t), p.y, p.z), haze_colour, 1.0f});
  write_billboards(s.haze_mesh, world.meshes, s.billboards);
}

// Mode and filling are fixed here for the life of the animation, while frequency, speed and
// turning are read again each frame.
AnimBox build_strobo(BuildCtx& ctx) {
  auto s = std::make_unique<StroboAnim>();
  s->mode = std::min<std::uint64_t>(choice(ctx.look, kStrobo, "forme"), 3);
  s->filled = choice(ctx.look, kStrobo, "remplissage") == 1;
  // Radius 1 in the XY plane, the first rim vertex on +X: the square stands
  // on a corner, the triangle points to +X. Two rings about the tube flatten
  // the torus into a band from 0.96 to 1.04.
  std::vector<Shape> shapes;
  // The order matters: a flash stores its shape as an index into this list, 0 for the disc or
  // ring, 1 for the square, 2 for the triangle. Mode 3 cycles through them.
  for (const std::uint32_t sides : {64u, 4u, 3u})
    shapes.push_back(s->filled ? disc(1.0f, sides) : torus(1.0f, 0.04f, 2, sides));
  MatSpec spec;
  spec.mode = 1;
  spec.flags = kFlagGlow;
  spec.blend = 3;
  spec.fog = true;
  const gfx::Handle<WebMat> m = add_material(ctx, spec);
  s->batch = ShapeBatch::spawn(ctx, std::move(shapes), false, m);
  return AnimBox(s.release());
}

void StroboAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_strobo(*this, frame, world); }

// Runs in three steps: a counted beat may add a flash, the live flashes grow and leave, and the
// batch is rebuilt from those that remain.
void animate_strobo(StroboAnim& s, const FrameCtx& f, AnimWorld& world) {
  if (rising(s.last_beat, f.beat, 0.5f)) {
    ++s.beat_count;
    const std::uint64_t every = std::min<std::uint64_t>(choice(f.look, kStrobo, "frequence"), 2);
    // Choices 0, 1 and 2 flash on every beat, every second and every fourth. The count is raised
    // before the test, so with a divisor of 4 the first flash comes on the fourth beat.
    const std::uint64_t divisor = every == 0 ? 1 : every == 1 ? 2 : 4;
    if (s.beat_count % divisor == 0) {
      // Flashes only leave by growing, and they do not grow while paused:
      // the oldest make room.
      if (s.flashes.size() >= StroboAnim::kMaxFlashes) s.flashes.erase(s.flashes.begin());
      const std::size_t len = s.flashes.size();
      // Shape and colour side follow from the number of flashes alive, not from a running counter.
      // With 4 alive, mode 3 gives 4 % 3 = 1, the square, and the even count picks the first
      // palette colour.
      s.flashes.push_back({s.mode == 3 ? len % 3 : s.mode, 0.05f, len % 2 == 0});
    }
  }
  if (!s.flashes.empty()) {
    const float g =
        1.0f + (1.5f + 3.0f * f.mid * f.reactivity) * number(f.look, kStrobo, "vitesse") * f.dt;
    for (Flash& fl : s.flashes) {
      // Growth is proportional to size plus a constant 0.2 per second, so a flash still grows at
      // zero speed. With g = 1.03 and dt = 0.02, size 0.05 becomes 0.0515 + 0.004 = 0.0555.
      const float next = fl.size * g + 0.2f * f.dt;
      if (!std::isnan(next)) fl.size = next;  // an infinite size leaves at once
    }
    std::erase_if(s.flashes, [](const Flash& fl) { return fl.size >= 12.0f; });
  }

  const glm::vec3 p1(f.palette[1]), p2(f.palette[2]);
  const float turn = number(f.look, kStrobo, "tourne");
  const float depth = 2.0f * f.bass + 1.0f;
  s.batch.instances.clear();
  for (std::size_t i = 0; i < s.flashes.size(); ++i) {
    const Flash& fl = s.flashes[i];
    // Reaches 0 at size 12, the size at which flashes are erased, so they fade out instead of
    // vanishing abruptly.
    const float fade = 1.0f - fl.size / 12.0f;
    glm::vec3 colour = (fl.side ? p1 : p2) * fade;
    if (s.filled) colour *= 0.35f;
    // Neighbouring flashes are twisted 0.2 * turn radians apart, and the whole stack rotates with
    // time.
    const float th = 0.2f * static_cast<float>(i) * turn + 0.5f * turn * f.time;
    const float c = std::cos(th), sn = std::sin(th);
    ShapeInstance in;
    // Older flashes lie slightly in front of newer ones.
    in.transform = Affine(glm::vec3(c, sn, 0.0f) * fl.size, glm::vec3(-sn, c, 0.0f) * fl.size,
                          glm::vec3(0.0f, 0.0f, 1.0f) * depth, glm::vec3(0.0f, 0.0f, -0.001f * static_cast<float>(i)));
    in.shape = fl.shape;
    in.colour = colour;
    s.batch.instances.push_back(in);
  }
  s.batch.write(world.meshes);
}

}  // namespace web::lot2
