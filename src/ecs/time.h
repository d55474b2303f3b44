#pragma once
// Frame time. Kept in double; f32 views for the formulas that use f32.
#include <cstdint>
#include <functional>

namespace ecs {

// Monotonic seconds; the App reads it once a frame (replace it for tests).
using Clock = std::function<double()>;
double steady_seconds();

class Time {
public:
  float delta() const { return static_cast<float>(delta_); }
  float elapsed() const { return static_cast<float>(elapsed_); }
  double delta_f64() const { return delta_; }
  double elapsed_f64() const { return elapsed_; }
  // Frames started so far (1 during the first frame).
  std::uint64_t frame() const { return frame_; }

  // A new frame at clock reading now (seconds). The first frame has delta 0
  // and elapsed 0; a clock going backwards gives delta 0.
  void advance_to(double now) {
    if (frame_ == 0) {
      start_ = now;
      last_ = now;
    }
    delta_ = now > last_ ? now - last_ : 0.0;
    last_ = now > last_ ? now : last_;
    elapsed_ = last_ - start_;
    ++frame_;
  }

private:
  double start_ = 0.0;
  double last_ = 0.0;
  double delta_ = 0.0;
  double elapsed_ = 0.0;
  std::uint64_t frame_ = 0;
};

}  // namespace ecs
