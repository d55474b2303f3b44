#pragma once
// Asynchronous read-back of a camera's picture, for recording, thumbnails
// and the stream output: put a Readback on a camera entity and, every frame
// it draws, its presented picture is copied into a pixel buffer without
// waiting for the GPU; a few frames later, once the copy is done, a
// ReadbackComplete is triggered for observers (world.add_observer) and sent
// as a message. Remove the component to stop.
//
// No frame is lost without a word: a frame that cannot be read back (every
// pixel buffer still in flight on the GPU, or every frame buffer of the
// camera still held by its requesters) gives a ReadbackLost instead,
// triggered and sent the same way, and the camera's count of lost frames
// goes up (ReadbackComplete::lost). The frame buffers are pooled: a
// requester that lets go of `rgba` (the message's copy goes two frames
// later) gives it back for a later frame, so a warm read-back allocates
// nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "ecs/entity.h"
#include "gfx/window.h"

namespace gfx {

struct Readback {
  // Copy only every n-th frame the camera draws (1: every frame).
  std::uint32_t every = 1;
  // Frame buffers the camera's requesters may hold at once (at least 1);
  // past them, frames are lost (and said so).
  std::uint32_t max_held = 8;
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
  std::uint64_t lost = 0;   // the camera's frames lost so far
};

struct ReadbackLost {
  ecs::Entity camera;
  std::uint64_t frame = 0;  // the renderer's frame number that was not read back
  std::uint64_t lost = 0;   // the camera's frames lost so far, this one included
};

}  // namespace gfx
