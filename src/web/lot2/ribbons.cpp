// "rubans" and "aurore": triangle strips rebuilt every frame from two rows
// of coloured points.
#include <cmath>

#include "web/lot2/noise.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kRubans = "rubans";
constexpr std::string_view kAurore = "aurore";
// 121 points leave 120 steps between them; the loops divide by a literal 120.0f so that the last
// column lands exactly on 1, so change both together.
constexpr std::size_t kRibbonsColumns = 121;
constexpr std::size_t kRibbonsStars = 500;

// The centre of ribbon h's path at distance u along it.
glm::vec3 path(std::uint64_t trajectory, float u, float phase, float radius, float energy) {
  if (trajectory == 1)
    return {2.4f * std::sin(3.1f * u + 2.0f * phase), 0.8f * energy * std::sin(5.0f * u) + 1.6f * std::cos(2.3f * u + 2.6f * phase),
            2.0f * std::sin(1.9f * u - 1.5f * phase)};
  // Helix climbing with u: the height crosses zero at u = 2, so a "longueur" of 1 (u from 0 to 4)
  // runs from -1.8 to 1.8 before the bass lifts the whole ribbon by 0.4 times its energy.
  if (trajectory == 2)
    return {radius * std::cos(2.5f * u + phase), 0.9f * (u - 2.0f) + 0.4f * energy, radius * std::sin(2.5f * u + phase)};
  return {2.6f * std::sin(1.3f * u + phase), 0.6f * energy * std::sin(2.1f * u) + 1.6f * std::cos(0.9f * u + 1.3f * phase),
          2.0f * std::sin(0.7f * u - phase)};
}

}  // namespace

AnimBox build_rubans(BuildCtx& ctx) {
  auto s = std::make_unique<RubansState>();
  s->count = static_cast<std::uint32_t>(count(ctx.look, kRubans, "n", 1));  // at most 8
  s->surfaces = spawn_preset(ctx, 0);
  s->edges = spawn_lines(ctx);
  return AnimBox(s.release());
}

void RubansState::animate(const FrameCtx& frame, AnimWorld& world) { animate_rubans(*this, frame, world); }

// Each ribbon is sampled at 121 points of path(), widened to both sides into row_a and row_b, then
// joined by ribbon_strip. The mesh buffers gather all ribbons before one write; the two rows are
// emptied for each ribbon.
void animate_rubans(RubansState& s, const FrameCtx& f, AnimWorld& world) {
  const float size = number(f.look, kRubans, "taille");
  const float length = 4.0f * number(f.look, kRubans, "longueur");
  const std::uint64_t trajectory = choice(f.look, kRubans, "trajectoire");
  const bool edges = number(f.look, kRubans, "bords") >= 0.5f;
  // The constant 0.08 keeps a ribbon visible in silence; the mids only add width.
  const float half = (0.25f * f.mid * f.reactivity + 0.08f) * size;
  const glm::vec3 colour_a(f.palette[1]), colour_b(f.palette[2]);
  const glm::vec3 tint = 0.2f * colour_b;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);

  s.points.clear();
  s.indices.clear();
  s.segments.clear();
  for (std::uint32_t h = 0; h < s.count; ++h) {
    const float phase = 1.7f * static_cast<float>(h) + 0.4f * f.time;
    const float radius = 1.2f + 0.3f * static_cast<float>(h);
    const float energy = f.bass * f.reactivity;
    s.row_a.clear();
    s.row_b.clear();
    for (std::size_t k = 0; k < kRibbonsColumns; ++k) {
      const float sv = static_cast<float>(k) / 120.0f;
      const float d = length * sv;
      const glm::vec3 c = path(trajectory, d, phase, radius, energy);
      // The direction of travel comes from a second path point 0.01 further on. Its height is
      // dropped before the quarter turn, so `side` is horizontal and `up` is perpendicular to it
      // however steeply the path climbs.
      glm::vec3 t = normalise(path(trajectory, d + 0.01f, phase, radius, energy) - c);
      t.y = 0.0f;
      const glm::vec3 side = normalise(glm::vec3(-t.z, 0.0f, t.x));
      // The width vector turns between `side` and `up`: the part growing with d twists the ribbon
      // along its length, and the time part makes the whole twist roll.
      const float twist = 2.0f * d * number(f.look, kRubans, "torsion") + f.time;
      const glm::vec3 offset = half * (std::cos(twist) * side + std::sin(twist) * up);
      const float sample = spectrum_at(f.spectrum, std::fmin(sv, 1.0f) * 63.0f);
      // The last two factors fade the ends to black: column 0 gives 0, column 15 (sv = 0.125)
      // gives 0.5, and everything from sv 0.25 to 0.75 keeps full brightness.
      const glm::vec3 colour = (colour_a * (1.0f - sv) + colour_b * sv) * (1.5f * sample + 0.35f) *
                               std::fmin(4.0f * sv, 1.0f) * std::fmin(4.0f * (1.0f - sv), 1.0f);
      s.row_a.push_back({c + offset, colour});
      s.row_b.push_back({c - offset, colour});
    }
    if (edges) {
      // Both borders are traced at twice the surface colour plus a tint, so they still show at the
      // ends, where the surface colour is 0. The test k + 1 < size() avoids an unsigned underflow
      // on an empty row.
      for (const std::vector<ColoredPoint>* row : {&s.row_a, &s.row_b})
        for (std::size_t k = 0; k + 1 < row->size(); ++k)
          s.segments.push_back({(*row)[k].position, (*row)[k + 1].position, 2.0f * (*row)[k].colour + tint,
                                2.0f * (*row)[k + 1].colour + tint});
    }
    ribbon_strip(s.points, s.indices, s.row_a, s.row_b);
  }
  write_colored_mesh(s.surfaces, world.meshes, s.points, s.indices);
  write_segments(s.edges, world.meshes, s.segments);
}

