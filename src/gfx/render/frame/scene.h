#pragma once
// The scene stage of one camera: its view block, the scene into the HDR
// target (cleared to the camera's colour), opaque and masked draws first,
// then blended and additive ones from back to front (neither writes depth);
// standard meshes wholly outside the view are left out; then the MSAA
// resolve and a test's injected HDR pixels.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

void draw_scene(FrameCtx& f, const CamItem& ci, ViewTargets& t);

}  // namespace gfx::stage
