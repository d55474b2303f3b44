#pragma once
// The materials the renderer's tests draw with: one flat colour, unlit (seen
// from both sides or from the front) or through the test shader "uni.glsl".
#include <cstring>

#include <glm/vec4.hpp>

#include "gfx/render/material.h"
#include "gfx/render/mesh.h"

namespace render_test {

inline gfx::StandardMaterial flat(glm::vec4 colour) {
  gfx::StandardMaterial m;
  m.unlit = true;
  m.double_sided = true;
  m.base_colour = colour;
  return m;
}

inline gfx::StandardMaterial unlit(glm::vec4 colour, gfx::AlphaMode mode = gfx::AlphaMode::Opaque) {
  gfx::StandardMaterial m;
  m.unlit = true;
  m.base_colour = colour;
  m.alpha_mode = mode;
  return m;
}

inline gfx::CustomMaterial uni(glm::vec4 colour, gfx::AlphaMode mode = gfx::AlphaMode::Opaque) {
  gfx::CustomMaterial m;
  m.vertex_shader = "uni.glsl";
  m.fragment_shader = "uni.glsl";
  m.uniforms.resize(16);
  std::memcpy(m.uniforms.data(), &colour, 16);
  m.layout = {{std::string(gfx::attr::kPosition), 0}};
  m.alpha_mode = mode;
  m.cull = gfx::CullMode::None;
  return m;
}

}  // namespace render_test
