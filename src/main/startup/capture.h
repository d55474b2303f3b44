#pragma once
// The test capture harness: with TIRLUNE_CAPTURE naming a PNG file, the
// program saves its main window's picture there once TIRLUNE_CAPTURE_AT
// seconds (default 5) have passed since the first frame was shown, and ends
// two seconds later with status 0 (a live run, TIRLUNE_TEST_LIVE, ends once
// 14 s have passed). Meanwhile it may drive the show: TIRLUNE_TEST_NEXT
// steps to the next scene once after that many seconds, TIRLUNE_TEST_LIVE
// turns automatic changes on with gaps of 1 to 2 s, TIRLUNE_TEST_REPERE
// fixes the change threshold (timer off, minimum gap 4 s, automatic on). A picture that cannot be written ends it
// at once with status 1; a run that cannot finish is ended by a watchdog
// (status 3) a minute after it should have.
#include <filesystem>
#include <optional>

#include "ecs/app.h"

namespace startup {

inline constexpr double kCaptureExitDelay = 2.0;
inline constexpr double kLiveRunEnd = 14.0;
inline constexpr double kCaptureWatchdogGrace = 60.0;
inline constexpr int kCaptureFailed = 1;
inline constexpr int kCaptureTimedOut = 3;

enum class CapturePhase { Running, Captured, Finished };

// What the harness keeps from frame to frame (the system's own state).
struct CaptureState {
  std::optional<double> start;  // clock at the first shown frame
  CapturePhase phase = CapturePhase::Running;
  std::filesystem::path path;   // the picture requested
  bool written = false;
  bool next_done = false;  // the scene step of TIRLUNE_TEST_NEXT was made
};

// The Update system; does nothing unless TIRLUNE_CAPTURE is set (read
// again every frame, like TIRLUNE_CAPTURE_AT).
void test_capture(ecs::SystemContext& ctx);

// The run's end, from its first shown frame.
double capture_end(double capture_at, bool live_run);
// The watchdog's time limit in seconds from start-up for a capture time.
double capture_watchdog_limit(double capture_at, bool live_run = false);
// The threshold TIRLUNE_TEST_REPERE fixes for its value.
float fixed_threshold(double value);

// Registers test_capture in Update and, when TIRLUNE_CAPTURE is set now,
// starts the watchdog (kept as a resource).
void add_capture_harness(ecs::App& app);

}  // namespace startup
