#pragma once
// thumbs::capture, the thumbnail capture's system: each frame it gathers
// what thumbs::capture_step reads (the live view, the show's fade and scene
// list, the Live screen flag, the cross-fade, the main camera's viewport and
// the library), puts the asked source into the load request and spawns the
// asked screenshot. Registered after model::load_model.
#include "ecs/system.h"

namespace thumbs {

inline constexpr const char* kCaptureName = "thumbs::capture";

void capture(ecs::SystemContext& ctx);

// A thumbnail is on its way: a screenshot is asked for and not yet written,
// a run over the library is in progress, or the live scene is ready and
// still lacks the thumbnail it is about to get. Test captures wait for it.
bool shot_on_its_way(ecs::SystemContext& ctx);

}  // namespace thumbs
