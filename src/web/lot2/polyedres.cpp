// "polyedres": regular solids nested about the origin, each turning at its
// own rate, swelling with the bass and springing apart on the beat; drawn
// as wireframes, or as lit translucent solids.
#include <cmath>

#include "web/lot2/batches.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
constexpr std::string_view kPolyedresKind = "polyedres";

Shape tetrahedron(float radius) {
  // Four alternate corners of a cube. Each triangle is counter-clockwise seen from outside, so
  // facet normals taken from the winding point outward; keep that order when editing the indices.
  static constexpr float coords[] = {1, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1, -1};
  static constexpr std::uint32_t triangles[] = {2, 1, 0, 0, 3, 2, 1, 3, 0, 2, 3, 1};
  return flat_polyhedron(coords, triangles, radius);
}
}  // namespace

// Both lists run from the innermost solid to the outermost, and the place in the list matters: the
// builder keeps the first ones, and the animator uses the place as shape index, rate and colour
// share.
std::vector<Shape> polyedres_shapes(bool reversed) {
  std::vector<Shape> s;
  s.reserve(5);
  if (reversed) {
    s.push_back(icosahedron(0.5f));
    s.push_back(dodecahedron(0.8f));
    s.push_back(icosahedron(1.1f));
    s.push_back(cuboid(1.6f, 1.6f, 1.6f));
    s.push_back(tetrahedron(1.9f));
  } else {
    s.push_back(tetrahedron(0.6f));
    s.push_back(cuboid(1.2f, 1.2f, 1.2f));
    s.push_back(icosahedron(1.0f));
    s.push_back(dodecahedron(1.0f));
    s.push_back(icosahedron(1.6f));
  }
  return s;
}

AnimBox build_polyedres(BuildCtx& ctx) {
  auto s = std::make_unique<PolyedresState>();
  s->count = count(ctx.look, kPolyedresKind, "n", 1);  // at most 5
  std::vector<Shape> shapes = polyedres_shapes(number(ctx.look, kPolyedresKind, "inverse") >= 0.5f);
  // Drops the outermost solids. The count is between 1 and 5 and the list holds five, so this does
  // not add empty shapes.
  shapes.resize(s->count);
  const bool solid = choice(ctx.look, kPolyedresKind, "rendu") == 1;
  MatSpec spec;
  spec.colour = glm::vec3(1.0f);
  spec.size = 1.0f;
  spec.fog = true;
  if (solid) {
    // The lit solids replace the scene's environment with their own; the wireframe branch leaves
    // ctx.env as it was.
    ctx.env = SceneEnv{};
    ctx.env.rows = {glm::vec3(0.4f), glm::vec3(4.0f, 7.0f, 5.0f), glm::vec3(2.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                    glm::vec3(0.0f)};
    spec.mode = 0;
    spec.opacity = 0.55f;
    spec.pair = glm::vec2(0.4f, 0.3f);
    spec.flags = kFlagSoft | kFlagGlow;
    spec.blend = 1;
  } else {
    spec.mode = 1;
    spec.opacity = 1.0f;
    spec.pair = glm::vec2(1.0f, 0.0f);
    spec.flags = kFlagGlow;
    spec.blend = 3;
  }
  const gfx::Handle<WebMat> m = add_material(ctx, spec);
  s->batch = ShapeBatch::spawn(ctx, std::move(shapes), !solid, m);
  return AnimBox(s.release());
}

void PolyedresState::animate(const FrameCtx& frame, AnimWorld& world) { animate_polyedres(*this, frame, world); }

void animate_polyedres(PolyedresState& s, const FrameCtx& f, AnimWorld& world) {
  // rising is called first so that it sees the beat on every frame, even while "deplier" is off;
  // swapping the two conditions would skip it then.
  if (rising(s.last_beat, f.beat, 0.6f) && number(f.look, kPolyedresKind, "deplier") >= 0.5f) s.unfold = 1.0f;
  // Decay by elapsed time rather than by frame: about 5% of the spring is left after one second at
  // any frame rate.
  s.unfold *= std::exp(-3.0f * f.dt);

  // The angles are a product of the clock and the speed, not a running sum, so changing "vitesse"
  // during a scene jumps to another pose.
  const float w = f.time * number(f.look, kPolyedresKind, "vitesse");
  const float alpha = 0.2f * w;
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const float n = static_cast<float>(s.count);
  s.batch.instances.clear();
  for (std::size_t i = 0; i < s.count; ++i) {
    // Runs from 0 to just under 1: with five solids it is 0, 0.2, 0.4, 0.6 and 0.8, so the
    // outermost keeps a fifth of the first colour.
    const float share = static_cast<float>(i) / n;
    const float beta = (i % 2 == 0 ? 0.3f : -0.3f) * w;
    const float gamma = 0.4f * w * (1.0f + share);
    const glm::mat3 q = rot_x(beta) * rot_y(gamma) * rot_z(alpha);
    // The outer solids spring further, which opens the gaps between them. With bass, reactivity,
    // unfold and "ecart" all at 1, the innermost of five grows to 1.6 and the outermost to 2.4.
    const float scale =
        1.0f + 0.3f * f.bass * f.reactivity + (share + 0.3f) * s.unfold * number(f.look, kPolyedresKind, "ecart");
    const glm::vec3 colour = (1.5f * f.treble + 0.5f + s.unfold) * (a * (1.0f - share) + b * share);
    ShapeInstance in;
    // Scaling all three columns alike keeps the solids undistorted, and the zero translation keeps
    // them concentric.
    in.transform = Affine(q[0] * scale, q[1] * scale, q[2] * scale, glm::vec3(0.0f));
    in.shape = i;
    in.colour = colour;
    s.batch.instances.push_back(in);
  }
  s.batch.write(world.meshes);
}

}  // namespace web::lot2
