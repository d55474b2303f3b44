// "retroaction" and "oscilloscope": line drawings that keep a short history
// of what they drew and redraw all of it every frame, the newest brightest.
#include <cmath>

#include "web/lot2/scenes.h"
#include "web/params.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kRetro = "retroaction";
constexpr std::string_view kScope = "oscilloscope";
// Twice the 64 spectrum values, so each snapshot runs twice round the ring. The angle step in
// animate_retroaction divides by a literal 128 and has to change together with this.
constexpr std::size_t kFeedbackRing = 128;
// 512 steps need 513 points. Point 512 lies a full turn after point 0, and since the angle is only
// ever multiplied by whole numbers, the closed modes end where they began.
constexpr std::size_t kCurve = 513;

}  // namespace

AnimBox build_retroaction(BuildCtx& ctx) {
  auto s = std::make_unique<RetroactionAnim>();
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void RetroactionAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_retroaction(*this, frame, world); }

void animate_retroaction(RetroactionAnim& s, const FrameCtx& f, AnimWorld& world) {
  // The sign multiplies the whole twist angle below, so a beat mirrors the angle of all the rings
  // at once as well as reversing their turn.
  if (rising(s.last_beat, f.beat, 0.7f)) s.direction = -s.direction;
  // Counts thirtieths of a second: at 60 frames a second each frame adds 0.5, so a snapshot is
  // taken every second frame. A sum that is not finite is dropped, as it would otherwise stay in
  // the state for good.
  const float tick = s.tick + f.dt * 30.0f;
  if (std::isfinite(tick)) s.tick = tick;
  if (s.tick >= 1.0f) {
    // Reset rather than decreased: at most one snapshot a frame.
    s.tick = 0.0f;
    const std::size_t keep = count(f.look, kRetro, "n", 2);  // at most 60
    std::array<float, 64> snap = f.spectrum;
    // Room is made before the push, so a full history does not grow past its limit. The loop after
    // it matters when "n" has been lowered since the last snapshot.
    if (s.history.size() >= keep && !s.history.empty()) s.history.pop_back();
    s.history.push_front(snap);
    while (s.history.size() > keep) s.history.pop_back();
  }
  s.segments.clear();
  // Until the first tick completes there is nothing to draw. The empty list is still written, and
  // leaving here keeps n, a divisor below, above zero.
  if (s.history.empty()) {
    write_segments(s.lines, world.meshes, s.segments);
    return;
  }

  const float t = f.time * 0.2f;
  const float r = f.reactivity;
  const float light = 0.4f * r + 0.6f;
  // An exponent for the fade: a higher persistance gives a smaller k and a longer trail. Halfway
  // through the history, 1 leaves 0.5 of the light and 2 leaves about 0.71.
  const float k = 1.0f / divisor(f.look, kRetro, "persistance");
  const float twist = number(f.look, kRetro, "torsion");
  const std::uint64_t inward = choice(f.look, kRetro, "sens");
  const std::uint64_t shape = choice(f.look, kRetro, "base");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const float n = static_cast<float>(s.history.size());
  s.segments.reserve(kFeedbackRing * s.history.size());
  std::array<glm::vec3, kFeedbackRing> pts{};
  for (std::size_t o = 0; o < s.history.size(); ++o) {
    const std::array<float, 64>& snap = s.history[o];
    const float u = static_cast<float>(o), v = u / n;
    // Inward, the newest ring is the widest at 2.6 and older ones shrink linearly with their share
    // of the history. Outward, the newest starts at 0.6 and growth follows the index itself: ring
    // 10 has 0.6 * 1.9^1.6, about 1.7.
    const float w = inward == 1 ? 2.6f * (1.0f - 0.9f * v) : 0.6f * std::pow(1.0f + 0.09f * u, 1.6f);
    const glm::vec3 colour = ((1.0f - v) * a + v * b) * std::pow(1.0f - v, k) * light;
    const float tw = (0.08f * u * twist + t) * s.direction;
    for (std::size_t i = 0; i < kFeedbackRing; ++i) {
      const float ang = kTurn * static_cast<float>(i) / 128.0f;
      float m = 1.0f;
      // Shape 1 stretches the circle to a square: factor 1 at the middle of a side, about 1.41 at
      // a corner. The larger of the two values never falls below 0.7, so the division is sound.
      // Shape 2 makes five lobes between 0.5 and 1.
      if (shape == 1)
        m = 1.0f / std::fmax(std::fabs(std::cos(ang)), std::fabs(std::sin(ang)));
      else if (shape == 2)
        m = 0.75f + 0.25f * std::cos(5.0f * ang);
      const float rad = (0.8f * snap[i % 64] * r + 1.0f) * m * w;
      pts[i] = {rad * std::cos(ang + tw), rad * std::sin(ang + tw), 0.0f};
    }
    // The modulo joins point 127 back to point 0 and closes the ring.
    for (std::size_t i = 0; i < kFeedbackRing; ++i) s.segments.push_back({pts[i], pts[(i + 1) % kFeedbackRing], colour, colour});
  }
  write_segments(s.lines, world.meshes, s.segments);
}

