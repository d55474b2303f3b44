// "sphere-pulsante": a closed surface whose vertices the spectrum pushes out
// along their normals, band by latitude and modulated by moving noise,
// shading from colour A at rest to colour B on the spikes; faceted (lit by
// the facets of the moved surface) or smooth (its rest normals).
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "core/finite.h"
#include "web/lot2/fields.h"
#include "web/lot2/noise.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kPulsingKind = "sphere-pulsante";

Shape rounded_cube() {
  Shape s = sphere(1.6f, 96, 64, kPi);
  for (std::size_t i = 0; i < s.positions.size(); ++i) {
    const glm::vec3 p = s.positions[i];
    // The largest coordinate, so p / m lies on the cube of half-side 1; the floor of 0.001 avoids
    // dividing by 0 at the origin.
    const float m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), 0.001f});
    // A mix of the cube and the sphere: (1.6, 0, 0) goes to 1.39 along x, while the corners stay
    // further out, which rounds the edges.
    const glm::vec3 q = 0.75f * p / m + 0.4f * p;
    s.positions[i] = q;
    const float len = glm::length(q);
    // The normal is the direction from the centre, not the true normal of the rounded face, so the
    // spikes spread out radially.
    s.normals[i] = std::isfinite(len) && len > 0.0f ? q / len : glm::vec3(0.0f);
  }
  return s;
}

}  // namespace

float pulse_spike(const std::array<float, 64>& spectrum, const glm::vec3& n, float e, bool spiky) {
  const float ny = std::fabs(n.y);
  // The poles read band 0 and the equator band 63; n.y = 0.5 gives 31.5, between two bands.
  const float l = (ny < 1.0f ? 1.0f - ny : 0.0f) * 63.0f;  // NaN reads as a pole
  const float level = spectrum_at(spectrum, l);
  const float g = noise3({3.0f * n.x + e, 3.0f * n.y + e, 3.0f * n.z + e});
  // Moves the noise from [-1, 1] to [0, 1], so it can lower the band's level but not raise it or
  // turn it negative.
  const float h = (0.5f * g + 0.5f) * level;
  // The cube flattens low values and sharpens high ones: 0.5 becomes 0.375 and 1 becomes 3, with
  // the crossover near 0.58.
  return spiky ? 3.0f * h * h * h : h;
}

AnimBox build_sphere_pulsante(BuildCtx& ctx) {
  ctx.env = SceneEnv{};
  ctx.env.rows = {glm::vec3(0.35f), glm::vec3(4.0f, 7.0f, 5.0f), glm::vec3(2.2f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  auto s = std::make_unique<SpherePulsanteAnim>();
  const std::uint64_t form = choice(ctx.look, kPulsingKind, "forme");
  s->shape = form == 1 ? rounded_cube() : form == 2 ? torus(1.3f, 0.55f, 48, 96) : sphere(1.6f, 96, 64, kPi);
  // The animator needs one normal per vertex. A shape without them gets directions from the
  // origin, and a vertex at the origin gets a zero normal, which keeps it still.
  if (s->shape.normals.size() != s->shape.positions.size()) {
    s->shape.normals.resize(s->shape.positions.size());
    for (std::size_t i = 0; i < s->shape.positions.size(); ++i) {
      const float len = glm::length(s->shape.positions[i]);
      s->shape.normals[i] = len > 0.0f ? s->shape.positions[i] / len : glm::vec3(0.0f);
    }
  }
  s->smooth = !(number(ctx.look, kPulsingKind, "facettes") >= 0.5f);
  s->surface = spawn_preset(ctx, s->smooth ? 3 : 2);
  return AnimBox(s.release());
}

void SpherePulsanteAnim::animate(const FrameCtx& frame, AnimWorld& world) {
  animate_sphere_pulsante(*this, frame, world);
}

void animate_sphere_pulsante(SpherePulsanteAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float amp = number(f.look, kPulsingKind, "amplitude") * f.reactivity;
  const float e = f.time * number(f.look, kPulsingKind, "vitesse") * 0.3f;
  const bool spiky = choice(f.look, kPulsingKind, "pics") == 1;
  const std::size_t n = std::min(s.shape.positions.size(), s.shape.normals.size());
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  const float breath = 0.08f * f.beat;

  // Shared by both branches: returns the moved point and writes its colour. The colour reaches B
  // at h = 0.5, well before the tallest spikes; breath moves the whole surface on the beat, even
  // where the spectrum is silent.
  const auto moved = [&](std::size_t i, glm::vec3& colour) {
    const glm::vec3& p = s.shape.positions[i];
    const glm::vec3& nrm = s.shape.normals[i];
    const float h = pulse_spike(f.spectrum, nrm, e, spiky);
    // fmin returns its other argument when one is NaN, so a height that is not a number takes
    // colour B here.
    const float j = std::fmin(2.0f * h, 1.0f);
    colour = (1.0f - j) * ca + j * cb;
    return p + nrm * (breath + 0.9f * amp * h);
  };

  if (s.smooth) {
    Geometry& g = s.geometry;
    g.topology = gfx::Topology::Triangles;
    g.positions.resize(n);
    g.colours.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      glm::vec3 c;
      const glm::vec3 q = moved(i, c);
      // As the writers do: a point out of reach at the origin, a colour that
      // is not a number black.
      const bool near = std::fabs(q.x) <= kFarthest && std::fabs(q.y) <= kFarthest && std::fabs(q.z) <= kFarthest;
      // Comparisons with NaN are false, so a point that is not a number lands at the origin too.
      g.positions[i] = near ? q : glm::vec3(0.0f);
      g.colours[i] = core::finite(c) ? glm::vec4(c, 1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // Copied unchanged from the shape: the lighting follows the rest surface and does not pick out
    // the spikes.
    g.normals.assign(s.shape.normals.begin(), s.shape.normals.begin() + static_cast<std::ptrdiff_t>(n));
    g.indices = s.shape.indices;
    s.surface.upload(world.meshes, g);
    return;
  }
  s.points.resize(n);
  for (std::size_t i = 0; i < n; ++i) s.points[i].position = moved(i, s.points[i].colour);
  write_colored_mesh(s.surface, world.meshes, s.points, s.shape.indices);
}

}  // namespace web::lot2
