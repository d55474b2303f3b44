#pragma once
// The frame-rate limiter. Run once a frame at the very end of the main
// world's frame (Last), it sleeps until the next deadline of a fixed-period
// grid when the frame finished early. A frame that overruns starts a new grid
// at its own end instead of catching up with a burst of short frames; a new
// rate takes effect on the deadline after the one already set.
//
// The rate: 10 frames per second while the main window is minimised (unless
// the output window is open, the stream output is on or the recorder is
// busy); otherwise the user's cap (0: no cap, the limiter keeps no deadline),
// raised to the stream's rate while recording. Off during a measurement run
// (TIRLUNE_MESURE set to anything).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "ecs/app.h"

namespace cadence {

using Instant = std::chrono::steady_clock::time_point;

inline constexpr std::uint32_t kMinimisedFps = 10;

// One second divided by the rate, rounded to the nearest nanosecond
// (60 gives 16,666,667 ns). `fps` is never 0 here.
std::chrono::nanoseconds period(std::uint32_t fps);

// What decides the rate of one frame.
struct Inputs {
  bool measuring = false;       // TIRLUNE_MESURE set
  bool output_open = false;     // the separate output window is open
  bool recorder_busy = false;   // the recorder is anything but idle
  bool stream_on = false;       // the stream output is on
  bool minimised = false;       // the primary window is minimised
  std::uint32_t cap = 60;       // the user's frame-rate cap; 0: none
  std::uint32_t stream_fps = 30;
};

// The rate in force; none when the frame is not limited (no cap).
std::optional<std::uint32_t> rate(const Inputs& in);

// The clock and the sleep, injectable for tests.
struct Clock {
  std::function<Instant()> now;
  std::function<void(Instant)> sleep_until;
  // steady_clock and platform::sleep_until (an absolute, precise sleep).
  static Clock real();
};

// The limiter's own state: the next moment at which a frame may end.
struct Limiter {
  std::optional<Instant> deadline;

  // One frame's end: sleeps when early, then moves the grid on.
  void limit(const Inputs& in, const Clock& clock);
};

// What the world says of one frame: the cap of live::Live (`frame_cap`),
// the stream's `spout` and `fps`, whether the output window is open, the
// recorder's phase, the primary window's minimised state (absent
// resources count as their defaults). `measuring` is left to the caller.
Inputs inputs_of(const ecs::World& world);

// The Last system "cadence::limit": inputs_of and TIRLUNE_MESURE. A
// cadence::Clock resource, when present, replaces the real clock (tests).
void limit(ecs::SystemContext& ctx);
inline constexpr const char* kLimitName = "cadence::limit";

}  // namespace cadence
