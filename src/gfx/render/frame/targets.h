#pragma once
// A camera's target: its size (a window's drawable, 0 when minimised, or
// its RenderImage), and the view's own targets (ViewTargets): the HDR
// colour with depth, multisampled when asked and resolved, and the two
// ping-pong colour textures of tone mapping and the post passes. They are
// made anew when the size or the samples change.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

GLenum target_internal(TargetFormat f);
void set_clamped_linear(GLuint tex);
// A 2D texture of one level with a framebuffer drawing into it.
void make_colour(gl::Object& tex, gl::Object& fbo, Size size, GLenum format);
// The view's depth texture, attached to its HDR framebuffer.
void make_depth_texture(ViewTargets& t, Size size);
void ensure_targets(Renderer::State& s, ViewTargets& t, Size size, std::uint32_t samples);
// The size of the camera's whole target (0 when it shows nothing); sets
// *image for a RenderImage target.
Size target_size(FrameCtx& f, const Camera& cam, GpuImage** image);

}  // namespace gfx::stage
