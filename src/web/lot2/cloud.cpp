// "nuage": a cloud of glowing points in a heart, a torus, the surface of a
// cube or a spiral, or sampled from the user's picture (each point keeping
// its pixel's colour); the bass blows them out along random directions and
// they spring back when it falls.
#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "web/geometry.h"
#include "core/finite.h"
#include "web/lot2/fields.h"
#include "web/lot2/noise.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kCloudKind = "nuage";

// Turns random draws into one point of the chosen form: 0 heart, 1 torus, 2 cube surface, and the
// spiral for the rest. Only the heart takes a third draw, so the form decides how far the
// generator has moved when build_nuage goes on to draw the directions.
glm::vec3 shape_point(std::uint64_t form, std::size_t k, Rng& rng) {
  const float r1 = rng.next_f32();
  const float r2 = rng.next_f32();
  if (form == 0) {
    const float r3 = rng.next_f32();
    const float t = kTurn * r1;
    // With r3 from 0 to 1 the heart is scaled by 0.102 to 0.12, which gives the outline a thin
    // fuzzy edge; at full scale it reaches 16 * 0.12 = 1.92 to each side.
    const float k3 = 0.12f * (0.85f + 0.15f * r3);
    const float st = std::sin(t);
    return {16.0f * st * st * st * k3,
            (13.0f * std::cos(t) - 5.0f * std::cos(2.0f * t) - 2.0f * std::cos(3.0f * t) - std::cos(4.0f * t)) * k3,
            (r2 - 0.5f) * 6.0f * k3};
  }
  if (form == 1) {
    // The ring's centre line has radius 2 and the tube 0.7, so the torus spans 1.3 to 2.7 from the
    // Y axis.
    const float a = kTurn * r2, b = kTurn * r1;
    const float R = 2.0f + 0.7f * std::cos(a);
    return {R * std::cos(b), 0.7f * std::sin(a), R * std::sin(b)};
  }
  if (form == 2) {
    const float u = 2.0f * r1 - 1.0f, v = 2.0f * r2 - 1.0f;
    glm::vec3 p;
    // Points are dealt to the six faces in turn by their index, so the face counts differ by at
    // most one whatever the random draws give.
    switch (k % 6) {
      case 0: p = {1.0f, u, v}; break;
      case 1: p = {-1.0f, u, v}; break;
      case 2: p = {u, 1.0f, v}; break;
      case 3: p = {u, -1.0f, v}; break;
      case 4: p = {u, v, 1.0f}; break;
      default: p = {u, v, -1.0f}; break;
    }
    return 1.5f * p;
  }
  // One draw drives angle, radius and height together, so the points lie on a single curve: three
  // turns, radius 0.3 to 2.5, height -1.75 to 1.75.
  const float a = 3.0f * kTurn * r1;
  const float rho = 2.2f * r1 + 0.3f;
  return {rho * std::cos(a), (r1 - 0.5f) * 3.5f, rho * std::sin(a)};
}

}  // namespace

// Walks the picture on a regular grid and returns the pixels worth showing, centred on the origin.
// The early return for n = 0 also protects the division by n below; an empty result makes
// build_nuage fall back to a shape.
std::vector<Candidate> picture_candidates(const gfx::Image& picture, std::size_t n) {
  std::vector<Candidate> out;
  if (!picture.valid() || n == 0) return out;
  const double W = picture.width, H = picture.height;
  // The longer side is fitted to 3.6 units: a 720 x 360 picture gives norm 200, so x starts at
  // -1.8. The floor of 1 keeps a tiny picture from being magnified.
  const float norm = static_cast<float>(std::max(std::max(W, H) / 3.6, 1.0));
  // Aims at roughly 4 visited pixels per wanted point. For 800 x 600 and n = 1000, sqrt(480000 /
  // 4000) = 10.95 gives a step of 10, so 80 * 60 = 4800 visits. The minimum of 1 keeps both loops
  // advancing when the picture has fewer than 4n pixels.
  const std::size_t step =
      std::max<std::size_t>(static_cast<std::size_t>(std::floor(std::sqrt(W * H / (4.0 * static_cast<double>(n))))), 1);
  for (std::uint32_t y = 0; y < picture.height; y += static_cast<std::uint32_t>(step)) {
    for (std::uint32_t x = 0; x < picture.width; x += static_cast<std::uint32_t>(step)) {
      const std::uint8_t* p = picture.pixel(x, y);
      const int sum = p[0] + p[1] + p[2];
      // Pixels at alpha 128 or less are dropped. Nearly opaque ones (250 and up) must also have r
      // + g + b of at least 115, which removes a black background; those between 129 and 249 are
      // kept whatever their colour.
      if (!(p[3] > 128 && (p[3] < 250 || static_cast<float>(sum) / 765.0f > 0.15f))) continue;
      // Image rows grow downwards while y grows upwards, hence the reversed subtraction. Depth
      // stays 0 here, as build_nuage adds it by jitter.
      out.push_back({{(static_cast<float>(x) - static_cast<float>(W / 2)) / norm,
                      (static_cast<float>(H / 2) - static_cast<float>(y)) / norm, 0.0f},
                     glm::vec3(p[0], p[1], p[2]) / 255.0f});
    }
  }
  return out;
}

