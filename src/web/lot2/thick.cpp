// "tesseract" and "couloir": scenes of thick lines (shading mode 11).
#include <cmath>

#include "web/geometry.h"
#include "web/lot2/scenes.h"
#include "web/params.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

// Each frame both scenes rebuild their whole list of line segments on the CPU and hand it to
// write_quads, which fills the mesh spawned by the build function. The tesseract keeps no motion
// state: its angles come straight from the clock and the sound, and its points are turned in four
// dimensions before being projected to three. The couloir does keep state, the depth of each
// frame, its current shape and the last beat count, and moves it on by the time step.
constexpr std::string_view kTesseract = "tesseract";
constexpr std::string_view kCouloir = "couloir";

}  // namespace

AnimBox build_tesseract(BuildCtx& ctx) {
  auto s = std::make_unique<TesseractAnim>();
  s->edges = spawn_ribbon_mesh(ctx);
  s->vertices = spawn_mesh(ctx, 0.1f, true);
  // The number of copies is read only here; animate_tesseract uses the stored count.
  s->count = count(ctx.look, kTesseract, "n", 1);  // at most 4
  return AnimBox(s.release());
}

void TesseractAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_tesseract(*this, frame, world); }

void animate_tesseract(TesseractAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float theta = 0.5f * f.time * number(f.look, kTesseract, "vitesse") + 0.3f * f.bass;
  const float beta = 0.7f * theta;
  const bool twice = choice(f.look, kTesseract, "plans") == 1;
  const bool sphere = choice(f.look, kTesseract, "dimension") == 1;
  const float pulse = 1.0f + 0.1f * f.beat;
  const float light = f.treble + 0.6f;
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const float cb = std::cos(beta), sb = std::sin(beta);

  s.segments.clear();
  s.dots.clear();
  for (std::size_t j = 0; j < s.count; ++j) {
    // Copies differ by one radian and shrink with j: the radii are 1.4, 0.875, 0.636 and 0.5.
    const float alpha = theta + static_cast<float>(j);
    const float r = 1.4f / (1.0f + 0.6f * static_cast<float>(j));
    const float ca = std::cos(alpha), sa = std::sin(alpha);
    const auto place = [&](glm::vec4 p) {
      if (twice) p = glm::vec4(p.x, p.y * cb - p.z * sb, p.z * cb + p.y * sb, p.w);
      // This turn mixes x and w only and the one above y and z only, so their order does not
      // matter.
      p = glm::vec4(p.x * ca - p.w * sa, p.y, p.z, p.w * ca + p.x * sa);
      // Perspective along w: a larger w looks bigger. A cube corner turned in x and w has w of at
      // most 1.414, so the divisor stays above 1.58 and never reaches zero.
      const float q = 2.5f / (3.0f - p.w);
      return glm::vec3(p) * q * r * pulse;
    };
    if (sphere) {
      for (int ring = 0; ring < 8; ++ring) {
        const float phi = kPi * static_cast<float>(ring) / 8.0f;
        const float t = static_cast<float>(ring) / 8.0f;
        const glm::vec3 colour = ((1.0f - t) * a + t * b) * light;
        glm::vec3 last(0.0f);
        // The 49th point repeats the first, which closes the ring with 48 segments; k = 0 only
        // sets the starting point.
        for (int k = 0; k <= 48; ++k) {
          const float psi = kTurn * static_cast<float>(k) / 48.0f;
          const glm::vec3 p = place(1.4f * glm::vec4(std::sin(phi) * std::cos(psi), std::sin(phi) * std::sin(psi),
                                                     0.6f * std::cos(phi) * std::cos(2.0f * psi),
                                                     0.6f * std::cos(phi) * std::sin(2.0f * psi)));
          if (k > 0) s.segments.push_back({last, p, colour, colour});
          last = p;
        }
      }
      continue;
    }
    std::array<glm::vec3, 16> v{};
    // Bits 0 to 3 of i give the signs of x, y, z and w: corner 5 is (1, -1, 1, -1).
    for (int i = 0; i < 16; ++i)
      v[i] = place(glm::vec4(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, i & 8 ? 1.0f : -1.0f));
    const glm::vec3 inside = (0.8f * a + 0.2f * b) * light, across = b * light;
    // Corners that differ in one bit share an edge. Keeping only the larger partner draws it once:
    // 5 to 7 is kept, 7 to 5 is skipped, which leaves 32 edges. Bit 8 joins the two cubes along w
    // and takes the other colour.
    for (int i = 0; i < 16; ++i)
      for (const int bit : {1, 2, 4, 8})
        if ((i ^ bit) > i) {
          const glm::vec3 c = bit == 8 ? across : inside;
          s.segments.push_back({v[i], v[i ^ bit], c, c});
        }
    if (number(f.look, kTesseract, "sommets") >= 0.5f)
      for (const glm::vec3& p : v) s.dots.push_back({p, 1.5f * b, 1.0f});
  }
  // The width is passed on as stored: the shader bounds it.
  write_quads(s.edges, world.meshes, s.segments, param(f.look.params, kTesseract, "epaisseur"));
  write_billboards(s.vertices, world.meshes, s.dots);
}

