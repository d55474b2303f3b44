// "boule" and "pixels": a mirror ball throwing light spots, and a scrolling
// pixel-art landscape, each a batch of small square tiles.
#include <cmath>

#include "web/geometry.h"
#include "core/num.h"
#include "web/lot2/batches.h"
#include "web/lot2/noise.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
// Builds and animates two scenes whose solids are refilled into one shape batch on each frame. The
// build functions run once: they read sizes from the look, fix the geometry and reserve room for
// the instances. Each animate method passes its state to a free function, which updates the beat
// flash, clears the instance list, fills it again from the spectrum and the look, and writes it to
// the meshes. Spin and flash carry over between frames, while the landscape's scroll is worked out
// afresh from the time.
constexpr std::string_view kBoule = "boule";
constexpr std::string_view kPixels = "pixels";
}  // namespace

AnimBox build_boule(BuildCtx& ctx) {
  auto s = std::make_unique<BouleAnim>();
  // Rings from near the top to near the bottom; the poles have no tile.
  for (int i = 1; i <= 17; ++i) {
    const float th = static_cast<float>(i) * kPi / 18.0f;
    // The tile count follows the ring's circumference, which keeps the spacing about even: the
    // ring at 90 degrees gets 36 tiles, the one at 10 degrees floor(36 * 0.174) = 6.
    const int n = std::max(static_cast<int>(std::floor(36.0f * std::sin(th))), 4);
    for (int j = 0; j < n; ++j) {
      const float phi = kTurn * static_cast<float>(j) / static_cast<float>(n);
      s->tiles.emplace_back(std::cos(phi) * std::sin(th), std::cos(th), std::sin(phi) * std::sin(th));
    }
  }
  const std::size_t spots = count(ctx.look, kBoule, "taches", 1);  // at most 400
  s->stars.reserve(spots);
  for (std::size_t i = 0; i < spots; ++i) {
    // A uniform height with a uniform angle spreads the spots evenly over the sphere; two uniform
    // angles would crowd them at the poles.
    const float y = 2.0f * ctx.rng.next_f32() - 1.0f, phi = kTurn * ctx.rng.next_f32();
    // Rounding may take 1 - y * y just below zero, and the clamp keeps the root from giving NaN.
    const float across = std::sqrt(std::fmax(1.0f - y * y, 0.0f));
    s->stars.emplace_back(std::cos(phi) * across, y, std::sin(phi) * across);
  }
  std::vector<Shape> shapes;
  shapes.push_back(cuboid(0.13f, 0.13f, 0.02f));
  s->batch = spawn_lit_batch(ctx, std::move(shapes), 0.3f, 0.4f);
  s->batch.instances.reserve(s->tiles.size());
  s->points = spawn_mesh(ctx, 0.12f, true);
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void BouleAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_boule(*this, frame, world); }

