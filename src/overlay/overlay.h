#pragma once
// The dressing open in the dressing workshop, a resource: the effects update
// draws its layers over the studio picture.
#include <cstddef>
#include <optional>
#include <string>

namespace overlay {

struct Overlay {
  std::optional<std::string> habillage;  // the dressing's id; none when the workshop shows none
  // A request to open the dressing workshop on that dressing (an empty id:
  // the first one), taken by the main interface at the start of its next frame.
  std::optional<std::string> request;
  // The layer selected in the workshop (a position in the dressing's layers).
  std::optional<std::size_t> layer;
};

}  // namespace overlay
