#pragma once
// File playback: ffmpeg decodes the music file to raw f32 stereo at the
// device's rate, a reader thread moves its output into the playback ring,
// and the output callback takes two samples per device frame from it, plays
// them and pushes their mono mix into the analysis tap.
//
// Locks: the output callback takes the tap lock, then the playback lock,
// and holds both for a whole device buffer. Everyone else takes only the
// playback lock. `generation` and `loop_request` make late writers (a
// reader of a decoder already dropped, an outdated loop pre-decode) harmless.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/tap.h"
#include "audio/transport.h"
#include "core/result.h"

namespace platform {
class Child;
}

namespace audio {

// A fixed-capacity ring of interleaved samples. The room is set by the
// decoder start (off the device thread); pushing never allocates and stops
// at the capacity.
class SampleRing {
public:
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return buf_.size(); }
  bool empty() const { return size_ == 0; }
  void clear() { head_ = size_ = 0; }
  // Grows the room to at least n samples, keeping the contents. Allocates.
  void reserve(std::size_t n);
  // Appends as many samples as fit; the number appended.
  std::size_t push(const float* data, std::size_t n);
  // Removes and returns the oldest sample (the ring must not be empty).
  float pop() {
    const float v = buf_[head_];
    head_ = head_ + 1 == buf_.size() ? 0 : head_ + 1;
    --size_;
    return v;
  }
  float operator[](std::size_t i) const { return buf_[(head_ + i) % buf_.size()]; }

private:
  std::vector<float> buf_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

struct Playback {
  std::mutex mutex;
  std::optional<double> pending_position;  // frames: set by a decoder start with reset
  std::optional<double> continue_at;       // seconds: where to continue after a loop jump
  SampleRing ring;                         // decoded interleaved stereo waiting to be played
  double loop_audio_start = std::numeric_limits<double>::quiet_NaN();  // frames
  std::optional<std::vector<float>> loop_audio;  // the first seconds of the loop
  std::uint64_t generation = 0;    // raised by every decoder start, drop and loop jump
  std::uint64_t loop_request = 0;  // raised by the engine on every loop or source change
  bool finished = false;           // the current reader reached the end of ffmpeg's output
};

// The room the ring needs at rate r: the reader's bound (4 r samples, two
// seconds of stereo) plus one reader block, plus a pre-decoded loop start.
std::size_t ring_room(std::uint32_t rate);

// A running decoder: the ffmpeg child and a handle on the playback. Dropping
// it raises the generation, kills ffmpeg and lets the reader stop by itself.
class Decoder {
public:
  Decoder() = default;
  Decoder(std::shared_ptr<platform::Child> child, std::shared_ptr<Playback> playback);
  Decoder(Decoder&&) noexcept = default;
  Decoder& operator=(Decoder&& o) noexcept;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder();

  // The ffmpeg child (tests use it to kill ffmpeg mid-stream).
  platform::Child* child() const { return child_.get(); }

private:
  void drop();
  std::shared_ptr<platform::Child> child_;
  std::shared_ptr<Playback> playback_;
};

// The ffmpeg arguments of a decoder at `start` seconds (written with three
// decimals), or of a loop pre-decode when `length` is given. The path is
// passed as "file:" plus the absolute path, so no text of a path can select
// another protocol or read as an option.
std::vector<std::string> decoder_args(const std::filesystem::path& exe, const std::filesystem::path& file,
                                      double start, std::optional<double> length, std::uint32_t rate);

// Starts ffmpeg on the file at `start` seconds at rate r and its reader
// thread. With reset the ring is emptied and the new position is handed to
// the output callback. Fails with the translation of "ffmpeg introuvable".
core::Result<Decoder> spawn_decoder(const std::filesystem::path& file, double start, std::uint32_t rate,
                                    const std::shared_ptr<Playback>& playback, bool reset);

// The reader thread body: moves whole little-endian f32 samples from the
// child's output into the ring while the generation stays g, waiting in
// 5 ms steps while the ring holds `bound` samples or more.
void pcm_reader_thread(std::shared_ptr<Playback> playback, std::shared_ptr<platform::Child> child,
                       std::uint64_t generation, std::size_t bound);

// Appends the samples of whole little-endian 4-byte groups to the ring
// (a sample that is not a finite number becomes 0). Lock held.
void push_pcm(SampleRing& ring, const unsigned char* bytes, std::size_t n);

// Decodes min(loop_end - loop_start, 2) seconds from the loop start and
// stores them as the pre-decoded loop start, when `request` is still the
// playback's loop request. Runs to the end (or to `limit`, which kills a
// stuck ffmpeg) on the calling thread.
void loop_predecode(const std::filesystem::path& file, const std::shared_ptr<Playback>& playback,
                    double loop_end, double loop_start, std::uint64_t request, std::uint32_t rate,
                    std::chrono::milliseconds limit = std::chrono::seconds(20));
// The same on a detached thread of its own.
void loop_predecode_thread(std::filesystem::path file, std::shared_ptr<Playback> playback, double loop_end,
                           double loop_start, std::uint64_t request, std::uint32_t rate);

// What an output data callback holds: the transport, the tap, the playback,
// the live-audio flag and the device's channel count.
struct Output {
  std::shared_ptr<Transport> transport;
  std::shared_ptr<Tap> tap;
  std::shared_ptr<Playback> playback;
  std::shared_ptr<std::atomic<bool>> live;
  unsigned channels = 2;
};

// Fill one device buffer of `samples` interleaved samples (a last, shorter
// frame is filled as far as it goes).
void output_callback_f32(const Output& o, float* data, std::size_t samples);
void output_callback_i32(const Output& o, std::int32_t* data, std::size_t samples);
void output_callback_i16(const Output& o, std::int16_t* data, std::size_t samples);
void output_callback_u16(const Output& o, std::uint16_t* data, std::size_t samples);

// The sample written for x in each device format (saturating; NaN gives 0)
// and the silence value of channels beyond the second.
std::int32_t to_i32(float x);
std::int16_t to_i16(float x);
std::uint16_t to_u16(float x);

}  // namespace audio
