#pragma once
// The recorder's system: record::update over the world (the stream's
// picture, the engine's tap and live-sound flag, the live mode, the
// project's scene names). Above the stream, which reads the recorder.
#include "ecs/app.h"

namespace record {

inline constexpr const char* kUpdate = "record::update";
void update_system(ecs::SystemContext& ctx);

}  // namespace record
