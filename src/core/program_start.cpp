/*
 * Keeps the first marked steady-clock instant, from which elapsed seconds are measured whatever
 * the wall clock does.
 */
#include "core/program_start.h"

#include <mutex>

namespace core {

namespace {
std::once_flag g_once;
// Read without a lock, so the mark must finish before other threads read.
std::optional<std::chrono::steady_clock::time_point> g_start;
}  // namespace

std::optional<std::chrono::steady_clock::time_point> PROGRAM_START() { return g_start; }

void mark_program_start() {
  std::call_once(g_once, [] { g_start = std::chrono::steady_clock::now(); });
}

float seconds_since_start() {
  if (!g_start) return 0.0f;
  return std::chrono::duration<float>(std::chrono::steady_clock::now() - *g_start).count();
}

}  // namespace core