AnimBox build_aurore(BuildCtx& ctx) {
  auto s = std::make_unique<AuroreState>();
  s->stars.reserve(kRibbonsStars);
  for (std::size_t i = 0; i < kRibbonsStars; ++i) {
    // The draws are separate named values because the order in which call arguments are evaluated
    // is not fixed; written inside emplace_back, the same seed could give another sky.
    const float u1 = ctx.rng.next_f32(), u2 = ctx.rng.next_f32(), u3 = ctx.rng.next_f32();
    s->stars.emplace_back(30.0f * (u1 - 0.5f), 9.0f * u2 + 0.5f, -12.0f - 4.0f * u3);
  }
  s->count = static_cast<std::uint32_t>(count(ctx.look, kAurore, "n", 1));  // at most 6
  s->curtains = spawn_preset(ctx, 0);
  s->dots = spawn_mesh(ctx, 0.05f, true);
  return AnimBox(s.release());
}

void AuroreState::animate(const FrameCtx& frame, AnimWorld& world) { animate_aurore(*this, frame, world); }

void animate_aurore(AuroreState& s, const FrameCtx& f, AnimWorld& world) {
  // A beat restarts the light wave at the left edge. It then advances 6 per second, and a step
  // that is not finite is dropped, since it would otherwise stay in the state until the next beat.
  if (rising(s.last_beat, f.beat, 0.6f)) s.wave = 0.0f;
  const float wave = s.wave + 6.0f * f.dt;
  if (std::isfinite(wave)) s.wave = wave;

  const float amplitude = number(f.look, kAurore, "amplitude");
  const float height = number(f.look, kAurore, "hauteur");
  const std::uint64_t lower = choice(f.look, kAurore, "couleur_bas");
  const bool mirror = number(f.look, kAurore, "reflet") >= 0.5f;
  const glm::vec3 colour_a(f.palette[1]), colour_b(f.palette[2]);
  const glm::vec3 black(0.0f);

  s.points.clear();
  s.indices.clear();
  for (std::uint32_t i = 0; i < s.count; ++i) {
    const float fi = static_cast<float>(i);
    // Each further curtain stands 0.6 higher and 2 deeper than the one before, so they show above
    // one another.
    const float y0 = 1.2f + 0.6f * fi, z0 = -3.0f - 2.0f * fi;
    s.bottom.clear();
    s.top.clear();
    s.mirror_bottom.clear();
    s.mirror_top.clear();
    for (std::size_t k = 0; k < kRibbonsColumns; ++k) {
      const float v = static_cast<float>(k) / 120.0f;
      const float x = 22.0f * (v - 0.5f);
      const float h = (1.2f * noise3({0.15f * x, 0.1f * f.time, 3.0f * fi}) + 2.5f) * height;
      const float d = std::sin(0.35f * x + 0.5f * f.time + fi) * (1.5f * amplitude * f.bass * f.reactivity + 0.8f) +
                      1.2f * noise3({0.2f * x, fi, 0.2f * f.time});
      // The first term is a bright spot centred on x = 4 * wave - 11, fading to nothing about 3.3
      // to either side. It starts at x = -11 and reaches the right edge at wave = 5.5, about 0.9
      // seconds after the beat; later the fmax holds it at 0.
      const float b = std::fmax(1.0f - 0.3f * std::fabs(x + 11.0f - 4.0f * s.wave), 0.0f) +
                      (0.5f * noise3({0.3f * x, 0.3f * f.time, 5.0f}) + 0.5f) * (0.6f + f.mid * f.reactivity);
      const glm::vec3 base = lower == 1 ? colour_b : lower == 2 ? colour_a * (1.0f - v) + colour_b * v : colour_a;
      // Only the foot carries light; the black top lets the colour fade out up the curtain. The
      // top also sways 1.2 times as far in depth, which makes the sheet lean as it waves.
      s.bottom.push_back({{x, y0, z0 + d}, 0.35f * b * base});
      s.top.push_back({{x, y0 + h, z0 + 1.2f * d}, black});
      if (mirror) {
        // The reflection is taken about the height 0.2: a foot at 1.2 goes to -0.8. It hangs
        // downward at 0.6 of the curtain's height and about a third of its brightness.
        s.mirror_bottom.push_back({{x, 0.4f - y0, z0 + d}, 0.12f * b * base});
        s.mirror_top.push_back({{x, 0.4f - y0 - 0.6f * h, z0 + 1.2f * d}, black});
      }
    }
    ribbon_strip(s.points, s.indices, s.bottom, s.top);
    if (mirror) ribbon_strip(s.points, s.indices, s.mirror_bottom, s.mirror_top);
  }
  write_colored_mesh(s.curtains, world.meshes, s.points, s.indices);

  const float stars = number(f.look, kAurore, "etoiles");
  s.billboards.clear();
  for (std::size_t j = 0; j < s.stars.size(); ++j) {
    // The star's index shifts the phase so that neighbours do not twinkle together. Treble drives
    // the twinkle, and 0.4 remains as a steady glow without it.
    const float g = ((0.5f * std::sin(7.3f * static_cast<float>(j) + 3.0f * f.time) + 0.5f) * f.treble + 0.4f) * stars;
    s.billboards.push_back({s.stars[j], glm::vec3(g), 1.0f});
  }
  write_billboards(s.dots, world.meshes, s.billboards);
}

}  // namespace web::lot2
