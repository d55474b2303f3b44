#pragma once
// The request for a library scene: put on a procedural scene's top entity,
// turned into the scene by the library's build system.
#include <array>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "project/scene.h"

namespace web {

struct WebPending {
  std::string kind;                     // kind id
  project::Look look;                   // copy of the scene's look
  std::optional<std::string> scene_id;  // project scene shown, if any
  std::array<glm::vec4, 3> palette{};   // the look's three colours as numbers
};

}  // namespace web
