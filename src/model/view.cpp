/*
 * Edit derives from ModelState, so one pointer type serves both views; bypassing change detection
 * leaves marking to the caller.
 */
#include "model/view.h"

#include "ecs/world.h"

namespace model {

static_assert(sizeof(Edit) > sizeof(ModelState));

ModelState* view_unmarked(ecs::World& world, bool studio) {
  if (studio) {
    auto e = world.res_mut<Edit>();
    return e ? &e.bypass_change_detection().view() : nullptr;
  }
  auto m = world.res_mut<ModelState>();
  return m ? &m.bypass_change_detection() : nullptr;
}

}  // namespace model
