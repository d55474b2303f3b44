#pragma once
// `midi::update`, the system of the last group before `effects::update`:
// one `midi::update_frame` over the world's resources. Each resource it may
// write is marked changed only in a frame that wrote something.
#include "ecs/app.h"

namespace midi {

inline constexpr const char* kUpdateSystem = "midi::update";
void update(ecs::SystemContext& ctx);

}  // namespace midi
