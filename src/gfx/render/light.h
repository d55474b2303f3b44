#pragma once
// Lights, on entities with ecs::Transform/GlobalTransform (spot and
// directional lights shine down their local -Z). The photometric convention
// (units and how exposure meets them) is written in docs/architecture.md.
#include <glm/glm.hpp>

namespace gfx {

struct PointLight {
  glm::vec3 colour{1.0f};     // linear RGB
  float intensity = 1000.0f;  // luminous power, lumens
  float range = 20.0f;        // metres; no light beyond
  float radius = 0.0f;
};

struct SpotLight {
  glm::vec3 colour{1.0f};
  float intensity = 1000.0f;  // lumens
  float range = 20.0f;
  float radius = 0.0f;
  float inner_angle = 0.0f;          // radians
  float outer_angle = 0.7853982f;    // radians
};

struct DirectionalLight {
  glm::vec3 colour{1.0f};
  float illuminance = 10000.0f;  // lux
};

// A resource: light from every direction.
struct AmbientLight {
  glm::vec3 colour{1.0f};
  float brightness = 80.0f;  // cd/m²
};

}  // namespace gfx
