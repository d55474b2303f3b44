// "fumee": smoke rising from a point, a line or a circle, swirling along
// the flow field, growing and fading over its life, reborn at the source;
// and "flux": thousands of particles carried by the flow, kept in a ball,
// a disc or a ring, with optional fading trails.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "web/geometry.h"
#include "core/finite.h"
#include "web/lot2/noise.h"
#include "web/lot2/particles.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

// Exact match on the id; any other id gives none without touching ctx, so no random number is
// drawn and nothing is spawned for it.
std::optional<AnimBox> build_particle_kind(std::string_view id, BuildCtx& ctx) {
  if (id == "fumee") return build_fumee(ctx);
  if (id == "flux") return build_flux(ctx);
  if (id == "vortex") return build_vortex(ctx);
  if (id == "lucioles") return build_lucioles(ctx);
  if (id == "feu") return build_feu(ctx);
  if (id == "fibonacci") return build_fibonacci(ctx);
  if (id == "pluie-code") return build_pluie_code(ctx);
  return std::nullopt;
}

// ---- fumee ----

glm::vec3 smoke_source(std::uint64_t source, std::size_t i) {
  // The place depends on the index alone, so a particle is reborn at the same spot each time, and
  // consecutive indices land far apart without a random draw.
  const float fi = static_cast<float>(i);
  if (source == 1) {
    const float v = 0.618f * fi;
    return {6.0f * ((v - std::trunc(v)) - 0.5f), -0.2f, 0.0f};
  }
  // Steps of 2.399 radians (the golden angle) go round a circle of radius 1.6 for source 2; any
  // other value uses a tight ring of 0.3 in place of a single point.
  const float r = source == 2 ? 1.6f : 0.3f;
  return {r * std::cos(2.399f * fi), -0.2f, r * std::sin(2.399f * fi)};
}

AnimBox build_fumee(BuildCtx& ctx) {
  auto s = std::make_unique<FumeeState>();
  const std::size_t n = count(ctx.look, "fumee", "n", 10);  // 10 to 2,500
  s->particles.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    SmokeParticle p;
    const float u1 = ctx.rng.next_f32(), u2 = ctx.rng.next_f32(), u3 = ctx.rng.next_f32();
    const float u4 = ctx.rng.next_f32(), u5 = ctx.rng.next_f32();
    // Particles start spread through a column with ages already running, so the first frame shows
    // standing smoke, not a burst. An age may exceed its life here (5.4 against 5.0); the first
    // animated frame then sends that particle to the source.
    p.position = {1.5f * (u1 - 0.5f), 4.0f * u2, 1.5f * (u3 - 0.5f)};
    p.age = 6.0f * u4;
    p.life = 5.0f + 3.0f * u5;
    s->particles.push_back(p);
  }
  s->dots = spawn_mesh(ctx, 0.5f, true);
  return AnimBox(s.release());
}

void FumeeState::animate(const FrameCtx& frame, AnimWorld& world) { animate_fumee(*this, frame, world); }

