#pragma once
// The instant the program started: recorded once, as the first step of
// main, and never changed afterwards. Readers that log how long start-up
// took (the effects pass's readiness line) use seconds_since_start().
#include <chrono>
#include <optional>

namespace core {

// The start instant, none until mark_program_start has run.
std::optional<std::chrono::steady_clock::time_point> PROGRAM_START();
// Records the start instant (only the first call counts).
void mark_program_start();
// Seconds since the start instant; 0 when it was never recorded.
float seconds_since_start();

}  // namespace core
