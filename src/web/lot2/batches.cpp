// The dispatch of the shape-batch kinds, and what their builders share.
#include "web/lot2/batches.h"

namespace web::lot2 {

// Matches an id against the batch kinds and returns the animator its builder makes, or nothing,
// which lets the caller try another family; a small helper offsets a shape's points.
std::optional<AnimBox> build_batch_kind(std::string_view id, BuildCtx& ctx) {
  if (id == "polyedres") return build_polyedres(ctx);
  if (id == "lasers") return build_lasers(ctx);
  if (id == "strobo") return build_strobo(ctx);
  if (id == "cristaux") return build_cristaux(ctx);
  if (id == "egaliseur") return build_egaliseur(ctx);
  if (id == "verre") return build_verre(ctx);
  if (id == "glitch-3d") return build_glitch_3d(ctx);
  if (id == "meteores") return build_meteores(ctx);
  if (id == "petales") return build_petales(ctx);
  if (id == "boule") return build_boule(ctx);
  if (id == "pixels") return build_pixels(ctx);
  return std::nullopt;
}

// Works on its own copy, so a shape passed as an lvalue stays where it was.
Shape shifted(Shape shape, const glm::vec3& by) {
  for (glm::vec3& p : shape.positions) p += by;
  return shape;
}

}  // namespace web::lot2
