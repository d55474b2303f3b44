#pragma once
// The reserve: twelve entities carrying an all-zero effects chunk from
// start-up to the tenth frame, so that the chunk storage the effects pass
// reads is already sized for the first scenes' cameras.
//
//   app.add_systems(Startup, ecs::system(effects::kReserveName, effects::reserve));     // after setup
//   app.add_systems(Update, ecs::system(effects::kReleaseReserveName, effects::release_reserve));
#include <cstddef>

namespace ecs {
class SystemContext;
}

namespace effects {

inline constexpr std::size_t kReserveCount = 12;
inline constexpr unsigned kReleaseRun = 10;
inline constexpr const char* kReserveName = "effects::reserve";
inline constexpr const char* kReleaseReserveName = "effects::release_reserve";

// Startup: spawns the twelve entities with FxReserve and an all-zero FxUniform.
void reserve(ecs::SystemContext& ctx);
// Update, every frame: on its tenth run despawns every FxReserve carrier.
void release_reserve(ecs::SystemContext& ctx);

}  // namespace effects
