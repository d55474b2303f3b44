// The second set's builder: the kind id picks its arm; an id that is not one
// of the set's, or a kind whose arm is not there yet, builds nothing.

#include "web/kinds.h"
#include "web/lot2/batches.h"
#include "web/lot2/fields.h"
#include "web/lot2/particles.h"
#include "web/lot2/quads.h"
#include "web/lot2/scenes.h"
#include "web/lot2/strokes.h"
#include "web/scenes.h"

namespace web::lot2 {

namespace {
// Turns a kind id into its animator by way of the id's row in the kind table. Rows from this
// constant on share one builder, which gets their index; the others are matched by name, first
// here and then by four family builders in turn. Table order therefore matters: moving a row
// across this bound changes how it is built.
constexpr std::size_t kFirstFly = 44;
}

std::optional<std::size_t> kind_row(std::string_view id) {
  for (std::size_t i = 0; i < KINDS.size(); ++i)
    if (KINDS[i].id == id) return i;
  return std::nullopt;
}

std::optional<float> fly_index(std::size_t row) {
  // With 54 rows, row 44 gives 0 and row 53 gives 9; rows outside that range have no index.
  if (row < kFirstFly || row >= KINDS.size()) return std::nullopt;
  return static_cast<float>(row - kFirstFly);
}

std::optional<AnimBox> build(std::string_view kind, BuildCtx& ctx) {
  const std::optional<std::size_t> row = kind_row(kind);
  if (!row) return std::nullopt;
  // From here on the view points into the static table, not the caller's string.
  const std::string_view id = KINDS[*row].id;
  if (const std::optional<float> fly = fly_index(*row)) return d::build_espace(ctx, *fly);
  if (id == "cordes") return build_cordes(ctx);
  if (id == "lissajous") return build_lissajous(ctx);
  if (id == "rubans") return build_rubans(ctx);
  if (id == "aurore") return build_aurore(ctx);
  if (id == "bulles") return build_bulles(ctx);
  if (id == "mandala") return build_mandala(ctx);
  if (id == "retroaction") return build_retroaction(ctx);
  if (id == "oscilloscope") return build_oscilloscope(ctx);
  if (id == "cretes") return build_cretes(ctx);
  if (id == "eclairs") return build_eclairs(ctx);
  if (id == "grille") return build_grille(ctx);
  if (id == "tesseract") return build_tesseract(ctx);
  if (id == "couloir") return build_couloir(ctx);
  if (id == "neurones") return build_neurones(ctx);
  if (id == "pendules") return build_pendules(ctx);
  if (id == "tentacules") return build_tentacules(ctx);
  // A family returns nothing for an id it does not know, which passes it on to the next.
  if (auto batch = build_batch_kind(id, ctx)) return batch;
  if (auto field = build_field_kind(id, ctx)) return field;
  if (auto particles = build_particle_kind(id, ctx)) return particles;
  if (auto quad = build_quad_kind(id, ctx)) return quad;
  return std::nullopt;
}

}  // namespace web::lot2
