#pragma once
// The material that shows a video, camera, screen or window picture: a
// custom material on assets/shaders/video.glsl with one 64-byte block
// (picture, framing, crop, view), the picture as texture unit 0, the position
// alone at location 0, no culling, opaque. The quad it is drawn on covers
// the view whatever the camera; the shader frames the picture in it.
//
//   media::VideoMat m;  m.picture = {w / float(h), 0, 0, 0};  m.image = tex;
//   auto handle = materials.add(m.material());
//   media::VideoMat now = media::VideoMat::of(*materials.get(handle));
#include <glm/glm.hpp>

#include "gfx/assets/assets.h"
#include "gfx/render/material.h"

namespace media {

struct VideoMat {
  glm::vec4 picture{0.0f};                       // (width / height of the picture, 0, 0, 0)
  glm::vec4 framing{0.5f, 0.5f, 1.0f, 0.0f};     // (x, y, zoom in 1..4, 1 for the whole picture)
  glm::vec4 crop{0.0f};                          // (left, top, width, height) of the view; zero: the whole view
  glm::vec4 view{0.0f};                          // (width / height of the main view, 0, 0, 0); zero: the viewport's
  gfx::Handle<gfx::Texture> image;

  gfx::CustomMaterial material() const;
  // The vectors and the image of a material made by material() (zeros for
  // a block that is too short).
  static VideoMat of(const gfx::CustomMaterial& m);
  // Writes the four vectors into a material's block.
  void write_block(gfx::CustomMaterial& m) const;
};

inline constexpr const char* kVideoShader = "video.glsl";

}  // namespace media
