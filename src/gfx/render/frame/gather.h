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
// Puts into the light buffer the lights a camera of these render layers
// sees (a light is on its entity's layers, layer 0 without RenderLayers)
// and gives their counts; the buffer is filled again only when the set
// changes from the last camera's.
void bind_lights_for(FrameCtx& f, std::uint32_t layers, std::uint32_t& local, std::uint32_t& dir);

}  // namespace gfx::stage
