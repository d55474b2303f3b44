#pragma once
// Waits for a condition that another thread makes true, up to a limit. The
// limit only ends a test that would otherwise hang: it returns as soon as the
// condition holds, so a wide limit costs nothing on a good run and keeps a
// busy machine from failing the test. Bounds on how fast something happens
// belong to an injectable clock, not here.
#include <chrono>
#include <thread>

namespace testing_support {

// True as soon as f() holds; f() once more at the limit.
template <typename F>
bool eventually(F f, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return f();
}

}  // namespace testing_support