// Two passes over the particles surround one flow sampling: ages and rebirths must be settled
// first, because the flow is read at the positions they leave, and the second pass moves from
// those same positions.
KELVARO_WIDE_LANES void animate_fumee(FumeeState& s, const FrameCtx& f, AnimWorld& world) {
  constexpr std::string_view kKind = "fumee";
  const float turbulence = number(f.look, kKind, "turbulence");
  const float rise = number(f.look, kKind, "vitesse") * (1.2f * f.beat + 0.5f) * f.speed;
  const std::uint64_t source = choice(f.look, kKind, "source");
  const float density = number(f.look, kKind, "densite");
  const float dissipation = number(f.look, kKind, "dissipation");
  const float stir = turbulence * (1.5f * f.bass * f.reactivity + 0.5f);
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  const float glow = 0.12f * density * (f.mid + 0.6f);
  // The frame's numbers in locals: the loops' stores could otherwise be
  // read as changing them.
  const float dt = f.dt, swirl = 0.6f * stir * dt, climb = rise * dt, ageing = dissipation * dt;
  const std::size_t n = s.particles.size();
  // Later writes go by index, so the sizes must be set first. The particle count is fixed at
  // build, so after the first frame these calls change nothing.
  s.billboards.resize(n);
  s.flow_at.resize(n);
  // Blocks of lanes, as in flux: the ages first (a particle past its life
  // is reborn at the source), then the flow at every point, then the steps
  // and the billboards.
  const float most = std::numeric_limits<float>::max();
  for (std::size_t first = 0; first < n; first += kLanes) {
    const std::size_t count = std::min(kLanes, n - first);
    SmokeParticle* block = s.particles.data() + first;
    // The last block may hold fewer than kLanes particles. The arithmetic still runs over all
    // lanes, so the spare ones are zeroed to give it defined values, and only `count` of them are
    // copied back.
    float age[kLanes] = {}, life[kLanes] = {}, aged[kLanes];
    for (std::size_t l = 0; l < count; ++l) {
      age[l] = block[l].age;
      life[l] = block[l].life;
    }
    for (std::size_t l = 0; l < kLanes; ++l) aged[l] = age[l] + ageing;
    std::int32_t reborn[kLanes], any = 0;
    for (std::size_t l = 0; l < kLanes; ++l) {
      // The comparison is false for infinity and for NaN alike, so either one keeps the previous
      // age.
      age[l] = std::fabs(aged[l]) <= most ? aged[l] : age[l];  // kept finite
      reborn[l] = age[l] > life[l] ? 1 : 0;
      any |= reborn[l];
    }
    for (std::size_t l = 0; l < count; ++l) block[l].age = age[l];
    // Most blocks can skip the rebirth loop. A spare lane, with age and life 0, can also raise the
    // flag; that costs only a scan, as the loop stops at `count`.
    if (any != 0) {
      for (std::size_t l = 0; l < count; ++l) {
        if (reborn[l] == 0) continue;
        // Age 0 also means opacity 0 further down, so the jump back to the source is not seen.
        block[l].age = 0.0f;
        block[l].position = smoke_source(source, first + l);
      }
    }
    for (std::size_t l = 0; l < count; ++l) s.flow_at[first + l] = block[l].position;
  }
  s.flow.sample(s.flow_at, 0.8f, 0.15f * f.time, s.flow_out);
  for (std::size_t first = 0; first < n; first += kLanes) {
    const std::size_t count = std::min(kLanes, n - first);
    SmokeParticle* block = s.particles.data() + first;
    float px[kLanes] = {}, py[kLanes] = {}, pz[kLanes] = {}, cx[kLanes] = {}, cy[kLanes] = {}, cz[kLanes] = {};
    float age[kLanes] = {}, life[kLanes], x[kLanes], y[kLanes], z[kLanes];
    // Spare lanes get a life of 1 so that the division of age by life below is never 0 / 0 there.
    std::fill(std::begin(life), std::end(life), 1.0f);
    split_points(s.flow_at.data() + first, count, px, py, pz);
    split_points(s.flow_out.data() + first, count, cx, cy, cz);
    for (std::size_t l = 0; l < count; ++l) {
      age[l] = block[l].age;
      life[l] = block[l].life;
    }
    for (std::size_t l = 0; l < kLanes; ++l) {
      x[l] = px[l] + swirl * cx[l];
      // The climb is added to the vertical swirl only, so smoke rises even where the flow is
      // still.
      y[l] = py[l] + (swirl * cy[l] + climb);
      z[l] = pz[l] + swirl * cz[l];
    }
    BillboardLanes b;
    float F[kLanes], O[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {  // a step to a point not finite is not taken
      // One bad coordinate rejects the whole step, so a point never mixes old and new parts. The
      // single & evaluates all three tests without branching, which keeps the loop fit for vector
      // code.
      const bool ok = (std::fabs(x[l]) <= most) & (std::fabs(y[l]) <= most) & (std::fabs(z[l]) <= most);
      b.x[l] = ok ? x[l] : px[l];
      b.y[l] = ok ? y[l] : py[l];
      b.z[l] = ok ? z[l] : pz[l];
    }
    for (std::size_t l = 0; l < kLanes; ++l) {
      F[l] = age[l] / life[l];  // in [0, 1]: the ages are kept finite
      // Opacity climbs to full over the first sixth of the life.
      O[l] = 6.0f * F[l];
    }
    for (std::size_t l = 0; l < kLanes; ++l) O[l] = O[l] < 1.0f ? O[l] : 1.0f;  // fmin, NaN as 1
    for (std::size_t l = 0; l < kLanes; ++l) {
      // The fade-out multiplies the fade-in: at F = 1/12 the result is 0.5 * 0.917 = 0.46, at F =
      // 0.5 it is 0.5, and at both ends it is 0. The same w and F mix the two palette colours from
      // birth to death.
      const float w = 1.0f - F[l], o = O[l] * w;
      b.red[l] = (ca.x * w + cb.x * F[l]) * o * glow;
      b.green[l] = (ca.y * w + cb.y * F[l]) * o * glow;
      b.blue[l] = (ca.z * w + cb.z * F[l]) * o * glow;
      b.size[l] = 2.0f * F[l] + 0.4f;
    }
    for (std::size_t l = 0; l < count; ++l) block[l].position = glm::vec3(b.x[l], b.y[l], b.z[l]);
    join_billboards(b, count, s.billboards.data() + first);
  }
  write_billboards(s.dots, world.meshes, s.billboards);
}

// ---- flux ----

AnimBox build_flux(BuildCtx& ctx) {
  auto s = std::make_unique<FluxAnim>();
  const std::size_t n = count(ctx.look, "flux", "n", 10);  // 10 to 6,000
  s->positions.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float r1 = ctx.rng.next_f32(), r2 = ctx.rng.next_f32(), r3 = ctx.rng.next_f32();
    // A height u picked evenly in -1 to 1 with an even angle gives directions spread evenly over
    // the sphere. The fmax keeps rounding from handing sqrt a negative number.
    const float u = 2.0f * (r1 - 0.5f), a = kTurn * r2, sn = std::sqrt(std::fmax(1.0f - u * u, 0.0f));
    // The distance is drawn evenly up to 3, so the cloud is denser at its centre and starts inside
    // the 3.5 limit applied in animate_flux.
    const float rho = 3.0f * r3;
    s->positions.emplace_back(rho * sn * std::cos(a), rho * u, rho * sn * std::sin(a));
  }
  // The bands are drawn after all positions; merging the loops would change both for a given seed.
  // The cap at 59 covers a draw that reaches 1.
  s->bands.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    s->bands.push_back(std::min<std::uint64_t>(static_cast<std::uint64_t>(ctx.rng.next_f32() * 60.0f), 59));
  s->points = spawn_mesh(ctx, 0.04f, true);
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void FluxAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_flux(*this, frame, world); }

