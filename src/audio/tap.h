#pragma once
// The analysis tap: where every sample the user hears or feeds in becomes
// available to the rest of the program. Device callbacks push mono samples
// under `mutex`; the push itself keeps an onset envelope (100 values a
// second) and a history of band levels (one frame every 20 ms) so that no
// sample is missed even when the frame loop stalls. Readers copy what is new
// to them under the lock and keep their own counts.
//
// Nothing here allocates on the device threads: the rings have fixed sizes
// and the stereo capture buffer is reserved ahead by `start_capture` /
// `take_capture`, which run on the frame loop.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <memory>
#include <vector>

#include "audio/clock.h"

namespace audio {

// One band-level frame: the RMS of the three bands together and of each
// band (below 150 Hz, 150 to 2000 Hz, above 2000 Hz), full scale 1.0.
struct LevelFrame {
  float total = 0.0f;
  float low = 0.0f;
  float mid = 0.0f;
  float high = 0.0f;
  friend bool operator==(const LevelFrame&, const LevelFrame&) = default;
};

// The band-level history: a fixed ring of the newest 1200 frames, oldest
// first through operator[].
class LevelRing {
public:
  static constexpr std::size_t kCapacity = 1200;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const LevelFrame& operator[](std::size_t i) const { return items_[(head_ + i) % kCapacity]; }
  const LevelFrame& front() const { return (*this)[0]; }
  const LevelFrame& back() const { return (*this)[size_ - 1]; }
  // Appends, dropping the oldest frame when full.
  void push_back(const LevelFrame& f);
  void clear() { head_ = size_ = 0; }

private:
  std::array<LevelFrame, kCapacity> items_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

struct Tap {
  static constexpr std::size_t kRing = 8192;
  static constexpr std::size_t kOnset = 2048;
  static constexpr std::size_t kLevels = LevelRing::kCapacity;
  using Clock = std::chrono::steady_clock;

  // Guards every field below. The output callback takes it before the
  // playback lock, never the other way round.
  mutable std::mutex mutex;

  std::array<float, kRing> ring{};  // newest mono samples, circular
  std::size_t ring_pos = 0;         // where the next sample goes
  std::uint64_t pushed = 0;         // samples pushed since start-up
  std::uint32_t rate = 48000;       // Hz, set by the stream builders

  std::array<float, kOnset> onset{};       // bass flux + half the mid flux, per 10 ms
  std::array<float, kOnset> onset_bass{};  // bass flux alone, same index
  std::uint64_t onset_count = 0;           // entry n lives at n mod 2048

  LevelRing levels;               // one frame per 20 ms, oldest first
  std::uint64_t levels_count = 0;  // frames produced since start-up

  // Interleaved left/right copy of everything pushed since the recording
  // last took it; absent when no recording runs.
  std::optional<std::vector<float>> capture;
  // Frames the capture had no room for since start_capture (a recorder that
  // takes the capture less often than its reserved room lasts).
  std::uint64_t capture_dropped = 0;
  std::optional<Clock::time_point> last_feed;
  // The clock `last_feed` is read on: the engine's (create_engine sets it),
  // steady_clock when none is set.
  std::shared_ptr<const EngineClock> clock;
  Clock::time_point now() const { return clock ? clock->now() : Clock::now(); }

  // Appends one mono sample and advances both measuring stages. Lock held.
  // A sample that is not a finite number counts as silence, so one bad
  // value cannot poison the filter states for the rest of the session.
  void push(float x);
  // Appends one stereo frame to `capture` when present. Never allocates (it
  // runs on the device threads): a frame that does not fit in the room
  // reserved by start_capture / take_capture is counted in
  // `capture_dropped` instead. Lock held.
  void capture_frame(float left, float right) {
    if (!capture) return;
    if (capture->capacity() - capture->size() < 2) {
      ++capture_dropped;
      return;
    }
    capture->push_back(left);
    capture->push_back(right);
  }
  // The silence fill of the engine: n zeros, and a zero pair each into
  // `capture` when present. Lock held.
  void push_silence(std::uint64_t n);

  // Recording: starts a capture with room reserved for `seconds` of stereo
  // audio at the current rate (what a longer gap between two takes brings
  // is dropped and counted). Lock held.
  void start_capture(double seconds = 2.0);
  // Takes the captured samples, leaving an empty list with the same reserved
  // room in place (the allocation happens here, on the caller's thread).
  // Lock held; empty when no capture runs.
  std::vector<float> take_capture();
  void stop_capture() { capture.reset(); }

  // Counted-history readers. A reader that last saw count `seen` receives
  // the entries it has not seen that are still held (at most the capacity)
  // appended to `out`, and `seen` becomes the current count. Lock held.
  void onset_since(std::uint64_t& seen, std::vector<float>& out) const;
  void onset_bass_since(std::uint64_t& seen, std::vector<float>& out) const;
  void levels_since(std::uint64_t& seen, std::vector<LevelFrame>& out,
                    std::size_t at_most = LevelRing::kCapacity) const;

  // The newest n ring samples, oldest first (n at most 8192). Lock held.
  void newest(std::size_t n, float* out) const;

  // Onset stage state.
  struct OnsetStage {
    std::uint32_t rate = 0;
    float c150 = 0.0f, c2000 = 0.0f;
    std::uint32_t block = 0;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    std::uint32_t count = 0;
    float sum_bass = 0.0f, sum_mid = 0.0f;
    std::array<float, 3> prev_bass{}, prev_mid{};  // newest first
    float log_bass = 0.0f, log_mid = 0.0f;
  } onset_stage;

  // Level stage state.
  struct LevelStage {
    std::uint64_t window = 0;
    std::uint64_t count = 0;
    std::uint32_t rate = 0;
    float seconds = 0.0f;
    float c150 = 0.0f, c2000 = 0.0f;
    float lo = 0.0f, hi = 0.0f;
    float sum_low = 0.0f, sum_mid = 0.0f, sum_high = 0.0f;
  } level_stage;

private:
  std::size_t capture_reserve_ = 0;
};

// The one-pole low-pass coefficient 1 - exp(-2*pi*fc / max(rate, 1)), with
// the constant 2*pi*fc given in single precision.
float one_pole(float two_pi_fc, std::uint32_t rate);

}  // namespace audio
