// "fibonacci": dots laid out by the golden-angle rule on a sphere, a disc or
// a cone, breathing with the spectrum and opening on beats; "pluie-code":
// falling columns of small dot glyphs with a bright head.
#include <cmath>

#include "web/lot2/particles.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

// ---- fibonacci ----

AnimBox build_fibonacci(BuildCtx& ctx) {
  auto s = std::make_unique<FibonacciAnim>();
  s->count = count(ctx.look, "fibonacci", "n", 10);  // 10 to 3,000
  s->points = spawn_mesh(ctx, 0.05f, true);
  return AnimBox(s.release());
}

void FibonacciAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_fibonacci(*this, frame, world); }

// Works out one angle for the whole figure, then places dot i at i times that angle, on a radius
// and height given by its rank L.
void animate_fibonacci(FibonacciAnim& s, const FrameCtx& f, AnimWorld& world) {
  constexpr std::string_view kKind = "fibonacci";
  // A beat opens the figure fully, and the opening halves about every 0.35 seconds.
  if (rising(s.last_beat_env, f.beat, 0.6f)) s.opening = 1.0f;
  s.opening *= std::exp(-2.0f * f.dt);

  float target = number(f.look, kKind, "angle");
  if (number(f.look, kKind, "angle_basses") >= 0.5f) {
    // An angle in degrees, from 120 to 150.
    const auto draw = [&] { s.random_angle = 120.0f + 30.0f * world.rng.next_f32(); };
    if (s.beat_seen) {
      // Any change in the beat count draws one new angle, even if several beats passed since the
      // last frame.
      if (f.beats != s.last_beats) {
        s.last_beats = f.beats;
        draw();
      }
    } else {
      // The first frame only records the count, so beats from before the animation started do not
      // pass for a new one.
      s.beat_seen = true;
      s.last_beats = f.beats;
    }
    // 0 means that no angle has been drawn yet; a drawn one is at least 120, so the two cannot be
    // confused.
    if (s.random_angle == 0.0f) draw();
    target = s.random_angle;
  }
  // Here 0 means not started: the first frame takes the target at once instead of gliding up from
  // 0.
  if (s.angle == 0.0f) s.angle = target;
  // The glide matters because the angle is multiplied by the dot's index: a change of 0.1 degrees
  // turns dot 1000 by 100 degrees.
  const float glided = s.angle + (1.0f - std::exp(-6.0f * f.dt)) * (target - s.angle);
  if (std::isfinite(glided)) s.angle = glided;
  const float psi0 = s.angle * 0.017453292f;

  const std::uint64_t form = choice(f.look, kKind, "forme");
  const float opening = number(f.look, kKind, "ouverture");
  const float size = number(f.look, kKind, "taille");
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  const float last = s.count > 1 ? static_cast<float>(s.count - 1) : 1.0f;
  s.billboards.resize(s.count);
  for (std::size_t i = 0; i < s.count; ++i) {
    const float L = static_cast<float>(i) / last;
    const float level = spectrum_at(f.spectrum, std::fmin(1.0f, 0.9f * L) * 63.0f);
    const float psi = static_cast<float>(i) * psi0 + 0.2f * f.time;
    glm::vec3 p;
    if (form == 1) {
      // The square root gives equal areas equal numbers of dots; a plain L would crowd the centre.
      const float r = std::sqrt(L);
      p = {std::cos(psi) * r, std::sin(psi) * r, 0.0f};
    } else if (form == 2) {
      // The tip is at y = 1 and the radius grows to 1 at y = -1.
      p = {L * std::cos(psi), 1.0f - 2.0f * L, L * std::sin(psi)};
    } else {
      // Equal steps in y cut a sphere into bands of equal area, so the dots are evenly spread. The
      // fmax protects the square root from a slightly negative value near the poles.
      const float y = 1.0f - 2.0f * L, r = std::sqrt(std::fmax(1.0f - y * y, 0.0f));
      p = {r * std::cos(psi), y, r * std::sin(psi)};
    }
    // The opening is weighted by L, so on a beat the last dots fly farthest while the first does
    // not move with it.
    const float scale = 2.0f * (1.0f + 0.3f * f.reactivity * level + s.opening * L * opening);
    s.billboards[i] = Billboard{p * scale, ((1.0f - L) * ca + L * cb) * (0.4f + 1.5f * level), size};
  }
  write_billboards(s.points, world.meshes, s.billboards);
}

// ---- pluie-code ----

std::uint32_t code_glyph(std::uint32_t seed, std::uint32_t j, std::uint32_t clock) {
  // Depends only on its arguments, so a glyph holds still until its clock share changes: row 0
  // changes every 3 ticks, row 4 every 7. Unsigned arithmetic wraps, which the mixing relies on.
  return (seed ^ (j * 0x9e3779b1u) ^ (clock / (j % 5 + 3))) * 0x85ebca77u;
}

