#pragma once
// GPU time per render pass, published once a frame when the renderer's
// timer queries are on (RenderPlugin::gpu_timings, or TIRLUNE_MESURE set):
// path "render/<pass>/elapsed_gpu", each measurement the frame time at which
// it was read (seconds of the frame clock) and the pass's time in
// milliseconds. Passes that run several times a frame (once per camera)
// give one measurement each. Results arrive a few frames late (queries are
// read only once the GPU has finished them, never waited for).
#include <cstddef>
#include <deque>
#include <map>
#include <string>

namespace gfx {

struct Measurement {
  double time = 0.0;   // seconds
  double value = 0.0;  // milliseconds
};

struct RenderDiagnostics {
  static constexpr std::size_t kHistory = 120;
  std::map<std::string, std::deque<Measurement>> paths;

  void add(const std::string& path, Measurement m) {
    auto& h = paths[path];
    h.push_back(m);
    while (h.size() > kHistory) h.pop_front();
  }
};

}  // namespace gfx
