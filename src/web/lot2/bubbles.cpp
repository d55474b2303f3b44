// "bulles" and "mandala": line outlines in the XY plane, rebuilt every
// frame.
#include <cmath>

#include "web/geometry.h"
#include "core/num.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

// Animates two scenes drawn as line segments: bubbles that are blown, rise and burst into sparks,
// and rings of turning petals. Builders store the counts and create the meshes; the animators then
// rebuild their segment lists on each frame and write them out. Bubbles and sparks live on between
// frames and take their random numbers from the world's generator, so the order of the draws
// shapes the result. The petals keep just their beat opening, and their angles come from the time.
constexpr std::string_view kBulles = "bulles";
constexpr std::string_view kMandala = "mandala";
constexpr float kDegree = kPi / 180.0f;

}  // namespace

AnimBox build_bulles(BuildCtx& ctx) {
  auto s = std::make_unique<BullesAnim>();
  s->max_bubbles = count(ctx.look, kBulles, "n", 1);  // at most 300
  s->bubbles.reserve(s->max_bubbles);
  s->outlines = spawn_lines(ctx);
  s->spark_mesh = spawn_mesh(ctx, 0.05f, true);
  s->fill_mesh = spawn_mesh(ctx, 1.0f, true);
  return AnimBox(s.release());
}

void BullesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_bulles(*this, frame, world); }

void animate_bulles(BullesAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float size = number(f.look, kBulles, "taille");
  // 1. Blown by the bass; once the list is full the rest are dropped
  // without drawing.
  const float r1 = world.rng.next_f32(), r2 = world.rng.next_f32();
  // The first part gives steady blowing, the second one more bubble with a chance of half the
  // bass. With bass and reactivity at 1 and a frame of 1/30 s, 40 / 30 = 1.33 plus at most 0.3
  // floors to 1, so one or two are blown.
  const std::uint64_t blown = core::sat_cast<std::uint64_t>(std::floor(0.3f * r1 + 40.0f * f.reactivity * f.bass * f.dt)) +
                              (0.5f * f.bass > r2 ? 1u : 0u);
  for (std::uint64_t n = 0; n < blown && s.bubbles.size() < s.max_bubbles; ++n) {
    const float ra = world.rng.next_f32(), rb = world.rng.next_f32(), rc = world.rng.next_f32(), rd = world.rng.next_f32();
    s.bubbles.push_back({{8.0f * (ra - 0.5f), -3.0f, 2.0f * (rb - 0.5f)}, (0.25f * rc + 0.08f) * size, kTurn * rd});
  }
  // 2. Bursts on a beat, while bubbles remain.
  if (rising(s.last_beat, f.beat, 0.6f)) {
    const std::uint64_t bursts = count(f.look, kBulles, "eclatement");  // at most 10
    for (std::uint64_t n = 0; n < bursts && !s.bubbles.empty(); ++n) {
      const std::size_t len = s.bubbles.size();
      // The product can round up to len itself, and the remainder then brings the index back into
      // range; the loop condition keeps len above zero.
      const std::size_t i =
          static_cast<std::size_t>(std::floor(static_cast<float>(len) * world.rng.next_f32())) % len;
      const glm::vec3 at = s.bubbles[i].position;
      // Filling the gap with the last bubble avoids shifting the rest. The position is copied
      // first because this overwrites it.
      s.bubbles[i] = s.bubbles.back();
      s.bubbles.pop_back();
      for (int j = 0; j < 10; ++j) {
        // Ten sparks 36 degrees apart make a full circle.
        const float a = 36.0f * kDegree * static_cast<float>(j);
        s.sparks.push_back({at, 1.5f * glm::vec3(std::cos(a), std::sin(a), 0.0f), 0.5f});
      }
    }
  }
  // 3. Rising, small ones faster; gone past y 3.5.
  const float rise = number(f.look, kBulles, "vitesse") * 0.6f * f.speed * f.dt;
  for (Bubble& b : s.bubbles) {
    const float x = b.position.x + 0.2f * std::sin(b.phase + 1.3f * f.time) * f.dt;
    // A radius of 0.05 or less rises at 1.5 times the base rate, one of 0.25 at 1.1 times; the
    // lower bound on the radius caps the gain.
    const float y = b.position.y + (1.0f + 0.025f / std::fmax(b.radius, 0.05f)) * rise;
    // A step that is not finite leaves the old coordinate in place, so a bad frame cannot lose the
    // bubble.
    if (std::isfinite(x)) b.position.x = x;
    if (std::isfinite(y)) b.position.y = y;
  }
  std::erase_if(s.bubbles, [](const Bubble& b) { return b.position.y >= 3.5f; });

  // 4. Outlines and fills.
  const float iris = number(f.look, kBulles, "irisation");
  const bool filled = number(f.look, kBulles, "remplies") >= 0.5f;
  const glm::vec3 p1(f.palette[1]), p2(f.palette[2]);
  s.segments.clear();
  s.fills.clear();
  for (const Bubble& b : s.bubbles) {
    // With `iris` at 0 the colour rests on the bubble's own phase; higher values make it drift
    // with time and shift with the treble.
    const float k = std::clamp(0.5f * std::sin(b.phase + iris * f.time + 3.0f * f.treble * iris) + 0.5f, 0.0f, 1.0f);
    const glm::vec3 c = ((1.0f - k) * p1 + k * p2) * (f.treble + 0.6f);
    const float rho = b.radius;
    const glm::vec3& p = b.position;
    if (filled)
      s.fills.push_back({{p.x + 0.35f * rho * std::cos(3.1f * b.phase), p.y + 0.35f * rho * std::sin(5.7f * b.phase), p.z},
                         0.25f * c, 1.1f * rho});
    glm::vec3 first(0.0f), last(0.0f);
    for (int j = 0; j < 20; ++j) {
      const float a = 18.0f * kDegree * static_cast<float>(j);
      const glm::vec3 q(p.x + rho * std::cos(a), p.y + rho * std::sin(a), p.z);
      if (j == 0)
        first = q;
      else
        s.segments.push_back({last, q, c, c});
      last = q;
    }
    // The loop joins 20 points with 19 segments, and this one closes the outline.
    s.segments.push_back({last, first, c, c});
  }
  write_segments(s.outlines, world.meshes, s.segments);
  write_billboards(s.fill_mesh, world.meshes, s.fills);

  // 5. Sparks age with the frame time.
  for (Spark& sp : s.sparks) {
    sp.position += sp.velocity * f.dt;
    sp.life -= f.dt;
  }
  // Written as a negation so that a NaN life is removed too.
  std::erase_if(s.sparks, [](const Spark& sp) { return !(sp.life > 0.0f); });
  s.spark_dots.clear();
  for (const Spark& sp : s.sparks) s.spark_dots.push_back({sp.position, 2.0f * sp.life * p2, 1.0f});
  write_billboards(s.spark_mesh, world.meshes, s.spark_dots);
}