AnimBox build_couloir(BuildCtx& ctx) {
  auto s = std::make_unique<CouloirAnim>();
  const std::size_t frames = count(ctx.look, kCouloir, "n", 3);  // at most 60
  s->depths.reserve(frames);
  // The frames are spread evenly over 60 units: three give 0, -20 and -40.
  for (std::size_t i = 0; i < frames; ++i)
    s->depths.push_back(-60.0f * static_cast<float>(i) / static_cast<float>(frames));
  s->lines = spawn_ribbon_mesh(ctx);
  return AnimBox(s.release());
}

void CouloirAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_couloir(*this, frame, world); }

namespace {

// The outline of a frame shape (0 rectangle, 1 arch, other triangle).
std::span<const glm::vec2> outline(std::size_t shape) {
  // The outlines are static because the returned span only points at them and must outlive the
  // call.
  static const glm::vec2 rectangle[] = {{-2, -1.5f}, {2, -1.5f}, {2, 1.5f}, {-2, 1.5f}};
  static const glm::vec2 triangle[] = {{-2.2f, -1.6f}, {2.2f, -1.6f}, {0, 2}};
  static const std::array<glm::vec2, 19> arch = [] {
    std::array<glm::vec2, 19> p{};
    p[0] = {-1.8f, -1.6f};
    p[1] = {1.8f, -1.6f};
    p[2] = {1.8f, 0.2f};
    // Indices 3 to 17 hold the inner points of a half ellipse whose two ends are p[2] and p[18]; k
    // = 8 is the top, at y = 1.6.
    for (int k = 1; k <= 15; ++k)
      p[static_cast<std::size_t>(2 + k)] = {1.8f * std::cos(kPi * static_cast<float>(k) / 16.0f),
                                            0.2f + 1.4f * std::sin(kPi * static_cast<float>(k) / 16.0f)};
    p[18] = {-1.8f, 0.2f};
    return p;
  }();
  if (shape == 0) return rectangle;
  if (shape == 1) return arch;
  return triangle;
}

}  // namespace

void animate_couloir(CouloirAnim& s, const FrameCtx& f, AnimWorld& world) {
  const std::uint64_t forms = choice(f.look, kCouloir, "formes");
  if (forms != 0) {
    // A fixed form wins over the beat: 1, 2 and 3 give shapes 0, 1 and 2, and anything larger
    // gives 2.
    s.shape = static_cast<std::size_t>(std::min<std::uint64_t>(forms - 1, 2));
  } else if (!s.last_beats) {
    // The first frame only records the beat count, so the scene does not start with a change of
    // shape.
    s.last_beats = f.beats;
  } else if (*s.last_beats != f.beats) {
    // Recorded even when change_beat is off, so turning it on later does not act on an old beat.
    s.last_beats = f.beats;
    if (number(f.look, kCouloir, "change_beat") >= 0.5f) s.shape = (s.shape + 1) % 3;
  }
  const float advance = number(f.look, kCouloir, "vitesse") * (10.0f * f.bass * f.reactivity + 4.0f) * f.speed * f.dt;
  const float bends = number(f.look, kCouloir, "virages");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const std::span<const glm::vec2> pts = outline(s.shape);

  s.segments.clear();
  s.segments.reserve(s.depths.size() * pts.size());
  for (std::size_t i = 0; i < s.depths.size(); ++i) {
    float z = s.depths[i] + advance;
    // A frame that passes z = 4 goes back by the full 60 units, which keeps the spacing: 4.5
    // becomes -55.5.
    if (z > 4.0f) z -= 60.0f;
    if (std::isfinite(z)) s.depths[i] = z;  // a step that is not a number leaves the frame where it was
    z = s.depths[i];
    // Zero from z = 0 forward and growing with distance, so near frames stay centred while far
    // ones swing: at z = -50 it is 4.
    const float bend = std::fmax(-0.08f * z, 0.0f);
    const float dx = std::sin(0.08f * z + 0.5f * f.time) * bends * bend;
    const float dy = 0.5f * std::cos(0.05f * z + 0.3f * f.time) * bends * bend;
    const float sv = f.spectrum[(5 * i) % 60];
    const float scale = 1.0f + 0.25f * sv;
    const float fade = std::clamp(1.0f + z / 60.0f, 0.0f, 1.0f);
    const float m = std::fmin(0.3f * sv + fade, 1.0f);
    const glm::vec3 colour = ((1.0f - m) * a + m * b) * fade;
    for (std::size_t k = 0; k < pts.size(); ++k) {
      // The modulo joins the last point to the first and closes the outline.
      const glm::vec2 p = pts[k], q = pts[(k + 1) % pts.size()];
      s.segments.push_back({{p.x * scale + dx, p.y * scale + dy, z}, {q.x * scale + dx, q.y * scale + dy, z}, colour, colour});
    }
  }
  write_quads(s.lines, world.meshes, s.segments, param(f.look.params, kCouloir, "epaisseur"));
}

}  // namespace web::lot2
