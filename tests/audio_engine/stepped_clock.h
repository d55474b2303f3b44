#pragma once
// An engine clock that only the test moves. The engine thread's waits end
// when the test moves the time past their deadline (or at a wake); advance()
// moves the time deadline by deadline and lets the thread finish the work
// due at each one before going on, so the engine behaves as on an
// infinitely fast machine, whatever else the machine is doing.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "audio/clock.h"

namespace rig {

class SteppedClock final : public audio::EngineClock {
public:
  Instant now() const override {
    std::lock_guard l(m_);
    return now_;
  }

  // The thread also looks up every 2 ms of real time, so that the
  // resource's drop (the channel closing, which wakes nobody) is seen.
  void wait_until(Instant deadline) override {
    std::unique_lock l(m_);
    waiting_ = true;
    deadline_ = deadline;
    seen_ = epoch_;
    cv_.notify_all();
    cv_.wait_for(l, std::chrono::milliseconds(2), [&] { return woken_ || now_ >= deadline || epoch_ != seen_; });
    woken_ = false;
    waiting_ = false;
    cv_.notify_all();
  }

  void wake() override {
    std::lock_guard l(m_);
    woken_ = true;
    cv_.notify_all();
  }

  // Waits (in real time, up to `guard`) until the thread sits in its wait
  // with nothing due at the current time and no wake pending.
  bool settle(std::chrono::milliseconds guard = std::chrono::seconds(60)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, guard, [&] { return idle(); });
  }

  // Moves the time on by d, stopping at each deadline of the thread; after
  // each move `each(step)` runs (the test's devices deliver that much) and
  // the thread's work due then is done. False when the thread never came
  // back to its wait.
  bool advance(std::chrono::nanoseconds d, const std::function<void(std::chrono::nanoseconds)>& each = {}) {
    Instant target;
    {
      std::lock_guard l(m_);
      target = now_ + std::chrono::duration_cast<Instant::duration>(d);
    }
    for (;;) {
      if (!settle()) return false;
      std::chrono::nanoseconds step{};
      {
        std::lock_guard l(m_);
        if (now_ >= target) return true;
        const Instant next = std::min(target, *deadline_);
        step = next - now_;
        now_ = next;
        ++epoch_;
        cv_.notify_all();
      }
      if (each) each(step);
    }
  }

private:
  bool idle() const { return waiting_ && !woken_ && seen_ == epoch_ && deadline_ && *deadline_ > now_; }

  mutable std::mutex m_;
  std::condition_variable cv_;
  Instant now_ = Instant{} + std::chrono::hours(1000);
  bool woken_ = false;
  bool waiting_ = false;
  std::optional<Instant> deadline_;
  std::uint64_t epoch_ = 0;
  std::uint64_t seen_ = 0;
};

}  // namespace rig
