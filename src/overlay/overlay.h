#pragma once
// The dressing open in the dressing workshop, a resource: the effects update
// draws its layers over the studio picture.
#include <optional>
#include <string>

namespace overlay {

struct Overlay {
  std::optional<std::string> habillage;  // the dressing's id; none when the workshop shows none
};

}  // namespace overlay
