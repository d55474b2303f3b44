/*
 * Implements the engine clock on steady_clock, with a wait that a wake can end early.
 */
#include "audio/clock.h"

#include <condition_variable>
#include <mutex>

namespace audio {
namespace {

class RealClock final : public EngineClock {
public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  void wait_until(Instant deadline) override {
    std::unique_lock l(m_);
    // The flag remembers a wake sent before the wait began, so that wait returns at once.
    cv_.wait_until(l, deadline, [&] { return woken_; });
    woken_ = false;
  }
  void wake() override {
    {
      std::lock_guard l(m_);
      woken_ = true;
    }
    cv_.notify_all();
  }

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace

std::shared_ptr<EngineClock> EngineClock::real() { return std::make_shared<RealClock>(); }

}  // namespace audio
