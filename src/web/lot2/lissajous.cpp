// "lissajous": up to six 3D Lissajous curves drawn as trails fading to
// black at the tail (or as dots); a rising beat moves to the next figure,
// morphing the frequency ratios over 1/1.5 s.
#include <cmath>

#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kLissajousKind = "lissajous";
// 401 points make 400 segments; the 400.0f dividing k below must stay one less than this, so that
// w ends at exactly 1.
constexpr std::size_t kLissajousPoints = 401;

}  // namespace

AnimBox build_lissajous(BuildCtx& ctx) {
  auto s = std::make_unique<LissajousState>();
  s->count = static_cast<std::uint32_t>(count(ctx.look, kLissajousKind, "n", 1));  // at most 6
  // Both meshes are made up front, since the look picks lines or dots anew on each frame.
  s->lines = spawn_lines(ctx);
  s->dots = spawn_mesh(ctx, 0.04f, true);
  return AnimBox(s.release());
}

void LissajousState::animate(const FrameCtx& frame, AnimWorld& world) { animate_lissajous(*this, frame, world); }

void animate_lissajous(LissajousState& s, const FrameCtx& f, AnimWorld& world) {
  // rising stands first so that it runs every frame, even with figure_beat off.
  if (rising(s.last_beat, f.beat, 0.7f) && number(f.look, kLissajousKind, "figure_beat") >= 0.5f) {
    s.figure = (s.figure + 1) % 6;
    s.morph = 0.0f;
  }
  // A NaN sum makes fmin return 1, which ends the morph; a minus infinity is dropped below.
  const float morph = std::fmin(s.morph + 1.5f * f.dt, 1.0f);
  if (std::isfinite(morph)) s.morph = morph;
  // Smoothstep easing, with no speed at either end: 0.25 gives 0.156, 0.5 gives 0.5.
  const float m = s.morph * s.morph * (3.0f - 2.0f * s.morph);

  const float complexity = number(f.look, kLissajousKind, "complexite");
  // Adding 5 modulo 6 steps back one figure without going below zero: 0 gives 5.
  const glm::vec3 prev = FIGURES[(s.figure + 5) % 6], cur = FIGURES[s.figure];
  const glm::vec3 fr = (prev * (1.0f - m) + cur * m) * complexity;
  const float trail = (0.4f * number(f.look, kLissajousKind, "trainees") + 0.6f) * kTurn;
  const float light = f.treble + 0.5f;
  const bool dots = number(f.look, kLissajousKind, "points") >= 0.5f;
  const glm::vec3 colour_a(f.palette[1]), colour_b(f.palette[2]);

  s.segments.clear();
  s.billboards.clear();
  // Dots take every even k from 0 to 400, so 201 per curve.
  if (dots)
    s.billboards.reserve(s.count * (kLissajousPoints / 2 + 1));
  else
    s.segments.reserve(s.count * (kLissajousPoints - 1));
  for (std::uint32_t j = 0; j < s.count; ++j) {
    const float speed = number(f.look, kLissajousKind, "vitesse");
    const float jf = static_cast<float>(j);
    const float size = (0.8f * f.bass * f.reactivity + 1.6f + 0.25f * jf) * (1.0f + 0.3f * f.beat * f.pulse);
    const float offset = 0.9f * jf;
    const float head = 0.6f * f.time * speed + offset;
    glm::vec3 last_p(0.0f), last_c(0.0f);
    for (std::size_t k = 0; k < kLissajousPoints; ++k) {
      const float w = static_cast<float>(k) / 400.0f;
      // w runs from 0 at the tail, a whole trail behind, to 1 at the head.
      const float t = head - trail * (1.0f - w);
      const glm::vec3 p = size * glm::vec3(std::sin(fr.x * t + offset), std::sin(fr.y * t),
                                           std::sin(fr.z * t + 2.0f * f.mid));
      const glm::vec3 c = (colour_a * (1.0f - w) + colour_b * w) * w * light;
      if (dots) {
        if (k % 2 == 0) s.billboards.push_back({p, c, 1.0f});
      } else if (k > 0) {
        // Point 0 only seeds last_p and last_c.
        s.segments.push_back({last_p, p, last_c, c});
      }
      last_p = p;
      last_c = c;
    }
  }
  // Both are written each frame: the list not in use is empty, which clears what its mesh showed
  // before a switch.
  write_segments(s.lines, world.meshes, s.segments);
  write_billboards(s.dots, world.meshes, s.billboards);
}

}  // namespace web::lot2
