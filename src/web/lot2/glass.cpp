// "verre" and "glitch-3d": many copies of one small solid, placed, turned
// and coloured every frame.
#include <cmath>

#include "web/lot2/batches.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
constexpr std::string_view kVerre = "verre";
constexpr std::string_view kGlitch = "glitch-3d";
// glitch_slice returns indices up to kSlices - 1, and these index the state's slices array
// directly.
constexpr std::size_t kSlices = 40;

// A cut stone: a crown (apex at y = 0.5) on a pavilion turned upside down
// (point at y = -1), both meeting at the girdle y = 0.
Shape diamond() {
  Shape crown = shifted(cone(0.4f, 0.5f, 8), glm::vec3(0.0f, 0.25f, 0.0f));
  Shape pavilion = cone(0.4f, 1.0f, 8);
  // Taken before the pavilion is appended, because its indices count from its own first vertex and
  // must be moved past the crown's.
  const auto base = static_cast<std::uint32_t>(crown.positions.size());
  for (std::size_t i = 0; i < pavilion.positions.size(); ++i) {
    const glm::vec3 p = pavilion.positions[i], n = pavilion.normals[i];
    // Base y = -0.5 goes to 0 and apex y = 0.5 to -1. Z is negated along with Y so that this is a
    // rotation: negating Y alone would mirror the cone and reverse the winding of its triangles.
    crown.positions.emplace_back(p.x, -p.y - 0.5f, -p.z);  // half a turn about X, then down
    crown.normals.push_back(normalise(glm::vec3(n.x, -n.y, -n.z)));
    crown.uvs.push_back(i < pavilion.uvs.size() ? pavilion.uvs[i] : glm::vec2(0.0f));
  }
  for (const std::uint32_t i : pavilion.indices) crown.indices.push_back(i + base);
  return crown;
}
}  // namespace

AnimBox build_verre(BuildCtx& ctx) {
  auto s = std::make_unique<VerreAnim>();
  const std::size_t n = count(ctx.look, kVerre, "n", 3);  // at most 200
  s->pieces.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    float r[7];
    // All seven draws are made first, in a fixed order. Adding or removing one changes every later
    // piece for the same generator state.
    for (float& v : r) v = ctx.rng.next_f32();
    GlassPiece p;
    p.position = glm::vec3((r[0] - 0.5f) * 9.0f, (r[1] - 0.5f) * 5.0f, (r[2] - 0.5f) * 5.0f);
    // Equal steps of height cover equal areas of a sphere, hence the even spread. A draw of 0.75
    // gives y = 0.5 and across = 0.87. The fmax keeps rounding from handing sqrt a negative
    // number.
    const float y = 2.0f * r[3] - 1.0f, across = std::sqrt(std::fmax(1.0f - y * y, 0.0f)), phi = kTurn * r[4];
    p.axis = glm::vec3(across * std::cos(phi), y, across * std::sin(phi));  // uniform on the sphere
    p.speed = r[5] + 0.3f;
    p.band = static_cast<std::uint64_t>(std::floor(r[6] * 60.0f));
    s->pieces.push_back(p);
  }
  ctx.env = SceneEnv{};
  ctx.env.rows = {glm::vec3(0.2f), glm::vec3(3.0f, 6.0f, 5.0f), glm::vec3(2.5f), glm::vec3(-4.0f, -2.0f, 3.0f),
                  glm::vec3(1.2f)};
  MatSpec spec;
  spec.mode = 0;
  spec.opacity = 0.75f;
  spec.pair = glm::vec2(0.05f, 0.9f);
  spec.flags = kFlagSoft | kFlagGlow;
  spec.blend = 1;
  spec.fog = true;
  s->material = add_material(ctx, spec);
  // The form and the number of pieces are read at build only; animate_verre reads the other
  // settings again each frame.
  const std::uint64_t form = choice(ctx.look, kVerre, "forme");
  std::vector<Shape> shapes;
  if (form == 1)
    shapes.push_back(cuboid(0.6f, 0.6f, 0.6f));
  else if (form == 2)
    shapes.push_back(diamond());
  else
    shapes.push_back(cone(0.35f, 1.4f, 3));  // a prism
  s->batch = ShapeBatch::spawn(ctx, std::move(shapes), false, s->material);
  return AnimBox(s.release());
}

void VerreAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_verre(*this, frame, world); }

void animate_verre(VerreAnim& s, const FrameCtx& f, AnimWorld& world) {
  if (WebMat* m = world.mats.get_mut(s.material)) {
    m->opacity = 1.0f - number(f.look, kVerre, "transparence");
    m->scene_values[4].y = number(f.look, kVerre, "reflets");
  }
  // The angle comes straight from the clock and is not accumulated, so changing "vitesse" moves
  // the pieces to a new angle at once.
  const float turn = f.time * number(f.look, kVerre, "vitesse");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  s.batch.instances.clear();
  for (const GlassPiece& p : s.pieces) {
    const float w = f.spectrum[std::min<std::uint64_t>(p.band, 63)];
    // A quaternion takes half the angle: speed 1 with a turn of pi gives half = pi/2, which is
    // half a turn about the axis. The axis must have length 1 for the result to be a pure
    // rotation.
    const float half = 0.5f * p.speed * turn;
    const glm::quat q(std::cos(half), p.axis * std::sin(half));
    const float light = 2.0f * f.treble * w + 0.6f;
    // Only the colour mix is capped at 1, to stay between a and b; the light and the scale keep
    // following w above that.
    const float m = std::fmin(w, 1.0f);
    ShapeInstance in;
    in.transform = affine(q, 0.8f + 0.6f * w * f.reactivity, p.position);
    in.colour = light * (m * b + (1.0f - m) * a);
    s.batch.instances.push_back(in);
  }
  s.batch.write(world.meshes);
}

