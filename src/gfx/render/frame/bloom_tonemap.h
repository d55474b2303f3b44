#pragma once
// Bloom over the view's HDR picture (a mip chain: threshold into the first
// mip, downsample, upsample with each mip's blend factor, composite over
// the picture's colour), then tone mapping into the view's first colour
// texture.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

// How much of mip `mip` is added on the way up (exposed for its test).
float blend_factor(const Bloom& b, float mip, float max_mip);
void run_bloom(Renderer::State& s, ViewTargets& t, const Bloom& b);
// Bloom when the camera asks for it, then tone mapping.
void bloom_and_tonemap(FrameCtx& f, const CamItem& ci, ViewTargets& t);

}  // namespace gfx::stage
