#pragma once
// GPU timer queries per pass: GpuTimers (state.h) keeps a ring of frames of
// queries and publishes a frame's results into gfx::RenderDiagnostics once
// the GPU has finished it (never waits). Passes are timed with
// s.timers.begin(&name) ... s.timers.end().
#include "gfx/render/frame/state.h"
