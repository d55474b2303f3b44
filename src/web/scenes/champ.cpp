// "champ": a flat square grid of points that shading mode 6 lifts into
// waves; the program builds the points once and then only advances the
// wave phase with the beat and the bass and copies it, with the
// parameters, into the material.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "champ";
constexpr std::uint32_t kSides[] = {140, 240, 340};

}  // namespace

std::uint32_t champ_side(std::uint64_t density) { return kSides[std::min<std::uint64_t>(density, 2)]; }

AnimBox build_champ(BuildCtx& ctx) {
  const std::uint32_t n = champ_side(choice(ctx.look, kKind, "densite"));
  std::vector<glm::vec3> points;
  points.reserve(static_cast<std::size_t>(n) * n);
  const float last = static_cast<float>(n - 1);
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = 0; j < n; ++j)
      points.emplace_back((static_cast<float>(i) / last - 0.5f) * 18.0f, 0.0f, (static_cast<float>(j) / last - 0.5f) * 18.0f);
  auto c = std::make_unique<Champ>();
  c->material = add_material(ctx, MatSpec{.params = {1.0f, 1.0f, 0.0f, 0.0f}, .mode = 6, .blend = 3});
  c->side = n;
  spawn_mesh(ctx, ctx.root, points_geometry(points), c->material);
  return AnimBox(c.release());
}

void Champ::animate(const FrameCtx& frame, AnimWorld& world) { animate_champ(*this, frame, world); }

void animate_champ(Champ& state, const FrameCtx& frame, AnimWorld& world) {
  const project::Look& look = frame.look;
  const float next =
      state.phase + (1.5f * frame.beat * frame.pulse + 1.6f * frame.bass * frame.reactivity + 0.15f) * 3.0f * frame.dt * frame.speed;
  if (std::isfinite(next)) state.phase = next;
  if (WebMat* m = world.mats.get_mut(state.material)) {
    m->scene_values[5].x = number(look, kKind, "ondes");
    m->scene_values[5].y = number(look, kKind, "taille");
    m->scene_values[5].z = state.phase;
    m->scene_values[4].z = number(look, kKind, "motif");
    m->scene_values[4].w = number(look, kKind, "hauteur");
  }
}

}  // namespace web::scenes
