#pragma once
// Presentation: the view's current picture into the camera's window (its
// viewport, sRGB-encoded) or its RenderImage, laid over what the target
// holds as premultiplied colour when the camera has no clear colour.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

void present(FrameCtx& f, const CamItem& ci, ViewTargets& t, Rect rect, GpuImage* image);

}  // namespace gfx::stage
