// "gyroide": a flight through a periodic surface (gyroid, Schwarz or
// diamond), drawn wholly by shading mode 8 on one quad; the program only
// advances the travel position with the bass and hands it on with the
// parameters.
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "gyroide";

}  // namespace

AnimBox build_gyroide(BuildCtx& ctx) {
  auto g = std::make_unique<Gyroide>();
  g->material = add_material(ctx, MatSpec{.params = {0.0f, 1.0f, 1.0f, 0.0f}, .mode = 8, .blend = 0});
  spawn_mesh(ctx, ctx.root, quad(), g->material);
  return AnimBox(g.release());
}

void Gyroide::animate(const FrameCtx& frame, AnimWorld& world) { animate_gyroide(*this, frame, world); }

void animate_gyroide(Gyroide& state, const FrameCtx& frame, AnimWorld& world) {
  const project::Look& look = frame.look;
  const float moved =
      state.position - number(look, kKind, "avance") * (3.5f * frame.bass * frame.reactivity + 1.2f) * frame.dt * frame.speed;
  // A step that is not a number leaves the traveller where it was.
  if (std::isfinite(moved)) state.position = moved;
  if (WebMat* m = world.mats.get_mut(state.material)) {
    m->scene_values[5] = glm::vec4(state.position, number(look, kKind, "parois"), number(look, kKind, "passage"),
                                   number(look, kKind, "virages"));
    m->scene_values[4].z = number(look, kKind, "motif");
    m->scene_values[4].w = number(look, kKind, "lumiere");
  }
}

}  // namespace web::scenes
