// "grille": a wireframe floor over which waves run out on every beat,
// circles from the centre or straight fronts from the far edge, and an
// optional sun of half rings on the horizon.
#include <cmath>

#include "web/geometry.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
constexpr std::string_view kGridKind = "grille";
}  // namespace

AnimBox build_grille(BuildCtx& ctx) {
  auto s = std::make_unique<GrilleAnim>();
  const std::uint64_t cases = std::min<std::uint64_t>(choice(ctx.look, kGridKind, "cases"), 2);
  s->resolution = cases == 0 ? 12 : cases == 1 ? 24 : 40;
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void GrilleAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_grille(*this, frame, world); }

void animate_grille(GrilleAnim& s, const FrameCtx& f, AnimWorld& world) {
  if (rising(s.last_beat_env, f.beat, 0.6f)) {
    // Waves only leave by growing, and they do not grow while paused: the
    // oldest make room.
    if (s.waves.size() >= GrilleAnim::kMaxWaves) s.waves.erase(s.waves.begin());
    s.waves.push_back(0.0f);
  }
  const float grow = number(f.look, kGridKind, "vitesse") * 5.0f * f.dt;
  for (float& r : s.waves) {
    const float n = r + grow;
    if (std::isfinite(n)) r = n;
  }
  std::erase_if(s.waves, [](float r) { return !(r < 14.0f); });

  const float amp = (f.bass * f.reactivity + 0.5f) * number(f.look, kGridKind, "amplitude");
  const bool fronts = choice(f.look, kGridKind, "ondes") == 1;
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const auto height = [&](float d) {
    // The sum of at most 128 finite terms is finite: without amplitude the
    // height is 0 whatever the waves, so it is not summed.
    if (amp == 0.0f) return 0.0f;
    float sum = 0.0f;
    for (const float r : s.waves) sum += (1.0f - r / 14.0f) * std::exp(-2.0f * (d - r) * (d - r));
    return amp * sum;
  };
  const auto point = [&](float x, float z, glm::vec3& colour) {
    const float h = height(fronts ? z + 6.0f : std::sqrt(x * x + z * z));
    const float t = std::fmin(0.8f * h, 1.0f);
    colour = ((1.0f - t) * a + t * b) * (h + 0.5f);
    return glm::vec3(x, h - 1.0f, z);
  };

  s.segments.clear();
  const float res = static_cast<float>(s.resolution);
  for (std::size_t g = 0; g <= s.resolution; ++g) {
    const float l = (static_cast<float>(g) / res - 0.5f) * 12.0f;
    for (int line = 0; line < 2; ++line) {
      glm::vec3 last(0.0f), last_c(0.0f);
      for (int m = 0; m <= 48; ++m) {
        const float t = (static_cast<float>(m) / 48.0f - 0.5f) * 12.0f;
        glm::vec3 c;
        const glm::vec3 p = line == 0 ? point(t, l, c) : point(l, t, c);
        if (m > 0) s.segments.push_back({last, p, last_c, c});
        last = p;
        last_c = c;
      }
    }
  }
  if (number(f.look, kGridKind, "horizon") >= 0.5f) {
    for (int k = 0; k < 10; ++k) {
      const float rho = 1.0f + 0.25f * static_cast<float>(k);
      const glm::vec3 c = (1.0f - static_cast<float>(k) / 10.0f) * b;
      glm::vec3 last(0.0f);
      for (int i = 0; i <= 32; ++i) {
        const float th = static_cast<float>(i) * kPi / 32.0f;
        const glm::vec3 p(2.0f * rho * std::cos(th), 2.0f * rho * std::sin(th) - 1.0f, -8.0f);
        if (i > 0) s.segments.push_back({last, p, c, c});
        last = p;
      }
    }
  }
  write_segments(s.lines, world.meshes, s.segments);
}

}  // namespace web::lot2
