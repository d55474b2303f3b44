#pragma once
// The live mode's state as far as the song timeline and the show automaton
// share it: the scene list, the scene on show and the one being switched to,
// the change bookkeeping, the style choice, the song's break signals and the
// copies of the show settings that decide how breaks are chosen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace live {

// The style to apply with a pending change: absent (std::nullopt) leaves the
// style as it is; holding none means "no style"; holding an id means that style.
using StyleChange = std::optional<std::optional<std::string>>;

// Phase values of the show automaton the song timeline relies on.
inline constexpr std::uint8_t PHASE_START = 0;
inline constexpr std::uint8_t PHASE_CHANGING = 2;

struct Live {
  // The live mode's scenes, "scene:" followed by a scene id, in playlist order.
  std::vector<std::string> scenes;
  std::optional<std::size_t> current;  // index into `scenes`
  std::optional<std::size_t> pending;  // scene being switched to
  std::uint8_t phase = PHASE_START;
  const char* reason = "";  // static text: why the pending or last change happened
  bool manual = false;      // the pending change was asked for by hand
  float since_change = 0.0f;  // seconds since the last change
  StyleChange style_on_change;  // applied to `style` when the change completes
  std::optional<std::string> style;  // current style choice

  // Written every frame by the song timeline: the current song's number of
  // section breaks, none while no analysed song is on show.
  std::optional<std::uint32_t> song_breaks;
  // Raised by the song timeline when playback crosses a break without a timed
  // change; lowered by the live mode at its next tick.
  bool song_break = false;
  // Set by the live mode at each scene change; the song timeline takes it.
  std::optional<const char*> last_change_reason;

  // Copies of the project's show settings.
  std::uint8_t reactivite = 1;  // at most 2
  bool duree_auto = true;
  float min_gap = 8.0f;  // seconds

  // The scene on show or being switched to: the first entry while the phase
  // is 0, else the pending scene when set, else the current one.
  std::optional<std::size_t> shown_or_pending() const;
};

// The live mode's own scene request: `index` becomes the pending scene, not a
// manual change, the phase becomes "changing", the change clock restarts and
// `reason` (a static text) and `style` are recorded for the change.
void next_scene(Live& live, std::size_t index, const char* reason, StyleChange style);

}  // namespace live