// Walks a cubic lattice centred on the origin and keeps the points close to the chosen surface,
// giving a hollow shell. The spacing goes out through step, since the caller sizes its cubes from
// it.
std::vector<glm::vec3> glitch_lattice(std::uint64_t shape, std::uint64_t size, float& step) {
  int n = 14;
  step = 0.12f;
  if (size == 2) {
    n = 20;
    step = 0.08f;
  } else if (size == 0) {
    n = 9;
    step = 0.18f;
  }
  std::vector<glm::vec3> out;
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j)
      for (int k = -n; k <= n; ++k) {
        const glm::vec3 p = glm::vec3(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)) * step;
        bool in = false;
        if (shape == 0) {
          in = std::fabs(glm::length(p) - 1.6f) < 0.8f * step;
        } else if (shape == 1) {
          // The largest coordinate is constant over the faces of a cube. The band is 1.2 steps
          // wide, more than the lattice spacing, so a layer cannot fall between its bounds.
          const float m = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
          in = 1.55f < m && m < 1.55f + 1.2f * step;
        } else {
          // Distance from a circle of radius 1.2 in the XZ plane, the core of a torus with a tube
          // of radius 0.5. At (1.7, 0, 0) ring is 0.5, exactly on the surface.
          const float ring = std::sqrt(p.x * p.x + p.z * p.z) - 1.2f;
          in = std::fabs(std::sqrt(ring * ring + p.y * p.y) - 0.5f) < 0.8f * step;
        }
        if (in) out.push_back(p);
      }
  return out;
}

// Cuts y from -2 to 2 into 40 slices 0.1 high: y = 0 falls in slice 20. The negated test sends NaN
// and anything below to slice 0 before the cast, which would be undefined for them, and fmin holds
// the top at 39.
std::size_t glitch_slice(float y) {
  const float q = (y + 2.0f) * 0.25f * static_cast<float>(kSlices);
  if (!(q > 0.0f)) return 0;
  return static_cast<std::size_t>(std::fmin(q, static_cast<float>(kSlices - 1)));
}

AnimBox build_glitch_3d(BuildCtx& ctx) {
  auto s = std::make_unique<Glitch3dAnim>();
  float step = 0.12f;
  s->cubes = glitch_lattice(choice(ctx.look, kGlitch, "forme"), choice(ctx.look, kGlitch, "cubes"), step);
  // A tenth of the spacing is left as a gap between neighbouring cubes.
  const float side = 0.9f * step;
  std::vector<Shape> shapes;
  shapes.push_back(cuboid(side, side, side));
  s->batch = spawn_lit_batch(ctx, std::move(shapes), 0.4f, 0.3f);
  s->batch.instances.reserve(s->cubes.size());
  return AnimBox(s.release());
}

void Glitch3dAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_glitch_3d(*this, frame, world); }

void animate_glitch_3d(Glitch3dAnim& s, const FrameCtx& f, AnimWorld& world) {
  if (rising(s.last_beat, f.beat, 0.7f)) {
    const float often = number(f.look, kGlitch, "frequence");
    const float amp = number(f.look, kGlitch, "amplitude");
    for (float& o : s.slices) {
      // Written as a negation so that a NaN frequency chooses no slice. A skipped slice uses one
      // random draw, a chosen one two.
      if (!(often > world.rng.next_f32())) continue;  // a slice not chosen keeps its offset
      const float next = amp * (world.rng.next_f32() - 0.5f) * 1.6f;
      if (std::isfinite(next)) o = next;
    }
  }
  // An exponential of the elapsed time fades equally at any frame rate, as two half steps multiply
  // to one whole. After 0.25 s about 37% of an offset is left.
  const float decay = std::exp(-4.0f * f.dt);
  for (float& o : s.slices) o *= decay;

  const std::uint64_t mode = choice(f.look, kGlitch, "tranches");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  glm::vec3 struck = 1.5f * b;
  s.batch.instances.resize(s.cubes.size());
  for (std::size_t i = 0; i < s.cubes.size(); ++i) {
    const glm::vec3 p = s.cubes[i];
    const float o = s.slices[glitch_slice(p.y)];
    const float v = f.spectrum[i % 60];
    // No shape of glitch_lattice keeps the origin, so p always has a direction to push along.
    const glm::vec3 out = normalise(p);
    const float e = std::fmin(v, 1.0f);
    const glm::vec3 base = (1.0f - e) * a + e * b;
    glm::vec3 colour = base;
    // The struck colour goes out while the slice is still sliding back: an offset of 0.4 takes
    // about half a second to decay to 0.05.
    if (std::fabs(o) > 0.05f) {
      if (mode == 2)
        colour = glm::vec3(1.0f) - base;
      else if (mode == 1)
        colour = glm::vec3(1.5f);
      else
        colour = struck;
    }
    ShapeInstance& in = s.batch.instances[i];
    // The axes stay those of the identity, so the cubes never turn or scale: they move outwards
    // with their band, then sideways along X with their slice.
    in.transform = Affine(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1),
                          p + out * 0.2f * v * f.reactivity + glm::vec3(o, 0.0f, 0.0f));
    in.shape = 0;
    in.colour = colour;
  }
  s.batch.write(world.meshes);
}

}  // namespace web::lot2
