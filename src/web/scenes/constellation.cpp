// "constellation": glowing points spread evenly over a sphere, a torus or a
// cube, breathing with the sound: each moves in and out along its own
// direction with the band its height picks, a slow ripple, the beat and an
// optional breathing; the point size flickers with the treble. In wire
// looks nearby points are joined by lines that follow them.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/params.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "constellation";

}  // namespace

std::vector<std::uint32_t> near_pairs(std::span<const glm::vec3> points, float limit) {
  std::vector<std::uint32_t> pairs;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 a = points[i];
    for (std::size_t k = i + 1; k < n; ++k) {
      const float dx = points[k].x - a.x, dy = points[k].y - a.y, dz = points[k].z - a.z;
      if (dx * dx + dy * dy + dz * dz < limit) {
        pairs.push_back(static_cast<std::uint32_t>(i));
        pairs.push_back(static_cast<std::uint32_t>(k));
      }
    }
  }
  return pairs;
}

AnimBox build_constellation(BuildCtx& ctx) {
  const std::uint64_t count = web::count(ctx.look, kKind, "n", 10);
  const std::uint64_t form = choice(ctx.look, kKind, "forme");
  auto c = std::make_unique<Constellation>();
  c->points.reserve(count);
  c->phases.reserve(count);
  const float last = static_cast<float>(count - 1);
  for (std::uint64_t i = 0; i < count; ++i) {
    const float fi = static_cast<float>(i);
    const float y = 1.0f - 2.0f * fi / last;
    const float r = std::sqrt(std::fmax(1.0f - y * y, 0.0f));
    const float th = 2.3999631f * fi;
    glm::vec3 p(r * std::cos(th), y, r * std::sin(th));
    if (form == 1) {
      const float phi = std::atan2(p.z, p.x);
      const float a = 2.0f * std::asin(std::clamp(p.y, -1.0f, 1.0f));
      const float rho = 0.75f + 0.3f * std::cos(a);
      p = glm::vec3(rho * std::cos(phi), 0.3f * std::sin(a), rho * std::sin(phi));
    } else if (form == 2) {
      p = p * 0.62f / std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), 0.001f});
    }
    c->points.push_back(p);
    c->phases.push_back(std::fabs(p.y));
  }
  c->point_material =
      add_material(ctx, MatSpec{.mode = 2, .colour = glm::vec3(ctx.palette[2]), .size = 0.06f, .fog = true});
  c->point_mesh = spawn_mesh(ctx, ctx.root, points_geometry(c->points), c->point_material).second;
  if (ctx.look.wire) {
    // The link length decides how many pairs are joined, up to every pair
    // of the 2000 points (two million lines) for a stored value far past
    // the slider's: it is read no longer than the slider goes.
    const ParamSpec* spec = param_spec(kKind, "liens");
    const float liens = std::fmin(std::fabs(number(ctx.look, kKind, "liens")), spec ? spec->max : 2.0f);
    const float limit = (900.0f / static_cast<float>(count)) * 0.022f * liens * liens;
    Geometry links;
    links.topology = gfx::Topology::Lines;
    links.positions = c->points;
    links.indices = near_pairs(c->points, limit);
    const gfx::Handle<WebMat> link_mat = add_material(
        ctx, MatSpec{.mode = 1, .colour = glm::vec3(ctx.palette[1]), .opacity = 0.4f, .blend = 1, .fog = true});
    c->link_mesh = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(std::move(links)), link_mat).second;
  }
  c->drawn.resize(count);
  return AnimBox(c.release());
}

void Constellation::animate(const FrameCtx& frame, AnimWorld& world) { animate_constellation(*this, frame, world); }

void animate_constellation(Constellation& state, const FrameCtx& frame, AnimWorld& world) {
  const std::size_t n = std::min(state.points.size(), state.phases.size());
  state.drawn.resize(n);
  const float t = frame.time;
  const float breath = 0.12f * std::sin(0.8f * t) * number(frame.look, kKind, "respiration");
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 p = state.points[i];
    const float g = 63.0f * std::clamp(0.85f * state.phases[i], 0.0f, 1.0f);
    const float h = std::floor(g), f = g - h;
    const std::size_t b = band(h);
    const float s = (1.0f - f) * frame.spectrum[b] + f * frame.spectrum[std::min<std::size_t>(b + 1, 63)];
    // Bands are never negative; a negative level has no power and counts as none.
    const float l = 1.0f + 0.5f * frame.reactivity * std::pow(std::fmax(s, 0.0f), 1.3f) +
                    0.08f * std::sin(4.0f * p.x + t) * std::cos(4.0f * p.z - 0.7f * t) + 0.05f * frame.beat + breath;
    state.drawn[i] = p * (2.0f * l);
  }
  if (gfx::Mesh* m = world.meshes.get_mut(state.point_mesh)) set_positions(*m, state.drawn);
  if (state.link_mesh)
    if (gfx::Mesh* m = world.meshes.get_mut(*state.link_mesh)) set_positions_colors(*m, state.drawn);
  if (WebMat* m = world.mats.get_mut(state.point_material)) {
    const float treble = frame.treble;
    m->size = number(frame.look, kKind, "taille") * (0.05f + 0.06f * treble) *
              (1.0f + number(frame.look, kKind, "scintillement") * std::fabs(std::sin(23.0f * t)) * treble);
  }
}

}  // namespace web::scenes
