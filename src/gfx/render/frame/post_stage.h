#pragma once
// The post slot: every pass added with Renderer::add_post_pass runs on the
// view's picture, in the order added, after tone mapping (see post.h); the
// GL state it needs is set before each pass and again afterwards.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

void run_post_passes(FrameCtx& f, const CamItem& ci, ViewTargets& t);

}  // namespace gfx::stage
