// "ocean": a finely divided water plane under a sky dome, both drawn by
// their shading modes (water 4, sky 5); the program builds the two meshes
// once and then only copies the parameters into the two materials.
#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "ocean";

}  // namespace

AnimBox build_ocean(BuildCtx& ctx) {
  auto o = std::make_unique<Ocean>();
  Shape water = grid_plane(90.0f, 80.0f, 240, 220);
  lay_flat(water);
  for (glm::vec3& p : water.positions) p.z -= 32.0f;
  o->water = add_material(ctx, MatSpec{.params = {1.0f, 0.0f, 0.0f, 0.0f}, .mode = 4, .blend = 0});
  spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(water, ctx.look.wire)), o->water);
  o->sky = add_material(ctx, MatSpec{.mode = 5, .blend = 0});
  spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(sphere(95.0f, 48, 32, 0.5f * kTurn), false)), o->sky);
  return AnimBox(o.release());
}

void Ocean::animate(const FrameCtx& frame, AnimWorld& world) { animate_ocean(*this, frame, world); }

void animate_ocean(Ocean& state, const FrameCtx& frame, AnimWorld& world) {
  const project::Look& look = frame.look;
  const float hour = number(look, kKind, "heure");
  if (WebMat* m = world.mats.get_mut(state.water)) {
    m->scene_values[5].x = number(look, kKind, "vagues");
    m->scene_values[4].z = number(look, kKind, "houle");
    m->scene_values[4].w = hour;
  }
  if (WebMat* m = world.mats.get_mut(state.sky)) {
    m->scene_values[5].y = number(look, kKind, "soleil");
    m->scene_values[5].z = hour;
    m->scene_values[5].w = number(look, kKind, "etoiles");
    m->scene_values[4].z = number(look, kKind, "forme_soleil");
  }
}

}  // namespace web::scenes
