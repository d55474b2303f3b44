#pragma once
// Scene kinds of the library: one static record per kind (label, where the
// camera stands and looks, the spin axis), looked up by kind id.
#include <array>
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

namespace web {

struct SceneKind {
  std::string_view id;
  std::string_view label;  // French, shown to the user
  glm::vec3 camera;        // camera position in scene units
  glm::vec3 target;        // point the camera looks at
  std::uint8_t spin_axis;  // 0 none, 1 about Y, 2 about Z
};

namespace scenes {
extern const std::array<SceneKind, 20> KINDS;
}
namespace lot2 {
extern const std::array<SceneKind, 54> KINDS;
}

// The record of a kind id (matched exactly, case included), or null.
// "galaxie" has parameters but no kind record.
const SceneKind* kind_info(std::string_view id);

}  // namespace web
