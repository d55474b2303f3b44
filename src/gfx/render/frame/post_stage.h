#pragma once
// The post slot: every pass added with Renderer::add_post_pass runs on the
// view's picture, in the order added, after tone mapping (see post.h); the
// GL state it needs is set before each pass and again afterwards.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

// Passes limited to some cameras (PostPassOptions::cameras) run only on
// those; each pass sees the view's own histories and scratch targets under
// its keys (ViewTargets::histories, freed with the view).
void run_post_passes(FrameCtx& f, const CamItem& ci, ViewTargets& t);
// Tells the passes that ran on a view that it is being freed.
void release_view(Renderer::State& s, ViewTargets& t);

}  // namespace gfx::stage
