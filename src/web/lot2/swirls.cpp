// "vortex": dots spiralling down a funnel, faster with the bass, gathered
// into arms; "lucioles": fireflies drifting in the flow, each blinking on
// its own cycle, pulled into step by strong beats; "feu": flames rising
// from a hearth at a rate that follows the bass, and sparks on the treble.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "web/geometry.h"
#include "web/lot2/noise.h"
#include "web/lot2/particles.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

// ---- vortex ----

AnimBox build_vortex(BuildCtx& ctx) {
  auto s = std::make_unique<VortexAnim>();
  const std::size_t n = count(ctx.look, "vortex", "n", 10);  // 10 to 6,000
  s->particles.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float r1 = ctx.rng.next_f32(), r2 = ctx.rng.next_f32(), r3 = ctx.rng.next_f32(), r4 = ctx.rng.next_f32();
    s->particles.push_back({0.3f + 4.0f * r1, kTurn * r2, (r3 - 0.5f) * 0.4f,
                            std::min<std::size_t>(static_cast<std::size_t>(60.0f * r4), 59)});
  }
  s->mesh = spawn_mesh(ctx, 0.04f, true);
  return AnimBox(s.release());
}

void VortexAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_vortex(*this, frame, world); }

KELVARO_WIDE_LANES void animate_vortex(VortexAnim& s, const FrameCtx& f, AnimWorld& world) {
  constexpr std::string_view kKind = "vortex";
  const float k = number(f.look, kKind, "vitesse") * (1.5f * f.bass * f.reactivity + 0.4f) * f.speed * f.dt;
  const float sign = number(f.look, kKind, "inverse") >= 0.5f ? -1.0f : 1.0f;
  const float arms = static_cast<float>(count(f.look, kKind, "bras"));  // 0 to 6
  const float depth = number(f.look, kKind, "profondeur");
  const float size = number(f.look, kKind, "taille");
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  // The frame's numbers in locals, and the particles in blocks of lanes:
  // their arithmetic runs in straight loops that become vector code, with
  // round, sin and cos made of plain operations. A select of values is
  // the last step of its loop (followed by arithmetic, the compiler
  // branches on it).
  const float turn = 2.0f * f.dt, sink = 1.2f * depth, most = std::numeric_limits<float>::max();
  const bool armed = arms > 0.0f;
  const std::size_t n = s.particles.size();
  s.billboards.resize(n);
  for (std::size_t first = 0; first < n; first += kLanes) {
    const std::size_t count = std::min(kLanes, n - first);
    VortexParticle* block = s.particles.data() + first;
    float radius[kLanes] = {}, angle[kLanes] = {}, height[kLanes] = {}, level[kLanes] = {};
    for (std::size_t l = 0; l < count; ++l) {
      radius[l] = block[l].radius;
      angle[l] = block[l].angle;
      height[l] = block[l].height;
      level[l] = f.spectrum[std::min<std::size_t>(block[l].band, 63)];
    }
    float at_least_02[kLanes], at_least_03[kLanes], moved[kLanes], next[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {  // fmax, NaN included
      at_least_02[l] = radius[l] > 0.2f ? radius[l] : 0.2f;
      at_least_03[l] = radius[l] > 0.3f ? radius[l] : 0.3f;
    }
    for (std::size_t l = 0; l < kLanes; ++l) {
      moved[l] = angle[l] + turn / at_least_02[l] * sign;
      const float r = radius[l] - k * (0.5f / at_least_03[l] + 0.3f);
      next[l] = r + (r < 0.15f ? 4.0f : 0.0f);
    }
    for (std::size_t l = 0; l < kLanes; ++l) {
      angle[l] = std::fabs(moved[l]) <= most ? moved[l] : angle[l];
      // A step past every range (a stored speed of 1e38) would leave the
      // radius infinite for good: such a step is not taken.
      radius[l] = (next[l] >= 0.15f) & (next[l] <= most) ? next[l] : radius[l];
    }
    // The arms: each angle half-way to its arm's, the arm rounded halves
    // away from zero as std::round does (a value past 2^23 is whole).
    float shown[kLanes];
    if (armed) {
      float arm[kLanes], small[kLanes], whole[kLanes], up[kLanes], down[kLanes];
      for (std::size_t l = 0; l < kLanes; ++l) {
        arm[l] = arms * angle[l] / kTurn;
        small[l] = std::fabs(arm[l]) < 8388608.0f ? arm[l] : 0.0f;
      }
      for (std::size_t l = 0; l < kLanes; ++l) {
        whole[l] = static_cast<float>(static_cast<std::int32_t>(small[l]));  // toward zero
        const float d = small[l] - whole[l];
        up[l] = d >= 0.5f ? 1.0f : 0.0f;
        down[l] = d <= -0.5f ? 1.0f : 0.0f;
      }
      for (std::size_t l = 0; l < kLanes; ++l) whole[l] = whole[l] + up[l] - down[l];
      for (std::size_t l = 0; l < kLanes; ++l) arm[l] = std::fabs(arm[l]) < 8388608.0f ? whole[l] : arm[l];
      for (std::size_t l = 0; l < kLanes; ++l)
        shown[l] = angle[l] + 0.5f * (0.8f * radius[l] * sign + arm[l] * kTurn / arms - angle[l]);
    } else {
      std::memcpy(shown, angle, sizeof shown);
    }
    float sines[kLanes], cosines[kLanes], K[kLanes];
    sin_cos_lanes(shown, sines, cosines);
    for (std::size_t l = 0; l < kLanes; ++l) {
      const float v = 1.0f - 0.25f * radius[l];
      K[l] = v < 0.0f ? 0.0f : (1.0f < v ? 1.0f : v);  // std::clamp
    }
    BillboardLanes b;
    for (std::size_t l = 0; l < kLanes; ++l) {
      const float r = radius[l], glow = level[l] + 0.9f, w = 1.0f - K[l];
      b.x[l] = cosines[l] * r;
      b.y[l] = height[l] - sink / (r + 0.3f);
      b.z[l] = sines[l] * r;
      b.red[l] = glow * (w * ca.x + K[l] * cb.x);
      b.green[l] = glow * (w * ca.y + K[l] * cb.y);
      b.blue[l] = glow * (w * ca.z + K[l] * cb.z);
      b.size[l] = (level[l] + 0.8f) * size;
    }
    for (std::size_t l = 0; l < count; ++l) {
      block[l].radius = radius[l];
      block[l].angle = angle[l];
    }
    join_billboards(b, count, s.billboards.data() + first);
  }
  write_billboards(s.mesh, world.meshes, s.billboards);
}

// ---- lucioles ----

AnimBox build_lucioles(BuildCtx& ctx) {
  auto s = std::make_unique<LuciolesAnim>();
  const std::size_t n = count(ctx.look, "lucioles", "n", 5);  // 5 to 2,000
  s->positions.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float r1 = ctx.rng.next_f32(), r2 = ctx.rng.next_f32(), r3 = ctx.rng.next_f32();
    s->positions.emplace_back((r1 - 0.5f) * 8.0f, 3.0f * r2, (r3 - 0.5f) * 6.0f);
  }
  s->phases.reserve(n);
  for (std::size_t i = 0; i < n; ++i) s->phases.push_back(ctx.rng.next_f32());
  s->mesh = spawn_mesh(ctx, 0.08f, true);
  return AnimBox(s.release());
}

void LuciolesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_lucioles(*this, frame, world); }

void animate_lucioles(LuciolesAnim& s, const FrameCtx& f, AnimWorld& world) {
  constexpr std::string_view kKind = "lucioles";
  const bool edge = rising(s.last_beat, f.beat, 0.6f);
  const float sync = number(f.look, kKind, "synchro");
  const float flash_time = divisor(f.look, kKind, "duree");
  const float size = number(f.look, kKind, "taille");
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  const std::size_t n = std::min(s.positions.size(), s.phases.size());
  s.billboards.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    float ph = s.phases[i] + 0.6f * f.dt;
    if (edge) ph += (1.0f - ph) * sync;
    if (ph >= 1.0f) ph -= 1.0f;
    // Past every range (a stored synchro of 1e38) the phase would run off
    // for good: it starts its cycle again instead.
    s.phases[i] = std::isfinite(ph) ? ph : 0.0f;
    glm::vec3& p = s.positions[i];
    const glm::vec3 c = curl_noise(p * 0.5f, 0.1f * f.time);
    p.x += 0.3f * f.dt * c.x;
    p.y = std::clamp(p.y + 0.3f * f.dt * c.y, 0.0f, 3.5f);
    p.z += 0.3f * f.dt * c.z;
    const float flash = std::fmax(1.0f - s.phases[i] / flash_time, 0.0f);
    const float mix = static_cast<float>(i % 5) / 5.0f;
    s.billboards[i] = Billboard{p, ((1.0f - mix) * ca + mix * cb) * (0.05f + 1.5f * flash), (0.5f + flash) * size};
  }
  write_billboards(s.mesh, world.meshes, s.billboards);
}

