/*
 * Ticks the catalogue, marking it changed only when tick returns true.
 */
#include "catalogue/system.h"

#include "catalogue/catalogue.h"

namespace catalogue {

void update(ecs::SystemContext& ctx) {
  if (auto c = ctx.res_mut<Catalogue>())
    if (c.bypass_change_detection().tick()) c.mark_changed();
}

}  // namespace catalogue