void animate_boule(BouleAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float spin = s.spin + number(f.look, kBoule, "vitesse") * 0.4f * f.dt;
  // The angle accumulates, so one infinite or NaN step would stay in it for good; such a step is
  // dropped and the old angle kept.
  if (std::isfinite(spin)) s.spin = spin;
  const glm::quat q = glm::angleAxis(s.spin, glm::vec3(0.0f, 1.0f, 0.0f));

  if (!s.beat_seen) {
    s.beat_seen = true;  // the first frame only learns the count
    s.last_beats = f.beats;
  } else if (f.beats != s.last_beats) {
    s.last_beats = f.beats;
    s.flash = 1.0f;
  }
  // Decay by exp of the frame time does not depend on the frame rate: after 0.2 s about 37% of a
  // flash is left.
  s.flash *= std::exp(-5.0f * f.dt);

  const float ball = number(f.look, kBoule, "boule");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  s.batch.instances.clear();
  for (std::size_t j = 0; j < s.tiles.size(); ++j) {
    const glm::vec3 n = q * s.tiles[j];
    // Turns the tile's thin z side to face outward along its direction n.
    const glm::mat3 r = glm::mat3_cast(shortest_turn(glm::vec3(0.0f, 0.0f, 1.0f), n, kHalfTurnY));
    // 12.9 radians is two full turns plus about 0.33, so neighbouring tiles are slightly out of
    // step and the twinkle runs along the rings instead of blinking the whole ball. Without treble
    // it is zero.
    const float tw = (0.5f * std::sin(12.9f * static_cast<float>(j) + 8.0f * f.time) + 0.5f) * f.treble;
    ShapeInstance in;
    // Tile size and distance from the centre both scale with `ball`, so the gaps keep their
    // proportion at any size.
    in.transform = Affine(r[0] * ball, r[1] * ball, r[2] * ball, 1.5f * ball * n);
    in.colour = (tw * b + glm::vec3(0.7f * (1.0f - tw))) * (tw + 0.7f);
    s.batch.instances.push_back(in);
  }
  s.batch.write(world.meshes);

  const float k = s.flash + 0.25f + 0.3f * f.bass * f.reactivity;
  const float size = (0.5f * s.flash + 1.0f) * number(f.look, kBoule, "taille");
  const bool beams = number(f.look, kBoule, "faisceaux") >= 0.5f;
  s.dots.clear();
  s.beams.clear();
  for (std::size_t j = 0; j < s.stars.size(); ++j) {
    const glm::vec3 d = q * s.stars[j];
    // The mix steps through 0, 0.25, 0.5 and 0.75, so neighbouring spots differ in colour.
    const float t = 0.25f * static_cast<float>(j % 4);
    const glm::vec3 c = k * ((1.0f - t) * a + t * b);
    s.dots.push_back({7.0f * d, c, size});
    // One spot in three gets a beam, from the ball's surface at 1.5 * ball out to the spot at 7,
    // fading from 0.4 to 0.05 of its colour.
    if (beams && j % 3 == 0) s.beams.push_back({1.5f * ball * d, 7.0f * d, 0.4f * c, 0.05f * c});
  }
  write_billboards(s.points, world.meshes, s.dots);
  write_segments(s.lines, world.meshes, s.beams);
}

glm::uvec2 pixels_grid(std::uint64_t pixels) {
  if (pixels == 0) return {40, 23};
  if (pixels == 1) return {64, 36};
  return {96, 54};
}

AnimBox build_pixels(BuildCtx& ctx) {
  auto s = std::make_unique<PixelsAnim>();
  // The animator uses this stored choice and not the look, so the grid keeps the size reserved for
  // below.
  s->pixels = choice(ctx.look, kPixels, "pixels");
  s->batch = spawn_shape_batch(ctx, cuboid(1.0f, 1.0f, 0.05f));
  const glm::uvec2 grid = pixels_grid(s->pixels);
  s->batch.instances.reserve(std::size_t(grid.x) * grid.y);
  return AnimBox(s.release());
}

void PixelsAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_pixels(*this, frame, world); }

