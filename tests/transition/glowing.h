#pragma once
// What the change's pictures are made of in these tests: a mesh that glows
// in one colour whatever the light.
#include <glm/vec3.hpp>

#include "gfx/render/material.h"

namespace testing_transition {

inline gfx::StandardMaterial glowing(glm::vec3 colour) {
  gfx::StandardMaterial m;
  m.base_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  m.emissive = colour;
  m.unlit = true;
  return m;
}

}  // namespace testing_transition
