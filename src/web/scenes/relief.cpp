// "relief": a landscape made of the spectrum. Forty times a second of
// scaled time a new row of heights is made from the current spectrum,
// mirrored about the centre line (bass in the middle, highs at the sides)
// and shaped as hills, mountains or a canyon; the older rows move one row
// toward or away from the camera. Shading mode 3 colours and fogs the
// terrain; a backdrop (mode 7) covers the view behind it.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "relief";
constexpr float kRowTime = 0.025f;  // scaled seconds per row

struct Size {
  std::uint32_t m, o;
};
constexpr Size kSizes[] = {{55, 35}, {110, 70}, {165, 105}};

}  // namespace

glm::uvec2 relief_grid(std::uint64_t res) {
  const Size s = kSizes[std::min<std::uint64_t>(res, 2)];
  return {s.m, s.o};
}

float relief_height(std::uint32_t k, std::uint32_t m, std::uint64_t style, const std::array<float, 64>& spectrum,
                    float time, float reactivity) {
  const float half = static_cast<float>(m - 1) / 2.0f;
  const float fk = static_cast<float>(k);
  const float b = half > 0.0f ? std::fabs(fk - half) / half : 0.0f;
  const float g = 63.0f * std::clamp(0.85f * std::pow(b, 0.8f), 0.0f, 1.0f);
  const std::size_t h = band(g);
  const float f = g - static_cast<float>(h);
  // Bands are never negative; a negative level has no power and counts as none.
  const float s = std::fmax((1.0f - f) * spectrum[h] + f * spectrum[std::min<std::size_t>(h + 1, 63)], 0.0f);
  const float q = (1.0f - b) * (0.05f + 0.06f * std::sin(0.7f * 110.0f * fk / static_cast<float>(m) + 3.0f * time)) +
                  (1.0f - 0.35f * b) * (2.6f * reactivity * std::pow(s, 1.4f));
  if (style == 1) {
    // The ripple can take Q a little below zero where the bands are silent;
    // such a column has no power 1.6 and counts as flat.
    const float r = std::fabs(std::sin(0.9f * fk + time));
    return (1.0f - 0.5f * b) * 0.6f * (r * r * r) + 1.9f * std::pow(std::fmax(q, 0.0f), 1.6f);
  }
  if (style == 2) {
    const float c = std::clamp((b - 0.28f) / 0.08f, 0.0f, 1.0f);
    const float w = c * c * (3.0f - 2.0f * c);
    return (1.0f - w) * 0.25f * q + (std::fmin(0.35f * q, 0.4f) + 1.7f) * w;
  }
  return 0.75f * q + (1.0f - 0.3f * b) * 0.12f * std::sin(0.18f * fk + 0.6f * time) + 0.12f;
}

AnimBox build_relief(BuildCtx& ctx) {
  const glm::uvec2 size = relief_grid(choice(ctx.look, kKind, "res"));
  auto r = std::make_unique<Relief>();
  r->m = size.x;
  r->o = size.y;
  const Shape grid = grid_plane(14.0f, 18.0f, r->m - 1, r->o - 1);
  r->terrain_material = add_material(ctx, MatSpec{.mode = 3});
  ecs::Transform flat;
  flat.rotation = glm::quat(0.7071068f, -0.7071068f, 0.0f, 0.0f);  // -90 degrees about X
  r->terrain_mesh = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(grid, ctx.look.wire)),
                               r->terrain_material, flat)
                        .second;
  r->backdrop_material = add_material(ctx, MatSpec{.params = {1.0f, 0.0f, 0.0f, 0.0f}, .mode = 7});
  spawn_mesh(ctx, ctx.root, quad(), r->backdrop_material);
  r->heights.assign(static_cast<std::size_t>(r->m) * r->o, 0.0f);
  r->base = grid.positions;
  r->row.resize(r->m);
  return AnimBox(r.release());
}

void Relief::animate(const FrameCtx& frame, AnimWorld& world) { animate_relief(*this, frame, world); }

void animate_relief(Relief& state, const FrameCtx& frame, AnimWorld& world) {
  const project::Look& look = frame.look;
  const float acc = state.acc + frame.dt * frame.speed;
  if (std::isfinite(acc)) state.acc = acc;
  const std::uint64_t sens = choice(look, kKind, "sens");
  const float hauteur = number(look, kKind, "hauteur");
  const std::uint64_t style = choice(look, kKind, "style");
  const std::size_t m = state.m;
  const std::size_t cells = state.heights.size();
  bool stepped = false;
  if (m > 0 && cells >= m && state.row.size() == m) {
    // The row is the same for every step of a frame (one spectrum, one time).
    bool made = false;
    while (state.acc > kRowTime) {
      state.acc -= kRowTime;
      if (!made) {
        for (std::uint32_t k = 0; k < state.m; ++k) {
          const float h = relief_height(k, state.m, style, frame.spectrum, frame.time, frame.reactivity) * hauteur;
          // A height that is not a number, or beyond reach, would never scroll away cleanly.
          state.row[k] = std::isfinite(h) ? std::clamp(h, -kFarthest, kFarthest) : 0.0f;
        }
        made = true;
      }
      if (sens == 1) {
        std::move(state.heights.begin() + static_cast<std::ptrdiff_t>(m), state.heights.end(), state.heights.begin());
        std::copy(state.row.begin(), state.row.end(), state.heights.end() - static_cast<std::ptrdiff_t>(m));
      } else {
        std::move_backward(state.heights.begin(), state.heights.end() - static_cast<std::ptrdiff_t>(m), state.heights.end());
        std::copy(state.row.begin(), state.row.end(), state.heights.begin());
      }
      stepped = true;
    }
  }
  if (stepped)
    if (gfx::Mesh* mesh = world.meshes.get_mut(state.terrain_mesh)) {
      std::vector<glm::vec3>& p = mesh_lists(*mesh).positions;
      const std::size_t n = std::min({p.size(), state.base.size(), state.heights.size()});
      for (std::size_t i = 0; i < n; ++i) p[i] = glm::vec3(state.base[i].x, state.base[i].y, state.heights[i]);
    }
  if (WebMat* t = world.mats.get_mut(state.terrain_material)) t->scene_values[4].z = number(look, kKind, "brouillard");
  if (WebMat* b = world.mats.get_mut(state.backdrop_material))
    b->scene_values[5].y = number(look, kKind, "fond") >= 0.5f ? 0.0f : 1.0f;
}

}  // namespace web::scenes
