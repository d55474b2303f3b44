// The dispatch of the field and point-set kinds.
#include "web/lot2/fields.h"

namespace web::lot2 {

std::optional<AnimBox> build_field_kind(std::string_view id, BuildCtx& ctx) {
  if (id == "turing") return build_turing(ctx);
  if (id == "nebuleuse") return build_nebuleuse(ctx);
  if (id == "sphere-pulsante") return build_sphere_pulsante(ctx);
  if (id == "nuage") return build_nuage(ctx);
  if (id == "typo") return build_typo(ctx);
  return std::nullopt;
}

}  // namespace web::lot2
