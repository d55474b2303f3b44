#pragma once
// The effect image array on the GPU: 8 layers of 1024 x 1024 sRGB texels with
// 11 mip levels, made once effects::FxImages exists (cleared to transparent
// black: GL does not zero a texture's storage), and written from the uploads
// the effects update queues (effects::LAYER_UPLOADS) once a frame, before
// the first camera draws, so a layer written in a frame is seen by that
// frame's effects pass.
//
//   app.add_systems(Render, ecs::system(fxpass::kWriteLayersName, fxpass::write_layers));
//   GLuint t = fxpass::image_array(world);  // 0 until made
#include <cstdint>

#include "ecs/world.h"
#include "gfx/render/gl.h"

namespace fxpass {

inline constexpr const char* kWriteLayersName = "fxpass::write_layers";

// The render world's array (a resource).
struct ImageArray {
  gfx::gl::Object texture;
  std::uint64_t levels_written = 0;  // ever (tests)
  bool warned_layer = false;         // an upload past the last layer was logged
};

// Makes the array when FxImages asks for it, then drains the uploads: each
// complete leading level of an upload is written into its layer (a short
// upload leaves the other levels as they were; bytes past the 11 levels are
// ignored). Uploads queued before the array exists wait for it.
void write_layers(ecs::World& world);

// The array's GL texture, 0 when not made.
std::uint32_t image_array(const ecs::World& world);

}  // namespace fxpass
