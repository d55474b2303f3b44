#pragma once
// A readable name for an entity (node names of imported scenes, debugging).
#include <string>

namespace ecs {

struct Name {
  std::string value;
  friend bool operator==(const Name&, const Name&) = default;
};

}  // namespace ecs
