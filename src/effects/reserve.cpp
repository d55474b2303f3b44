/*
 * Spawns a batch of marker entities, then queues their removal once, on the second system's tenth
 * run.
 */
#include "effects/reserve.h"

#include <vector>

#include "ecs/system.h"
#include "effects/uniform.h"

namespace effects {

void reserve(ecs::SystemContext& ctx) {
  for (std::size_t i = 0; i < kReserveCount; ++i) ctx.commands().spawn(FxReserve{}, FxUniform{});
}

void release_reserve(ecs::SystemContext& ctx) {
  unsigned& runs = ctx.local<unsigned>();
  // The counter stops at 11, so it cannot wrap round and fire again.
  if (runs > kReleaseRun) return;
  if (++runs != kReleaseRun) return;
  std::vector<ecs::Entity> carriers;
  for (auto [e] : ctx.query<ecs::Entity, ecs::With<FxReserve>>()) carriers.push_back(e);
  for (const ecs::Entity e : carriers) ctx.commands().despawn(e);
}

}  // namespace effects