AnimBox build_mandala(BuildCtx& ctx) {
  auto s = std::make_unique<MandalaAnim>();
  s->branches = count(ctx.look, kMandala, "branches", 3);  // at most 16
  s->rings = count(ctx.look, kMandala, "n", 1);            // at most 8
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void MandalaAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_mandala(*this, frame, world); }

void animate_mandala(MandalaAnim& s, const FrameCtx& f, AnimWorld& world) {
  if (rising(s.last_beat, f.beat, 0.6f)) s.open = 1.0f;
  const float open = s.open * std::exp(-3.0f * f.dt);
  // The opening feeds back into itself, so a value that is not finite is never stored.
  if (std::isfinite(open)) s.open = open;

  const std::uint64_t shape = choice(f.look, kMandala, "petale");
  const float o = number(f.look, kMandala, "ouverture");
  const bool counter = number(f.look, kMandala, "contre") >= 0.5f;
  const glm::vec3 p1(f.palette[1]), p2(f.palette[2]);
  const float omega = 0.2f * f.time;
  // Half-width of a petal along its length, r from 0 at the base to 1 at the tip. All three shapes
  // fall to about zero at both ends, so the two sides meet there; shape 2 also pinches at the
  // middle.
  const auto profile = [shape](float r) {
    if (shape == 1) return 0.45f * 4.0f * r * (1.0f - r);
    if (shape == 2) return 0.5f * std::fabs(std::sin(kTurn * r));
    return 0.45f * std::sin(kPi * r);
  };

  s.segments.clear();
  // A branch takes 2 sides of 16 segments and a ring's rim 96: 8 rings of 16 branches need 8 *
  // (512 + 96) = 4864.
  s.segments.reserve(s.rings * (32 * s.branches + 96));
  const float nb = static_cast<float>(s.branches);
  for (std::size_t g = 0; g < s.rings; ++g) {
    const float t = static_cast<float>(g + 1) / static_cast<float>(s.rings);
    // Inner rings read the low bands and outer ones higher, up to position 50.4 for the last ring.
    const float d = spectrum_at(f.spectrum, std::fmin(0.8f * t, 1.0f) * 63.0f);
    const float bright = 0.5f * s.open * o + 1.5f * d + 0.5f;
    const glm::vec3 c = bright * (t * p2 + (1.0f - t) * p1);
    const float inner = 2.4f * t + 0.4f;
    const float petal = (0.5f * t + 0.6f) * (0.6f * d * f.reactivity + 0.25f + 0.4f * s.open * o);
    const float base = (counter && g % 2 == 1 ? -omega : omega) + 0.3f * f.bass;
    const float half = kPi / nb;
    for (std::size_t j = 0; j < s.branches; ++j) {
      const float q = kTurn * static_cast<float>(j) / nb + base;
      for (const float side : {-1.0f, 1.0f}) {
        glm::vec3 last(0.0f);
        for (int i = 0; i <= 16; ++i) {
          const float r = static_cast<float>(i) / 16.0f;
          // `half` is half a branch's share of the circle and the profile stays within 0.5, so
          // neighbouring petals of a ring do not overlap.
          const float a = q + side * profile(r) * half;
          const float rad = inner + r * petal;
          const glm::vec3 p(rad * std::cos(a), rad * std::sin(a), 0.0f);
          if (i > 0) s.segments.push_back({last, p, c, c});
          last = p;
        }
      }
    }
    const glm::vec3 rim = 0.5f * c;
    for (int k = 0; k < 96; ++k) {
      // The remainder sends the last segment back to angle 0 exactly, which closes the rim.
      const float a0 = kTurn * static_cast<float>(k) / 96.0f, a1 = kTurn * static_cast<float>((k + 1) % 96) / 96.0f;
      s.segments.push_back({{inner * std::cos(a0), inner * std::sin(a0), 0.0f}, {inner * std::cos(a1), inner * std::sin(a1), 0.0f},
                            rim, rim});
    }
  }
  write_segments(s.lines, world.meshes, s.segments);
}

}  // namespace web::lot2