void animate_pixels(PixelsAnim& st, const FrameCtx& f, AnimWorld& world) {
  if (rising(st.last_beat_env, f.beat, 0.6f)) st.flash = 1.0f;
  st.flash *= std::exp(-6.0f * f.dt);

  const glm::uvec2 grid = pixels_grid(st.pixels);
  const std::uint32_t columns = grid.x, rows = grid.y;
  const float fcols = static_cast<float>(columns);
  // Heights and widths below are given for the 64-column grid and scaled by this: 0.625 for 40
  // columns, 1.5 for 96.
  const float s = fcols / 64.0f;
  const float cell = 8.6f / fcols;
  // Heights become rows by truncation toward zero, saturating (NaN is 0).
  const auto to_rows = [](float v) { return core::sat_cast<std::int32_t>(v); };
  // Whole columns, so the picture moves in pixel steps. At speed 1, 2.5 s gives 10 columns of 64
  // or 15 of 96, the same share of the width.
  const std::int32_t scroll = to_rows(number(f.look, kPixels, "vitesse") * 4.0f * f.time * s);
  const std::uint64_t decor = choice(f.look, kPixels, "decor");
  const bool moon = choice(f.look, kPixels, "astre") == 1;
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const float flash = st.flash;
  const float r2 = (1.0f + 0.3f * flash) * 36.0f * s * s;
  const float tile = 0.95f * cell;

  st.batch.instances.clear();
  for (std::uint32_t col = 0; col < columns; ++col) {
    const auto p = static_cast<std::int32_t>(col);
    // The relief is read at the scrolled column and the spectrum at the screen column, so the land
    // slides past while the bands stay in place.
    const std::int32_t r = scrolled_column(p, scroll);
    const float fr = static_cast<float>(r);
    // Column 32 of 64 gives h = 31.5, an even blend of bands 31 and 32.
    const float h = std::fmin(static_cast<float>(col) / fcols, 1.0f) * 63.0f;
    const float kf = std::floor(h);
    const std::size_t k = band(kf);
    const float level = f.spectrum[k] * (1.0f - (h - kf)) + f.spectrum[std::min<std::size_t>(k + 1, 63)] * (h - kf);
    float top = 0.0f, ground = 0.0f;
    if (decor == 1) {
      // Floor before the cast keeps negative columns apart: on the 64 grid, -4 to -1 are building
      // -1, where truncation alone would merge most of them into building 0.
      const std::int32_t building = to_rows(std::floor(fr / (4.0f * s)));
      const float height = (0.5f * corner_hash(building, 1, 2) + 0.5f) * 12.0f;
      top = (height + 6.0f * level * f.reactivity) * s;
      ground = 3.0f * s;
    } else if (decor == 2) {
      top = (1.5f * std::sin(0.25f * fr / s + 2.0f * f.time) + 4.0f * level * f.reactivity + 5.0f) * s;
      ground = 2.0f * s;
    } else {
      const float w1 = noise3(glm::vec3(0.08f * fr / s, 0.0f, 0.0f));
      // The offset of 5 samples another line of the noise, so the ground does not copy the ridge
      // above it.
      const float w2 = noise3(glm::vec3(0.15f * fr / s, 5.0f, 0.0f));
      top = (6.0f * w1 + 8.0f + 6.0f * level * f.reactivity) * s;
      ground = (3.0f * w2 + 4.0f) * s;
    }
    const std::int32_t u = to_rows(top), g = to_rows(ground);
    const float x = (static_cast<float>(col) + 0.5f) * cell - 4.3f;
    const float dc = static_cast<float>(col) - 44.0f * s;
    for (std::uint32_t row = 0; row < rows; ++row) {
      const auto i = static_cast<std::int32_t>(row);
      glm::vec3 colour;
      // Ground is tested first, so it wins wherever it stands higher than the relief.
      if (i < g) {
        colour = 0.6f * a;  // ground
      } else if (i < u) {
        colour = 0.3f * a;
        if (decor == 1 && i % 2 == 0 && corner_hash(r, i, 4) > 0.3f) colour = 0.8f * b;  // a lit window
      } else {
        const float dr = static_cast<float>(i) - 24.0f * s;
        const bool disc = r2 > dr * dr + dc * dc;
        // The crescent is the disc less an equal disc moved 1.5 rows up and 2.5 columns left. On
        // the 64 grid at dr = 0 without flash, dc = 5 gives 58.5 against 36 and is lit, while dc =
        // -5 gives 8.5 and is cut. A cut cell goes on to the star test.
        if (moon && disc && !(r2 > (dr - 1.5f * s) * (dr - 1.5f * s) + (dc + 2.5f * s) * (dc + 2.5f * s))) {
          colour = glm::vec3(0.9f * (1.0f + flash));  // the crescent
        } else if (!moon && disc) {
          colour = (1.0f + flash) * b;
        } else if (static_cast<float>(i) > 18.0f * s && corner_hash(p, i, 3) > 0.96f) {
          colour = glm::vec3(f.treble + 0.6f);  // a star, on the unscrolled column
        } else {
          continue;  // open sky: the background shows
        }
      }
      const float bump = i < u ? 0.1f * flash : 0.0f;
      ShapeInstance in;
      // The offsets 4.3 and 2.42 are half the picture's width and height (36 rows of 0.134 make
      // 4.84), which centres it on the origin.
      in.transform = Affine(glm::vec3(tile, 0, 0), glm::vec3(0, tile, 0), glm::vec3(0, 0, 1),
                            glm::vec3(x, (static_cast<float>(i) + 0.5f) * cell - 2.42f + bump, 0.0f));
      in.colour = colour;
      st.batch.instances.push_back(in);
    }
  }
  st.batch.write(world.meshes);
}

}  // namespace web::lot2