// ---- feu ----

namespace {

// A block of fire particles in lanes; `rest` holds the bits of each one's
// last four bytes (the spark flag), carried as they are.
struct FireLanes {
  float px[kLanes] = {}, py[kLanes] = {}, pz[kLanes] = {}, vx[kLanes] = {}, vy[kLanes] = {}, vz[kLanes] = {};
  float age[kLanes] = {}, rest[kLanes] = {};
};
static_assert(sizeof(FireParticle) == 32 && offsetof(FireParticle, velocity) == 12 &&
              offsetof(FireParticle, age) == 24);

// The first count particles into lanes, and back: a whole block as two
// 4 x 4 transposes of four particles at a time.
void split_fire(const FireParticle* p, std::size_t count, FireLanes& q) {
#if defined(__SSE2__) || defined(_M_X64)
  if (count == kLanes) {
    const float* f = reinterpret_cast<const float*>(p);
    for (std::size_t l = 0; l < kLanes; l += 4, f += 32) {
      __m128 a0 = _mm_loadu_ps(f), a1 = _mm_loadu_ps(f + 8), a2 = _mm_loadu_ps(f + 16), a3 = _mm_loadu_ps(f + 24);
      __m128 b0 = _mm_loadu_ps(f + 4), b1 = _mm_loadu_ps(f + 12), b2 = _mm_loadu_ps(f + 20), b3 = _mm_loadu_ps(f + 28);
      _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
      _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
      _mm_storeu_ps(q.px + l, a0);
      _mm_storeu_ps(q.py + l, a1);
      _mm_storeu_ps(q.pz + l, a2);
      _mm_storeu_ps(q.vx + l, a3);
      _mm_storeu_ps(q.vy + l, b0);
      _mm_storeu_ps(q.vz + l, b1);
      _mm_storeu_ps(q.age + l, b2);
      _mm_storeu_ps(q.rest + l, b3);
    }
    return;
  }
#endif
  for (std::size_t l = 0; l < count; ++l) {
    q.px[l] = p[l].position.x;
    q.py[l] = p[l].position.y;
    q.pz[l] = p[l].position.z;
    q.vx[l] = p[l].velocity.x;
    q.vy[l] = p[l].velocity.y;
    q.vz[l] = p[l].velocity.z;
    q.age[l] = p[l].age;
  }
}

void join_fire(const FireLanes& q, std::size_t count, FireParticle* p) {
#if defined(__SSE2__) || defined(_M_X64)
  if (count == kLanes) {
    float* f = reinterpret_cast<float*>(p);
    for (std::size_t l = 0; l < kLanes; l += 4, f += 32) {
      __m128 a0 = _mm_loadu_ps(q.px + l), a1 = _mm_loadu_ps(q.py + l), a2 = _mm_loadu_ps(q.pz + l);
      __m128 a3 = _mm_loadu_ps(q.vx + l), b0 = _mm_loadu_ps(q.vy + l), b1 = _mm_loadu_ps(q.vz + l);
      __m128 b2 = _mm_loadu_ps(q.age + l), b3 = _mm_loadu_ps(q.rest + l);
      _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
      _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
      _mm_storeu_ps(f, a0);
      _mm_storeu_ps(f + 4, b0);
      _mm_storeu_ps(f + 8, a1);
      _mm_storeu_ps(f + 12, b1);
      _mm_storeu_ps(f + 16, a2);
      _mm_storeu_ps(f + 20, b2);
      _mm_storeu_ps(f + 24, a3);
      _mm_storeu_ps(f + 28, b3);
    }
    return;
  }
#endif
  for (std::size_t l = 0; l < count; ++l) {
    p[l].position = glm::vec3(q.px[l], q.py[l], q.pz[l]);
    p[l].velocity = glm::vec3(q.vx[l], q.vy[l], q.vz[l]);
    p[l].age = q.age[l];
  }
}

}  // namespace

AnimBox build_feu(BuildCtx& ctx) {
  auto s = std::make_unique<FeuAnim>();
  s->capacity = count(ctx.look, "feu", "n", 10);  // 10 to 6,000
  s->particles.reserve(s->capacity);
  s->mesh = spawn_mesh(ctx, 0.12f, true);
  return AnimBox(s.release());
}

void FeuAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_feu(*this, frame, world); }

