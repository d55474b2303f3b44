#pragma once
// The renderer's GL objects made once with the context: limits, the empty
// vertex array, placeholders, the frame's shared buffers and the programs
// of its own passes; and growing a shared buffer.
#include "gfx/render/frame/state.h"

namespace gfx::stage {

// False when a shader of the renderer cannot be built (logged).
bool init_state(Renderer& r, Renderer::State& s);
// Grows a buffer to at least `bytes` (never shrinks); counts new storage.
void ensure_capacity(Renderer::State& s, gl::Object& buf, std::size_t& capacity, std::size_t bytes);

}  // namespace gfx::stage
