#pragma once
// Lock-free play state of file playback, shared between the user interface,
// the engine thread and the output callback. Every field is an atomic of its
// own; optional times are kept as 64-bit patterns where the all-ones pattern
// (a NaN) means none, so a NaN can never be stored as a time.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace audio {

class AtomicTime {
public:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};

  std::optional<double> load() const { return decode(bits_.load(std::memory_order_acquire)); }
  // A NaN is stored as none.
  void store(std::optional<double> v) { bits_.store(encode(v), std::memory_order_release); }
  std::optional<double> exchange(std::optional<double> v) {
    return decode(bits_.exchange(encode(v), std::memory_order_acq_rel));
  }

private:
  static std::uint64_t encode(std::optional<double> v) {
    if (!v || std::isnan(*v)) return kNone;
    return std::bit_cast<std::uint64_t>(*v);
  }
  static std::optional<double> decode(std::uint64_t b) {
    if (b == kNone) return std::nullopt;
    return std::bit_cast<double>(b);
  }
  std::atomic<std::uint64_t> bits_{kNone};
};

struct Transport {
  std::atomic<double> position{0.0};       // frames at `rate`; written by the output callback
  AtomicTime seek;                         // seconds: a request to continue there
  std::atomic<std::uint64_t> duration{0};  // frames; 0 when unknown
  std::atomic<std::uint64_t> rate{44100};  // Hz of position, duration and the decoded audio
  AtomicTime loop_start;                   // seconds
  AtomicTime loop_end;                     // seconds; a loop is valid when end > start
  std::atomic<bool> playing{false};
  std::atomic<bool> ended{false};
};

}  // namespace audio
