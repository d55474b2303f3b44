#pragma once
// `catalogue::update`, the catalogue's system in the Update schedule (before
// `effects::update`): one `Catalogue::tick` a frame.
#include "ecs/app.h"

namespace catalogue {

inline constexpr const char* kUpdateSystem = "catalogue::update";
void update(ecs::SystemContext& ctx);

}  // namespace catalogue