AnimBox build_pluie_code(BuildCtx& ctx) {
  auto s = std::make_unique<PluieCodeAnim>();
  const std::size_t n = count(ctx.look, "pluie-code", "n", 5);  // 5 to 120
  s->columns.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    CodeColumn c;
    // Columns are 9 / n apart starting at -4.5; with n = 9 they stand one unit apart.
    c.x = (static_cast<float>(i) / static_cast<float>(n) - 0.5f) * 9.0f;
    c.y = 8.0f * ctx.rng.next_f32();
    // Whole lengths from 8 to 25 glyphs, before the user's stretch.
    c.length = static_cast<std::size_t>(18.0f * ctx.rng.next_f32()) + 8;
    c.seed = static_cast<std::uint32_t>(1000000.0f * ctx.rng.next_f32());
    s->columns.push_back(c);
  }
  s->points = spawn_mesh(ctx, 0.11f, false);
  return AnimBox(s.release());
}

void PluieCodeAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_pluie_code(*this, frame, world); }

void animate_pluie_code(PluieCodeAnim& s, const FrameCtx& f, AnimWorld& world) {
  constexpr std::string_view kKind = "pluie-code";
  float fall =
      (6.0f * f.treble * f.reactivity + 3.0f) * number(f.look, kKind, "vitesse") * f.speed * f.dt * 0.16f * 4.0f;
  if (std::isnan(fall)) fall = 0.0f;  // a huge speed while paused: infinity times 0
  // Six ticks per second of show time, capped so that the conversion to 32 bits cannot lose high
  // bits.
  const std::uint32_t clock =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(read_count(std::floor(6.0f * f.time)), 0xffffffffu));
  const std::uint64_t style = choice(f.look, kKind, "caracteres");
  const float stretch = number(f.look, kKind, "longueur");
  const bool head = number(f.look, kKind, "tete") >= 0.5f;
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);

  s.billboards.clear();
  for (CodeColumn& c : s.columns) {
    c.y -= fall;
    if (!(c.y >= -4.0f)) {  // fallen past the bottom (or off every scale)
      // The restart height, 4.0 to 5.8 in seven steps, comes from the old seed; the seed then
      // advances, so the column returns with other glyphs.
      c.y = 4.0f + 0.3f * static_cast<float>(c.seed % 7);
      c.seed = c.seed * 1103515245u + 12345u;
    }
    // At least 2 glyphs, which also keeps total from being zero in the fade below.
    const std::uint64_t glyphs =
        std::max<std::uint64_t>(read_count(std::floor(static_cast<float>(c.length) * stretch)), 2);
    const float total = static_cast<float>(glyphs);
    // The trail ends at the top of the view: at most 46 glyphs above a head
    // at -4, whatever the length.
    for (std::uint64_t j = 0; j < glyphs; ++j) {
      const float y = c.y + 0.16f * static_cast<float>(j);
      // y only grows with j, so once one glyph is above the view the rest are too.
      if (!(y <= 3.2f)) break;
      const std::uint32_t h = code_glyph(c.seed, static_cast<std::uint32_t>(j), clock);
      // The head is mostly white with a tint of cb; the trail fades in equal steps, so glyph 5 of
      // 10 has half of ca.
      const glm::vec3 colour =
          j == 0 && head ? glm::vec3(0.7f) + 0.3f * cb : (1.0f - static_cast<float>(j) / total) * ca;
      if (style == 1) {
        // The lowest bit chooses between three dots in a line and four in a square.
        if (h & 1u) {
          for (const float dy : {-0.04f, 0.0f, 0.04f}) s.billboards.push_back({{c.x, y + dy, 0.0f}, colour, 0.3f});
        } else {
          for (const float dy : {-0.04f, 0.04f})
            for (const float dx : {-0.03f, 0.03f}) s.billboards.push_back({{c.x + dx, y + dy, 0.0f}, colour, 0.3f});
        }
      } else if (style == 2) {
        s.billboards.push_back({{c.x, y, 0.0f}, 0.7f * colour, 1.1f});
      } else {
        const float dx[4] = {-0.025f, 0.025f, -0.025f, 0.025f}, dy[4] = {-0.025f, -0.025f, 0.025f, 0.025f};
        // Bits 0, 3, 6 and 9 each switch one corner of a 2 x 2 square, so a glyph shows from none
        // to four dots.
        for (int b = 0; b < 4; ++b)
          if (h & (1u << (3 * b))) s.billboards.push_back({{c.x + dx[b], y + dy[b], 0.0f}, colour, 0.45f});
      }
    }
  }
  write_billboards(s.points, world.meshes, s.billboards);
}

}  // namespace web::lot2
