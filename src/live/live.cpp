/*
 * Fills the show's settings at construction and answers which scene counts as shown and which
 * reason and pass a detection carries.
 */
#include "live/live.h"

#include "project/config.h"

namespace live {

Live::Live() {
  // One settings read per value, as each may be read on its own elsewhere.
  definition = project::Config::load().output_definition();
  light_fade = project::Config::load().light_fade();
  frame_cap = project::Config::load().frame_cap();
}

Live::Live(const project::Config& settings)
    : definition(settings.output_definition()),
      light_fade(settings.light_fade()),
      frame_cap(settings.frame_cap()) {}

std::optional<std::size_t> Live::shown_or_pending() const {
  // The tour outranks a pending scene: with pending 3 it still gives 0. In the other phases
  // pending 3 wins over current 1.
  if (phase == PHASE_TOUR) {
    if (scenes.empty()) return std::nullopt;
    return std::size_t{0};
  }
  if (pending) return pending;
  return current;
}

const char* reason_of(CrossKind kind) {
  switch (kind) {
    case CrossKind::Variation: return reason::VARIATION;
    case CrossKind::Break: return reason::BREAK;
    case CrossKind::Drop: return reason::DROP;
    case CrossKind::Return: return reason::RETURN;
    case CrossKind::Build: return reason::BUILD;
  }
  return reason::VARIATION;
}

// Whatever is not a Cross counts as a Peak, so a third alternative in Detection would silently get
// PEAK here.
const char* reason_of(const Detection& d) {
  if (const Cross* c = std::get_if<Cross>(&d)) return reason_of(c->kind);
  return reason::PEAK;
}

std::uint32_t pass_of(const Detection& d) {
  return std::visit([](const auto& x) { return x.pass; }, d);
}

}  // namespace live
