#pragma once
// The galaxy's material: a custom material of the renderer whose uniform
// block (432 bytes, std140) holds the fields below in this order. The
// shader "galaxie.glsl" places every star from the mesh attributes and this
// block; no texture, no sampler.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/render/material.h"

namespace procedural {

struct GalaxyMat {
  glm::vec4 motion{0.0f};     // time, intensity x amp, bass, beat
  glm::vec4 shape{0.0f};      // pulse x beat / 0.6, "taille", "bulbe", "poussiere"
  glm::vec4 options{0.0f};    // arms, second galaxy (0/1), additive (0/1), 0
  glm::vec4 cam_right{0.0f};  // viewing camera's right, in the galaxy's frame
  glm::vec4 cam_up{0.0f};     // viewing camera's up, in the galaxy's frame
  glm::vec4 colour_a{0.0f};   // second palette colour, alpha 1
  glm::vec4 colour_b{0.0f};   // third palette colour, alpha 1
  glm::mat4 companion{1.0f};  // placement of the second galaxy
  std::array<glm::vec4, 16> spectrum{};  // band i in float i
  gfx::AlphaMode alpha_mode = gfx::AlphaMode::Blend;  // Blend or Additive; not in the block

  static constexpr std::size_t kUniformBytes = 432;
  // Byte offsets of the block (shared with the shader).
  static constexpr std::size_t kMotion = 0, kShape = 16, kOptions = 32, kCamRight = 48, kCamUp = 64,
                               kColourA = 80, kColourB = 96, kCompanion = 112, kSpectrum = 176;

  // The material as the renderer takes it: shader files, this block, blending,
  // no face culling, and the vertex layout Position -> 0, Uv -> 1, Uv_1 -> 2.
  gfx::CustomMaterial material() const;
  // The fields back from a material's block; none when it is not 432 bytes.
  static std::optional<GalaxyMat> read(const gfx::CustomMaterial& m);
};

// The 432 bytes of the block, fields in order.
std::vector<std::uint8_t> galaxy_uniform_buffer(const GalaxyMat& m);

// The vertex layout of the star mesh.
std::vector<gfx::VertexInput> galaxy_vertex_layout();

// The fixed placement of the second galaxy: scale 0.55, then 0.4 rad about Z
// and 0.9 rad about X, then a move by (4.5, 0.8, -2.5).
glm::mat4 companion_matrix();

// Blending chosen from the first palette colour: a mean (r + g + b) / 3 above
// 0.2 blends by alpha; 0.2 or less, or not a number, adds light.
gfx::AlphaMode galaxy_alpha_mode(const glm::vec4& first_colour);

// A new galaxy material: every field 0, the companion the identity, the
// additive flag and alpha mode from the first palette colour.
GalaxyMat new_galaxy_mat(const glm::vec4& first_colour);

}  // namespace procedural
