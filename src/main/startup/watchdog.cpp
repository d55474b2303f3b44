/*
 * Waits on a thread of its own for either a deadline or a cancellation, both judged under one
 * mutex.
 */
#include "main/startup/watchdog.h"

#include <cmath>
#include <exception>

#include <spdlog/spdlog.h>

namespace startup {

Watchdog::Watchdog(double limit_seconds, std::function<void()> on_expire) {
  // Endless limits skip the deadline arithmetic, since converting a huge or non-finite value to
  // clock ticks would overflow. A negative limit counts as zero and expires at once.
  const bool endless = !std::isfinite(limit_seconds) || limit_seconds > 1e9;
  const double seconds = limit_seconds > 0.0 ? limit_seconds : 0.0;
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(endless ? 0.0 : seconds));
  thread_ = std::thread([this, endless, deadline, f = std::move(on_expire)]() {
    try {
      std::unique_lock lock(mu_);
      if (endless)
        cv_.wait(lock, [&] { return cancelled_; });
      else
        cv_.wait_until(lock, deadline, [&] { return cancelled_; });
      if (cancelled_) return;
      // Released before the call, so `cancel` does not block while the function runs; the
      // destructor still waits for it to return.
      lock.unlock();
      if (f) f();
    } catch (const std::exception& e) {
      spdlog::error("veille : erreur ({})", e.what());
    } catch (...) {
      spdlog::error("veille : erreur inconnue");
    }
  });
}

Watchdog::~Watchdog() {
  cancel();
  if (thread_.joinable()) thread_.join();
}

void Watchdog::cancel() {
  {
    std::lock_guard lock(mu_);
    cancelled_ = true;
  }
  cv_.notify_all();
}

}  // namespace startup
