#pragma once
// Asynchronous read-back for cameras that carry a Readback: the presented
// picture is copied into a pixel buffer with a fence, and handed over once
// the GPU is done (never waited for).
#include "gfx/render/frame/state.h"

namespace gfx::stage {

void drop_fences(ViewTargets& t);
// Starts this frame's copy when the camera asks for one (or frees the
// read-back buffers of a camera that stopped asking).
void readback_stage(FrameCtx& f, const CamItem& ci, ViewTargets& t, GpuImage* image);
// Hands over every copy the GPU has finished.
void collect_readbacks(Renderer::State& s, ViewTargets& t);

}  // namespace gfx::stage
