#pragma once
// The measurement run: a timed, self-ending run of the whole program, asked
// for with TIRLUNE_MESURE=<seconds>. It waits until the live mode is past
// its start-up tour, lets it run kWarmup more seconds (the first scenes'
// loading and the driver's program builds would spoil the figures), then
// records every frame (whole frame, main thread, interface) for the run
// length, writes "mesure.txt" in the working folder with the GPU time per
// render pass and the cost of four everyday operations, and quits.
//
//   mesure::plugin(app);   // always added; does nothing without the variable
//
// The pure steps (parse_run_length, format_row, accumulate_gpu, warm_up,
// report_text) are public for the tests; the systems only read clocks.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gfx/render/diagnostics.h"

namespace ecs {
class App;
}

namespace mesure {

inline constexpr float kWarmup = 8.0f;  // seconds after the start-up tour
// A longer run would only fill memory with samples (about 24 bytes a frame
// at whatever rate the machine reaches with the limiter off).
inline constexpr float kMaxRunLength = 3600.0f;
inline constexpr std::size_t kPassColumn = 28;

struct Sample {
  double frame = 0.0;      // ms, the frame clock's last frame
  double main = 0.0;       // ms, First to Last of this frame
  double interface = 0.0;  // ms, ui::ui
};

struct PassTotal {
  double total = 0.0;  // ms
  std::uint32_t count = 0;
};

using Instant = std::chrono::steady_clock::time_point;

struct Mesure {
  std::vector<Sample> samples;
  float run_length = 0.0f;
  std::optional<float> measuring_start;  // frame-clock seconds
  std::optional<Instant> frame_start;
  std::optional<Instant> interface_start;
  double interface_time = 0.0;  // ms
  std::optional<double> newest_gpu;  // time of the newest GPU measurement counted
  std::map<std::string, PassTotal> gpu;
  std::uint32_t gpu_frames = 0;
  bool written = false;
};

// The run length the variable asks for: a whole value reading as a finite
// number above 0 (capped at kMaxRunLength); anything else leaves the run off.
std::optional<float> parse_run_length(const char* value);

// Milliseconds from a to b on the monotonic clock, 0 when b is earlier.
double ms_between(Instant a, Instant b);

// The statistics text of one column (0 whole frame, 1 main thread,
// 2 interface) over every sample but the first.
std::string format_row(const std::vector<Sample>& samples, int column);

// Adds every "render/<pass>/elapsed_gpu" measurement newer than the newest
// one already counted, and the number of distinct measurement times.
void accumulate_gpu(Mesure& m, const gfx::RenderDiagnostics& d);

// The warm-up step of one frame at frame-clock time t: true when the frame
// is measured. `ready` is the time the live mode was first seen past its
// start-up phase (kept by the caller between frames).
bool warm_up(Mesure& m, std::optional<float>& ready, bool in_startup_phase, float t);

// The four operations' average cost, in milliseconds.
struct Operations {
  double list_projects = 0.0;
  double config_load = 0.0;
  double project_json = 0.0;
  double env_read = 0.0;
};

std::string report_text(const Mesure& m, const Operations& ops);

void plugin(ecs::App& app);

}  // namespace mesure
