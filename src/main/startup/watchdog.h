#pragma once
// A thread that calls a function once a time limit has passed, unless it
// is cancelled first (destroying the watchdog cancels it and joins).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace startup {

class Watchdog {
public:
  // A limit that is not finite or above a billion seconds never expires.
  Watchdog(double limit_seconds, std::function<void()> on_expire);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void cancel();

private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool cancelled_ = false;
  std::thread thread_;
};

}  // namespace startup