// The flow is sampled once at the old positions; each block then moves, shapes, wraps and checks
// its particles before colouring them. The trails come last, as they read finished billboards and
// the same velocities.
KELVARO_WIDE_LANES void animate_flux(FluxAnim& s, const FrameCtx& f, AnimWorld& world) {
  constexpr std::string_view kKind = "flux";
  const float dt = f.dt;
  if (rising(s.last_beat, f.beat, 0.6f)) s.boost = 1.0f;
  // Exponential decay depends on elapsed time, not on the number of frames: the boost halves about
  // every 0.35 seconds.
  s.boost *= std::exp(-2.0f * dt);

  const float k = number(f.look, kKind, "vitesse") * (2.0f * s.boost + 0.6f) * f.speed;
  const float tau = 0.5f * f.bass + 0.2f * f.time;
  // The time step counted in sixtieths of a second, so the pulls are as strong at any frame rate:
  // 0.9 per frame at 60 per second becomes 0.81 at 30. The cap at 0.1 seconds limits the pull
  // after a long pause.
  const float m = std::fmin(dt, 0.1f) * 60.0f;
  const float f_plane = std::pow(0.9f, m), f_ring = std::pow(0.98f, m), f_height = std::pow(0.97f, m);
  const float scale = divisor(f.look, kKind, "echelle");
  const float size = number(f.look, kKind, "taille");
  const bool trails = number(f.look, kKind, "trainees") >= 0.5f;
  const std::uint64_t shape = choice(f.look, kKind, "nuage");
  const glm::vec3 p1(f.palette[1]), p2(f.palette[2]);
  const float lift = 0.4f + 0.5f * f.treble;

  const std::size_t n = std::min(s.positions.size(), s.bands.size());
  s.billboards.resize(n);
  // Rounded up so that particle 0 and every third after it fit: n = 10 gives 4 trails, for
  // particles 0, 3, 6 and 9.
  s.segments.resize(trails ? (n + 2) / 3 : 0);  // every third particle
  s.flow.sample(std::span(s.positions).first(n), 1.0f / scale, tau, s.velocities);
  // The particles in blocks of lanes: their arithmetic in straight loops
  // that become vector code. A select of values ends its loop (followed by
  // arithmetic, the compiler would branch on it).
  const float most = std::numeric_limits<float>::max(), ring = 1.0f - f_ring;
  for (std::size_t first = 0; first < n; first += kLanes) {
    const std::size_t count = std::min(kLanes, n - first);
    float ox[kLanes] = {}, oy[kLanes] = {}, oz[kLanes] = {}, vx[kLanes] = {}, vy[kLanes] = {}, vz[kLanes] = {};
    float level[kLanes] = {};
    split_points(s.positions.data() + first, count, ox, oy, oz);
    split_points(s.velocities.data() + first, count, vx, vy, vz);
    for (std::size_t l = 0; l < count; ++l) level[l] = f.spectrum[std::min<std::uint64_t>(s.bands[first + l], 63)];
    float x[kLanes], y[kLanes], z[kLanes], t[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {
      x[l] = ox[l] + k * vx[l] * dt;
      y[l] = oy[l] + k * vy[l] * dt;
      z[l] = oz[l] + k * vz[l] * dt;
    }
    if (shape == 1) {
      // Shrinking z a little each frame flattens the cloud into a disc facing along z, while the
      // flow keeps stirring it.
      for (std::size_t l = 0; l < kLanes; ++l) z[l] *= f_plane;
    } else if (shape == 2) {
      // Pulled toward the ring of radius 2 about the y axis.
      for (std::size_t l = 0; l < kLanes; ++l) t[l] = x[l] * x[l] + z[l] * z[l];
      sqrt_lanes(t, t);
      // A particle on the y axis has distance 0; this floor keeps the division below finite.
      for (std::size_t l = 0; l < kLanes; ++l) t[l] = t[l] > 0.001f ? t[l] : 0.001f;  // fmax
      for (std::size_t l = 0; l < kLanes; ++l) {
        // Moves a small share of the way to the ring: at x = 3, z = 0 the gap is -1, and with a
        // share of 0.02 the particle goes to 2.98.
        x[l] += (2.0f * x[l] / t[l] - x[l]) * ring;
        z[l] += (2.0f * z[l] / t[l] - z[l]) * ring;
        y[l] *= f_height;
      }
    }
    float wx[kLanes], wy[kLanes], wz[kLanes], qx[kLanes], qy[kLanes], qz[kLanes];
    for (std::size_t l = 0; l < kLanes; ++l) {
      t[l] = x[l] * x[l] + y[l] * y[l] + z[l] * z[l];
      wx[l] = -0.3f * x[l];
      wy[l] = -0.3f * y[l];
      wz[l] = -0.3f * z[l];
    }
    for (std::size_t l = 0; l < kLanes; ++l) {  // beyond 3.5: re-entered on the other side
      // Squares are compared, so no root is needed. Scaling by -0.3 puts a particle at distance
      // 3.6 on the opposite side at 1.08, well inside. A NaN fails this test and is caught by the
      // next check.
      const bool beyond = t[l] > 3.5f * 3.5f;
      qx[l] = beyond ? wx[l] : x[l];
      qy[l] = beyond ? wy[l] : y[l];
      qz[l] = beyond ? wz[l] : z[l];
    }
    BillboardLanes b;
    for (std::size_t l = 0; l < kLanes; ++l) {  // a step to a point not finite is not taken
      const bool ok = (std::fabs(qx[l]) <= most) & (std::fabs(qy[l]) <= most) & (std::fabs(qz[l]) <= most);
      b.x[l] = ok ? qx[l] : ox[l];
      b.y[l] = ok ? qy[l] : oy[l];
      b.z[l] = ok ? qz[l] : oz[l];
    }
    // Measured again, because wrapping or a refused step may have changed the point.
    for (std::size_t l = 0; l < kLanes; ++l) t[l] = b.x[l] * b.x[l] + b.y[l] * b.y[l] + b.z[l] * b.z[l];
    sqrt_lanes(t, t);
    float c[kLanes];
    // The mix leans to the second palette colour with distance and loudness: distance 1.75 and
    // level 0.4 give 0.5 + 0.2 = 0.7.
    for (std::size_t l = 0; l < kLanes; ++l) c[l] = 0.5f * level[l] + t[l] * (1.0f / 3.5f);
    for (std::size_t l = 0; l < kLanes; ++l) c[l] = c[l] < 1.0f ? c[l] : 1.0f;  // fmin, NaN as 1
    for (std::size_t l = 0; l < kLanes; ++l) {
      const float glow = level[l] + lift, w = 1.0f - c[l];
      b.red[l] = (c[l] * p2.x + w * p1.x) * glow;
      b.green[l] = (c[l] * p2.y + w * p1.y) * glow;
      b.blue[l] = (c[l] * p2.z + w * p1.z) * glow;
      b.size[l] = size * (level[l] + 0.8f);
    }
    join_points(b.x, b.y, b.z, count, s.positions.data() + first);
    join_billboards(b, count, s.billboards.data() + first);
  }
  for (std::size_t j = 0; j < s.segments.size(); ++j) {
    const Billboard& b = s.billboards[3 * j];
    // The tail is drawn backward along the velocity, not from the previous position, so a particle
    // that has just wrapped does not draw a line across the cloud. It fades to black at the far
    // end.
    s.segments[j] = Segment{b.position, b.position - 0.15f * (k * s.velocities[3 * j]), b.colour, glm::vec3(0.0f)};
  }
  write_billboards(s.points, world.meshes, s.billboards);
  write_segments(s.lines, world.meshes, s.segments);
}

}  // namespace web::lot2
