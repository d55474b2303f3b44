#pragma once
// The audio engine's time: the instant its timers and the tap's `last_feed`
// are read on, and the wait of the engine thread, which ends at a deadline
// or as soon as wake() is called (a new source was sent). The real clock is
// steady_clock with a condition variable; tests give the engine a clock they
// step themselves, so "reopens 300 ms after the loss" is checked on the
// engine's own time, whatever else the machine is doing.
#include <chrono>
#include <memory>

namespace audio {

class EngineClock {
public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~EngineClock() = default;
  virtual Instant now() const = 0;
  // Returns at `deadline`, when woken, or earlier (callers check again).
  virtual void wait_until(Instant deadline) = 0;
  virtual void wake() = 0;

  // steady_clock; a clock of its own for each engine (a wake is for one waiter).
  static std::shared_ptr<EngineClock> real();
};

}  // namespace audio
