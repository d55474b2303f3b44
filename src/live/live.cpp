#include "live/live.h"

#include <utility>

namespace live {

std::optional<std::size_t> Live::shown_or_pending() const {
  if (phase == PHASE_START) {
    if (scenes.empty()) return std::nullopt;
    return std::size_t{0};
  }
  if (pending) return pending;
  return current;
}

void next_scene(Live& live, std::size_t index, const char* reason, StyleChange style) {
  live.pending = index;
  live.manual = false;
  live.phase = PHASE_CHANGING;
  live.since_change = 0.0f;
  live.reason = reason;
  live.style_on_change = std::move(style);
}

}  // namespace live
