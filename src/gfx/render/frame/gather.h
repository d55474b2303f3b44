#pragma once
// What a frame draws, gathered once before the cameras: the active cameras
// by order, every visible mesh entity with its per-draw block, joints,
// morph weights and bounds, the lights (local ones first), and the upload
// of those into the frame's shared buffers.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

void collect_cameras(Renderer::State& s, ecs::World& world);
// Gathers draws and lights and fills the shared buffers (once a frame).
void gather_frame(FrameCtx& f);

}  // namespace gfx::stage