KELVARO_WIDE_LANES void animate_feu(FeuAnim& s, const FrameCtx& f, AnimWorld& world) {
  constexpr std::string_view kKind = "feu";
  const float dS = f.dt * f.speed;
  const float width = divisor(f.look, kKind, "largeur");
  const float height = number(f.look, kKind, "hauteur");
  const float sparks = number(f.look, kKind, "etincelles");
  const float wind = number(f.look, kKind, "vent");

  // Only the fraction of a finite rate is carried to the next frame: an
  // infinite rate (a stored width of 1e38) must not stick there and keep
  // the fire full for ever.
  const float rate = (600.0f * f.bass * f.reactivity + 200.0f) * std::fmax(width, 1.0f) * dS + s.accumulator;
  std::size_t fresh = 0;
  if (std::isfinite(rate) && rate > 0.0f) {
    const float whole = std::floor(rate);
    fresh = whole >= static_cast<float>(std::numeric_limits<std::size_t>::max())
                ? std::numeric_limits<std::size_t>::max()
                : static_cast<std::size_t>(whole);
    s.accumulator = rate - whole;
  } else {
    fresh = std::isinf(rate) && rate > 0.0f ? std::numeric_limits<std::size_t>::max() : 0;
    s.accumulator = 0.0f;
  }
  // Particles past the capacity are dropped, with no draw for them.
  fresh = std::min(fresh, s.capacity - std::min(s.capacity, s.particles.size()));
  for (std::size_t k = 0; k < fresh; ++k) {
    const float angle = kTurn * world.rng.next_f32();
    const float rho = 0.8f * std::sqrt(world.rng.next_f32());
    FireParticle p;
    p.spark = sparks * 0.08f * f.treble > world.rng.next_f32();
    const float r4 = world.rng.next_f32();
    if (p.spark) {
      const float r5 = world.rng.next_f32(), r6 = world.rng.next_f32();
      p.velocity = {2.0f * (r4 - 0.5f), 3.0f * r5 + 3.0f, 2.0f * (r6 - 0.5f)};
    } else {
      p.velocity = {0.0f, (1.2f * r4 + 1.2f) * height * (f.bass + 1.0f), 0.0f};
    }
    p.position = {std::cos(angle) * rho * width, 0.0f, std::sin(angle) * rho * width};
    s.particles.push_back(p);
  }

  // Blocks of lanes: the noise of a block at once (its corners hashed side
  // by side), the steps in straight loops, fmax as a select.
  const float t = f.time;
  for (std::size_t first = 0; first < s.particles.size(); first += kLanes) {
    const std::size_t count = std::min(kLanes, s.particles.size() - first);
    FireParticle* block = s.particles.data() + first;
    FireLanes q;
    split_fire(block, count, q);
    float x[kLanes], y[kLanes], z[kLanes], n[kLanes], above[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {
      x[l] = 2.0f * q.px[l];
      y[l] = 2.0f * q.py[l] + t;
      z[l] = 2.0f * q.pz[l];
    }
    noise3_lanes(x, y, z, n);
    for (std::size_t l = 0; l < kLanes; ++l) above[l] = q.py[l] > 0.0f ? q.py[l] : 0.0f;
    for (std::size_t l = 0; l < kLanes; ++l) {
      q.vx[l] += (above[l] * wind + 1.5f * n[l] - 1.5f * q.px[l] / width) * dS;
      q.vz[l] += (-1.5f * q.pz[l] / width) * dS;
      q.age[l] += dS;
      q.px[l] += q.vx[l] * dS;
      q.py[l] += q.vy[l] * dS;
      q.pz[l] += q.vz[l] * dS;
    }
    join_fire(q, count, block);
  }
  // A particle whose age is not a number leaves too.
  std::erase_if(s.particles, [](const FireParticle& p) { return !(p.age < (p.spark ? 1.5f : 1.1f)); });

  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  s.billboards.resize(s.particles.size());
  for (std::size_t i = 0; i < s.particles.size(); ++i) {
    const FireParticle& p = s.particles[i];
    if (p.spark) {
      s.billboards[i] = Billboard{p.position, 1.5f * cb, 0.15f};
    } else {
      const float a = p.age / 1.1f, m = a < 1.0f ? a : 1.0f, left = 1.0f - a;  // fmin and fmax
      s.billboards[i] =
          Billboard{p.position, ((1.0f - m) * cb + m * ca) * (left > 0.0f ? left : 0.0f), 1.0f - 0.6f * a};
    }
  }
  write_billboards(s.mesh, world.meshes, s.billboards);
}

}  // namespace web::lot2
