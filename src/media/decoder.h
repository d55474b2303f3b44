#pragma once
// One ffmpeg process turning a video file, a camera, a screen rectangle or a
// window into raw RGBA pictures, with two reader threads: the frame reader
// cuts standard output into pictures and queues them (six at most), the log
// reader learns the picture size, frame rate and duration from standard
// error, and the reason of a failure.
//
//   auto d = media::spawn_decoder("video:/m/clip.mp4", 0.0f, std::nullopt, false);
//   if (d) { if (auto info = d->info()) ...; auto pic = d->take_oldest(); }
//   // dropping the decoder kills and reaps ffmpeg; the readers end by themselves.
//
// A live source that cannot be opened (a camera or window that is not there,
// no X display) gives a decoder that has already ended with its error and
// runs no process, so the view shows why and retries.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/process.h"
#include "platform/window_list.h"

namespace media {

// The largest picture a decoder delivers (its scale filter's bound).
inline constexpr std::uint32_t kMaxWidth = 1280;
inline constexpr std::uint32_t kMaxHeight = 720;
// Pictures a decoder queues at most.
inline constexpr std::size_t kQueueLength = 6;
// Pictures given back that a decoder keeps for its reader at most.
inline constexpr std::size_t kSpareLength = 2;

struct StreamInfo {
  std::optional<float> fps;       // video files only
  std::optional<float> duration;  // video files only
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

// How long the frame reader waits for the size and how often it looks
// (tests shorten them).
struct ReaderTimings {
  std::chrono::milliseconds size_wait{21000};
  std::chrono::milliseconds size_poll{5};
  std::chrono::milliseconds full_poll{2};
};

// What the owner and the two readers share; each part has its own lock and
// no lock is held while another is taken.
struct DecoderState {
  std::mutex frames_mutex;
  std::deque<std::vector<std::uint8_t>> frames;  // oldest first
  // Pictures shown and given back, which the frame reader fills again
  // (no picture is allocated or freed per frame once the stream runs).
  std::vector<std::vector<std::uint8_t>> spare;
  std::mutex info_mutex;
  std::optional<StreamInfo> info;
  std::mutex error_mutex;
  std::optional<std::string> error;
  std::atomic<bool> ended{false};
  std::atomic<bool> stop{false};
  bool is_file = false;
  ReaderTimings timings;
};

class Decoder {
public:
  Decoder();
  Decoder(Decoder&&) noexcept = default;
  Decoder& operator=(Decoder&& o) noexcept;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder();

  // A decoder without process, already ended with that error.
  static Decoder ended_with(std::string error);

  std::shared_ptr<DecoderState> state;
  std::optional<platform::Child> process;
  float first_time = 0.0f;  // media time of the first picture it delivers
  float direction = 1.0f;   // +1 forwards, -1 backwards
  float start = 0.0f;       // the start position given to ffmpeg

  std::optional<StreamInfo> info() const;
  std::optional<std::string> take_error();
  bool ended() const { return state && state->ended.load(); }
  std::size_t queued() const;
  // The newest picture, the older ones dropped (live sources).
  std::optional<std::vector<std::uint8_t>> take_newest();
  // A picture that is no longer shown, for the reader to fill again; one of
  // another size, or beyond kSpareLength, is freed.
  void give_back(std::vector<std::uint8_t> picture);

private:
  void end();
};

// Kills a child's process group and reaps it on the program's reaper thread
// (the frame that drops a decoder does not wait for the kernel).
void reap_later(platform::Child child);

// What a live key needs of the machine; tests give their own.
struct LiveEnv {
  std::string display;  // $DISPLAY
  std::function<std::optional<std::filesystem::path>(std::string_view name)> camera_node;
  std::function<core::Result<std::vector<platform::WindowEntry>>()> windows;
  static LiveEnv system();
};

// The command of a decoder, or the reason a live source cannot be opened.
struct DecoderPlan {
  std::vector<std::string> argv;      // empty when `failure` is set
  std::optional<std::string> failure;  // "caméra introuvable : …", ...
  bool is_file = false;
};

// None for keys that are neither video, camera, screen nor window.
std::optional<DecoderPlan> plan_decoder(const std::string& ffmpeg, std::string_view key, float start,
                                        std::optional<float> length, bool backwards, const LiveEnv& env);

// The scale filter: pictures fit 1280 × 720 with their aspect and even sides.
std::string decoder_filter(bool backwards);
// Seconds with exactly three decimals ("1.500").
std::string seconds_text(float seconds);

// The log reader's reading of ffmpeg's lines, one at a time.
class LogScan {
public:
  explicit LogScan(bool is_file) : is_file_(is_file) {}
  // The stream information, on the line that gives the picture size (once).
  std::optional<StreamInfo> line(std::string_view text);
  const std::string& last_line() const { return last_; }
  bool has_size() const { return sized_; }

private:
  bool is_file_;
  bool output_seen_ = false;
  bool sized_ = false;
  std::optional<float> fps_;
  std::optional<float> duration_;
  std::string last_;
};

// Starts ffmpeg and both readers. None for keys that are not media keys, or
// when ffmpeg cannot be started: the warning "ffmpeg introuvable : …" is
// logged, or only written to *start_error when the caller says it itself.
// Start and length in seconds of the file; backwards plays that stretch
// last picture first.
std::optional<Decoder> spawn_decoder(std::string_view key, float start, std::optional<float> length, bool backwards,
                                     std::string* start_error = nullptr, const LiveEnv& env = LiveEnv::system(),
                                     const ReaderTimings& timings = {});

// The reader bodies, for tests that feed them their own pipes.
void video_reader(platform::PipeEnd out, std::shared_ptr<DecoderState> state);
void video_log_reader(platform::PipeEnd err, std::shared_ptr<DecoderState> state);

}  // namespace media
