// "cordes": a row (or fan) of strings; each string takes its loudness from
// one part of the spectrum and vibrates as a standing wave, and a beat sends
// a kick from the middle strings outwards.
#include <cmath>

#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kCordesKind = "cordes";
constexpr std::size_t kCordesPoints = 49;  // per line, so 48 segments
constexpr std::size_t kCordesRing = 64;    // segments of the rays' ring

}  // namespace

// The string count and orientation are read once here; amplitude, tension and thickness are read
// every frame and can change while the animation runs.
AnimBox build_cordes(BuildCtx& ctx) {
  auto s = std::make_unique<CordesState>();
  // At most 64: the catalogue's max and the size of `levels`.
  s->count = static_cast<std::uint32_t>(count(ctx.look, kCordesKind, "n", 2));
  s->orientation = choice(ctx.look, kCordesKind, "orientation");
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void CordesState::animate(const FrameCtx& frame, AnimWorld& world) { animate_cordes(*this, frame, world); }

// Keeps a smoothed level per string and one shared kick, then rebuilds every segment from them and
// the current time.
void animate_cordes(CordesState& s, const FrameCtx& f, AnimWorld& world) {
  if (rising(s.last_beat, f.beat, 0.6f)) s.kick = 1.0f;
  // The kick fades by exp(-2.5 t), to about 8% after one second. A result that is not finite
  // leaves the old value, so the state cannot be spoilt for later frames.
  const float kick = s.kick * std::exp(-2.5f * f.dt);
  if (std::isfinite(kick)) s.kick = kick;

  const float amplitude = number(f.look, kCordesKind, "amplitude");
  const float tension = number(f.look, kCordesKind, "tension");
  const std::uint64_t lines = count(f.look, kCordesKind, "epaisseur", 1);  // at most 4
  const glm::vec3 colour_a(f.palette[1]), colour_b(f.palette[2]);
  const float ring_r = 0.3f * (1.0f + 0.6f * f.bass * f.reactivity + 0.4f * f.beat * f.pulse + 0.25f * s.kick);

  s.segments.clear();
  // The exact number of segments: 10 strings of 2 lines need 10 * 2 * 48 = 960, plus 64 for the
  // ring in the ray layout.
  s.segments.reserve((s.orientation == 2 ? kCordesRing : 0) + s.count * lines * (kCordesPoints - 1));
  if (s.orientation == 2) {
    const glm::vec3 c = colour_b * (f.bass + 0.6f + s.kick);
    for (std::size_t k = 0; k < kCordesRing; ++k) {
      const float a0 = kTurn * static_cast<float>(k) / 64.0f;
      // The modulo makes the last segment end at exactly the angle where the first one starts,
      // which closes the ring.
      const float a1 = kTurn * static_cast<float>((k + 1) % kCordesRing) / 64.0f;
      s.segments.push_back({{ring_r * std::cos(a0), ring_r * std::sin(a0), 0.0f},
                            {ring_r * std::cos(a1), ring_r * std::sin(a1), 0.0f}, c, c});
    }
  }

  // The exponential makes the smoothing independent of the frame rate; at dt = 1/60 a level covers
  // about 18% of its gap.
  const float smoothing = 1.0f - std::exp(-12.0f * f.dt);
  std::array<glm::vec3, kCordesPoints> pts{};
  for (std::uint32_t j = 0; j < s.count; ++j) {
    const float a = s.count > 1 ? static_cast<float>(j) / static_cast<float>(s.count - 1) : 0.0f;
    const float c = a - 0.5f;
    // The last string reads at 0.9 * 63 = 56.7, so the very top of the spectrum is left out.
    const float spec = spectrum_at(f.spectrum, std::fmin(0.9f * a, 1.0f) * 63.0f);
    const float level = s.levels[j] + (spec - s.levels[j]) * smoothing;
    if (std::isfinite(level)) s.levels[j] = level;
    const float e = s.levels[j];

    // c runs from -0.5 to 0.5, so a string in the middle takes the full kick and the outermost
    // ones 0.6 of it.
    const float d = s.kick * (1.0f - 0.8f * std::fabs(c));
    const float bright = e + 0.4f + d;
    const float g = std::fmin(1.5f * e + d, 1.0f);
    const glm::vec3 colour = bright * (colour_a * (1.0f - g) + colour_b * g);
    const float amp = (0.6f * d + 0.5f * e) * f.reactivity * amplitude;
    const float harmonic = static_cast<float>(j % 3 + 2);
    const float phase = (0.7f * static_cast<float>(j) + 8.0f) * f.time * tension;
    const float theta = kTurn * a;
    const float ct = std::cos(theta), st = std::sin(theta);

    for (std::uint64_t l = 0; l < lines; ++l) {
      // Centres the parallel lines on the string: three lines lie at -0.012, 0 and 0.012. At least
      // one line is asked for, so lines - 1 cannot wrap below zero.
      const float offset = 0.012f * (static_cast<float>(l) - static_cast<float>(lines - 1) / 2.0f);
      for (std::size_t k = 0; k < kCordesPoints; ++k) {
        const float v = static_cast<float>(k) / 48.0f;
        const float pv = 3.14159265f * v;
        // sin(pv) is zero at both ends and holds them still, while the second sine, with 2, 3 or 4
        // half waves, moves between them. The offset is added outside the product so that parallel
        // lines stay apart at the ends too.
        const float disp = 0.25f * amp * std::sin(pv) * std::sin(pv * harmonic + phase) + offset;
        if (s.orientation == 1) {
          pts[k] = {7.6f * (v - 0.5f), 4.0f * c + disp, 0.0f};
        } else if (s.orientation == 2) {
          const float r = ring_r + 2.4f * v;
          // v runs outwards along the ray from the ring's edge; disp goes along (-st, ct), the
          // direction at right angles to it.
          pts[k] = {r * ct - disp * st, r * st + disp * ct, 0.0f};
        } else {
          pts[k] = {7.0f * c + disp, 4.4f * (v - 0.5f), 0.0f};
        }
      }
      for (std::size_t k = 0; k + 1 < kCordesPoints; ++k) s.segments.push_back({pts[k], pts[k + 1], colour, colour});
    }
  }
  write_segments(s.lines, world.meshes, s.segments);
}

}  // namespace web::lot2
