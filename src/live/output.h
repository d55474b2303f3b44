#pragma once
// The output window's composition: the live scene drawn once more by the
// output camera into the output image, laid over the whole output window by
// a quad whose material (live::OutputMat) mixes in the cross-fade's overlay.
//
//   live::OutputImage& out = world.resource<live::OutputImage>();
//   if (out.material) {                          // the output window is composed
//     gfx::CustomMaterial* m = materials.get_mut(*out.material);
//     live::set_output_mix(*m, overlay, 0.5f);  // overlay at half weight
//   }
// The systems that build and follow it are in live/systems/output.h.
#include <cstdint>
#include <optional>
#include <vector>

#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"

namespace live {

struct OutputImage {
  std::vector<ecs::Entity> spawned;  // the window's 2D camera, then the quad
  std::optional<gfx::Handle<gfx::RenderImage>> image;
  std::optional<gfx::Handle<gfx::CustomMaterial>> material;  // a live::OutputMat
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Marks the camera that draws the live scene for the output window.
struct OutputCam {};

// The render layer of the output window's 2D camera and quad.
inline constexpr unsigned OUTPUT_LAYER = 5;

// The output material: a custom material over assets/shaders/sortie.glsl,
// `picture` and `overlay` as its two render images, `mix` (the overlay's
// weight, the same in all four components) as its 16-byte block.
gfx::CustomMaterial output_mat(gfx::Handle<gfx::RenderImage> picture, gfx::Handle<gfx::RenderImage> overlay,
                               float mix);
// The overlay and its weight changed on a material made by output_mat.
void set_output_mix(gfx::CustomMaterial& m, gfx::Handle<gfx::RenderImage> overlay, float mix);
void set_output_mix(gfx::CustomMaterial& m, float mix);
// The weight a material made by output_mat holds.
float output_mix(const gfx::CustomMaterial& m);

// The quad of the output window: 2 x 2 around the origin, texture
// coordinates 0..1 with (0, 0) at the top left, normals +Z.
gfx::Mesh output_quad();

// An output image side: round(v) (halves away from zero), at least 16.
std::uint32_t output_side(double v);

}  // namespace live