// Sums eight harmonics, each weighted by one spectrum value over its rank; the indices run from 7
// to 56, within the 64. Mode 1 spreads the sum along a line from x = -3.5 to 3.5, mode 2 adds it
// to a radius of 1.3, and any other mode draws a figure that rests as a circle of radius 0.6 in
// silence.
glm::vec3 oscilloscope_point(const FrameCtx& f, std::uint64_t mode, float amp, std::uint32_t i) {
  const float t = f.time;
  const float th = kTurn * static_cast<float>(i) / 512.0f;
  float x = 0.0f, y = 0.0f;
  for (int k = 1; k <= 8; ++k) {
    const float kf = static_cast<float>(k);
    const float w = f.spectrum[static_cast<std::size_t>(7 * k)] / kf;
    x += w * std::sin((0.3f + 0.1f * kf) * t + kf * th);
    y += w * std::cos((kf + 1.0f) * th + 0.2f * t);
  }
  if (mode == 1) return {7.0f * (static_cast<float>(i) / 512.0f - 0.5f), 1.6f * amp * (x + y), 0.0f};
  if (mode == 2) {
    const float rho = 0.9f * amp * (x + y) + 1.3f;
    return {rho * std::cos(th), rho * std::sin(th), 0.0f};
  }
  return {2.5f * amp * x + 0.6f * std::sin(th), 2.0f * amp * y + 0.6f * std::cos(th), 0.0f};
}

AnimBox build_oscilloscope(BuildCtx& ctx) {
  auto s = std::make_unique<OscilloscopeAnim>();
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void OscilloscopeAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_oscilloscope(*this, frame, world); }

void animate_oscilloscope(OscilloscopeAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float amp = number(f.look, kScope, "amplitude") * f.reactivity;
  const std::uint64_t mode = choice(f.look, kScope, "mode");
  // The trail's length in curves comes from a float: bounded by the
  // catalogue's max like any count (3 x 8 = 24 curves).
  const ParamSpec* spec = param_spec(kScope, "trainees");
  const std::uint64_t most = spec ? read_count(spec->max * 8.0f) : 24;
  // A setting of 1.5 keeps 12 curves. The lower bound of 1 leaves the new curve in the history, so
  // the division by its size below is defined.
  const std::uint64_t keep = std::clamp<std::uint64_t>(read_count(number(f.look, kScope, "trainees") * 8.0f), 1, most);

  // The oldest curve's storage becomes the new one once the trail is full.
  std::vector<glm::vec3> curve;
  if (s.history.size() >= keep) {
    curve = std::move(s.history.back());
    s.history.pop_back();
  }
  curve.resize(kCurve);
  for (std::uint32_t i = 0; i < kCurve; ++i) curve[i] = oscilloscope_point(f, mode, amp, i);
  // One curve is added per frame, so the trail's duration follows the frame rate: 24 curves last
  // 0.4 s at 60 frames a second.
  s.history.push_front(std::move(curve));
  while (s.history.size() > keep) s.history.pop_back();

  const std::uint64_t copies = count(f.look, kScope, "epaisseur", 1);  // at most 4
  const float h = f.treble + 0.6f;
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const float n = static_cast<float>(s.history.size());
  s.segments.clear();
  s.segments.reserve(512 * copies * s.history.size());
  for (std::size_t q = 0; q < s.history.size(); ++q) {
    const float j = static_cast<float>(q) / n, k = 1.0f - j;
    const glm::vec3 colour = (j * b + k * a) * k * k * h;
    const std::vector<glm::vec3>& c = s.history[q];
    for (std::uint64_t copy = 0; copy < copies; ++copy) {
      // Thickness comes from copies stacked along Y and centred on the curve: four copies sit at
      // -0.018, -0.006, 0.006 and 0.018.
      const glm::vec3 shift(0.0f, (static_cast<float>(copy) - static_cast<float>(copies - 1) / 2.0f) * 0.012f, 0.0f);
      // No wrap to the first point here, unlike the rings: mode 1 is an open line.
      for (std::size_t p = 0; p + 1 < kCurve; ++p) s.segments.push_back({c[p] + shift, c[p + 1] + shift, colour, colour});
    }
  }
  write_segments(s.lines, world.meshes, s.segments);
}

}  // namespace web::lot2
