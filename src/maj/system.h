#pragma once
// `maj::update`: the update resource's tick, every frame.
#include "ecs/app.h"

namespace maj {

inline constexpr const char* kUpdateSystem = "maj::update";
void update(ecs::SystemContext& ctx);

}  // namespace maj