// Fills home, tints, directions and offsets as parallel arrays of n entries, all indexed by point
// number in animate_nuage. A picture goes first; the form is used when there is no path or when
// the picture yields no candidate.
AnimBox build_nuage(BuildCtx& ctx) {
  auto s = std::make_unique<NuageAnim>();
  const std::size_t n = count(ctx.look, kCloudKind, "n", 10);  // 10 to 5,000
  const std::uint64_t form = choice(ctx.look, kCloudKind, "forme");
  s->home.reserve(n);
  s->tints.reserve(n);

  const auto text = ctx.look.texts.find("image");
  if (text != ctx.look.texts.end() && !text->second.empty()) {
    const std::string& path = text->second;
    core::Result<gfx::Image> picture = gfx::read_image(path);
    std::vector<Candidate> candidates;
    if (picture.ok()) candidates = picture_candidates(*picture, n);
    if (!candidates.empty()) {
      const std::size_t c = candidates.size();
      for (std::size_t k = 0; k < n; ++k) {
        const float r = ctx.rng.next_f32();
        // Pixels are drawn with replacement, so one may serve several points and the jitter below
        // separates them. The modulo keeps the index in range should the float product round up to
        // c.
        const Candidate& pick = candidates[static_cast<std::size_t>(r * static_cast<float>(c)) % c];
        const float jx = ctx.rng.next_f32(), jy = ctx.rng.next_f32(), jz = ctx.rng.next_f32();
        s->home.push_back(pick.position + glm::vec3((jx - 0.5f) * 0.04f, (jy - 0.5f) * 0.04f, (jz - 0.5f) * 0.3f));
        s->tints.push_back({1, pick.colour});
      }
    } else {
      // Without this line a user could not tell why the picture is not used.
      spdlog::warn("nuage de points : image « {} » non utilisée ({}), forme choisie à la place", path,
                   picture.ok() ? std::string("aucun pixel retenu : transparente ou noire") : picture.error());
    }
  }
  if (s->home.empty()) {
    for (std::size_t k = 0; k < n; ++k) {
      s->home.push_back(shape_point(form, k, ctx.rng));
      s->tints.push_back({0, glm::vec3(0.0f)});
    }
  }
  s->directions = random_directions(n, ctx.rng);
  s->offsets.assign(n, glm::vec3(0.0f));
  s->points = spawn_mesh(ctx, 0.07f, true);
  return AnimBox(s.release());
}

void NuageAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_nuage(*this, frame, world); }

// Moves each offset towards its direction times C, then draws the point at home plus offset. The
// homes never change, so a cloud whose bass has gone returns to its exact shape.
void animate_nuage(NuageAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float C = f.bass * f.reactivity * number(f.look, kCloudKind, "dispersion") * 4.0f;
  const float back = number(f.look, kCloudKind, "retour") * 2.5f;
  const float size = number(f.look, kCloudKind, "taille");
  const std::size_t n = std::min(s.offsets.size(), s.home.size());
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  // Two rates, so two decays a frame rather than one exp per point.
  const float out_keep = std::exp(-f.dt * 12.0f), back_keep = std::exp(-f.dt * back);
  s.billboards.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 target = s.directions[i] * C;
    glm::vec3& o = s.offsets[i];
    // Squared lengths suffice to tell whether the point has yet to reach its target distance.
    // Going out uses the fixed rate 12, coming back the user's rate: at dt = 1/60, out_keep is
    // exp(-0.2) = 0.82, so 18% of the gap closes in that frame.
    const float keep = glm::dot(o, o) < glm::dot(target, target) ? out_keep : back_keep;
    const glm::vec3 next = o + (target - o) * (1.0f - keep);
    // A step that is not finite (a stored value past every range) leaves
    // the point where it was, so it never turns into NaN for good.
    if (core::finite(next)) o = next;
    // Points i and i + 60 share a band and so brighten together.
    const float H = f.spectrum[i % 60];
    glm::vec3 colour;
    if (s.tints[i].own) {
      colour = s.tints[i].colour * (H + 0.6f);
    } else {
      // The mix moves from ca to cb as the point flies out or its band gets louder: a length of
      // 0.5 with H = 0.2 gives 0.6. Without the cap at 1 the weight of ca would turn negative.
      const float L = std::fmin(glm::length(o) * 0.8f + H, 1.0f);
      colour = (L * cb + (1.0f - L) * ca) * (H + 0.9f);
    }
    s.billboards[i] = Billboard{s.home[i] + o, colour, size};
  }
  write_billboards(s.points, world.meshes, s.billboards);
}

}  // namespace web::lot2
