#pragma once
// Asynchronous read-back of a camera's picture, for recording, thumbnails
// and the stream output: put a Readback on a camera entity and, every frame
// it draws, its presented picture is copied into a pixel buffer without
// waiting for the GPU; a few frames later, once the copy is done, a
// ReadbackComplete is triggered for observers (world.add_observer) and sent
// as a message. Remove the component to stop.
#include <cstdint>
#include <memory>
#include <vector>

#include "ecs/entity.h"
#include "gfx/window.h"

namespace gfx {

struct Readback {
  // Copy only every n-th frame the camera draws (1: every frame).
  std::uint32_t every = 1;
};

struct ReadbackComplete {
  ecs::Entity camera;
  Size size;
  // RGBA bytes, top row first, rows without padding; sRGB-encoded like the
  // picture shown. An image target gives its whole image (viewport or not:
  // an 8-bit image's bytes as they are, an RGBA16F image's values encoded);
  // a window camera its own picture only.
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  std::uint64_t frame = 0;  // the renderer's frame number of the copy
};

}  // namespace gfx
