#pragma once
// record::Recorder: the one resource of the recorder, and its phase.
//
// Every part that wants a recording started or stopped (the record bar, the
// key E, a binding, the close dialog, the capture harness) only raises
// `toggle`; record::update alone changes `state` (a recovery excepted, which
// puts an idle recorder into Finishing). The stream output keeps its camera
// while the recorder is Armed or Capturing and reads frames back while it is
// Capturing.
//
//   world.insert_resource(record::Recorder::from_settings(config, leftovers));
//   rec.toggle = true;                          // ask to start or stop (never set `state`)
//   if (rec.state == record::RecState::Capturing) show(rec.elapsed);
//   if (record::wants_picture(rec.state)) ...;  // keep a picture ready: armed or capturing
#include <atomic>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/tap.h"
#include "core/channel.h"
#include "platform/process.h"
#include "record/report.h"

namespace project {
struct Config;
}  // namespace project

namespace record {

enum class RecState : std::uint8_t {
  Idle,       // no recording; waiting for a request
  Armed,      // asked for, waiting for its start condition (the first sound)
  Capturing,  // encoding pictures and writing sound
  Finishing,  // the capture ended; the final files are being assembled
};

// A recording may start any frame now, or is running: the picture it will
// record must be there.
inline bool wants_picture(RecState s) { return s == RecState::Armed || s == RecState::Capturing; }

// What a recording ended with, shown to the user (texts already translated).
struct Outcome {
  enum class Kind : std::uint8_t { None, File, Error };
  Kind kind = Kind::None;
  std::filesystem::path file;  // Kind::File: the final video, or the summary picture
  std::string error;           // Kind::Error
  static Outcome none() { return {}; }
  static Outcome done(std::filesystem::path p) { return {Kind::File, std::move(p), {}}; }
  static Outcome failed(std::string text) { return {Kind::Error, {}, std::move(text)}; }
  bool is_none() const { return kind == Kind::None; }
  bool is_error() const { return kind == Kind::Error; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The result of a finalisation (a stop's or a recovery's).
struct Finish {
  Outcome outcome;
  std::optional<std::string> warning;
};
using FinishSlot = core::ResultSlot<Finish>;

// A delivered picture of the stream: width x height x 4 bytes, RGBA, rows
// top-down. Shared read-only; the queue never copies it.
using Image = std::shared_ptr<const std::vector<std::uint8_t>>;

// The pictures waiting for the frame writer, each with its repeat count.
struct FrameQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<Image, std::uint32_t>> entries;
  bool closed = false;
  // Bytes the writer has handed to ffmpeg so far: how the finaliser tells a
  // slow encoder, still taking pictures, from a stuck one.
  std::atomic<std::uint64_t> written{0};
};

// A thread of the recorder with a flag raised when its body has returned
// (the finish slot is read before the flag, so a result put just before the
// end is never lost). Detached when dropped unjoined: nothing waits at exit.
struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  Worker() = default;
  Worker(Worker&&) noexcept = default;
  Worker& operator=(Worker&& o) noexcept {
    if (this != &o) {
      release();
      thread = std::move(o.thread);
      done = std::move(o.done);
    }
    return *this;
  }
  ~Worker() { release(); }
  bool finished() const { return !done || done->load(); }
  void join() {
    if (thread.joinable()) thread.join();
  }

private:
  void release() {
    if (thread.joinable()) thread.detach();
  }
};
// Starts a named worker (journal::spawn_worker); none when no thread could be made.
std::optional<Worker> start_worker(std::string name, std::function<void()> body);

// One row of the encoder table: a name and the ffmpeg arguments that select it.
struct Encoder {
  std::string name;
  std::vector<std::string> args;
};

using SampleBlock = std::vector<float>;  // interleaved stereo at the recorder's rate

// What the recorder takes from outside; the program leaves every field at
// its default, tests point them at fakes.
struct Tools {
  std::filesystem::path ffmpeg;          // empty: media::ffmpeg_path()
  std::filesystem::path recordings;      // empty: chemins::recordings_dir()
  std::function<const Encoder*()> encoder;  // empty: probe_encoder()
  std::function<std::tm()> local_time;   // empty: the local time now
  // How long the finaliser lets the capture ffmpeg go without progress (no
  // picture taken from its input, nothing added to its file) before killing
  // it. A slow encoder on a busy machine may still be seconds or minutes
  // behind the stop; it is waited for as long as it moves.
  std::chrono::milliseconds capture_grace{60000};
};

struct Recorder {
  // --- Control and settings.
  RecState state = RecState::Idle;
  bool toggle = false;
  bool on_first_sound = true;   // enr_au_son
  bool stop_on_silence = true;  // enr_arret_silence
  bool keep_analysis = false;   // enr_analyse
  bool record_mode = false;     // enr_mode
  bool heard = false;           // sound heard since the recording started

  // --- Results shown to the user.
  Outcome outcome;
  std::optional<std::string> warning;
  std::vector<std::filesystem::path> leftovers;  // stems of interrupted recordings
  std::optional<std::vector<std::filesystem::path>> comparison;

  // --- Quitting during a recording.
  bool close_asked = false;
  bool quit_after = false;

  // --- The running capture.
  std::optional<platform::Child> child;
  std::shared_ptr<FrameQueue> frames = std::make_shared<FrameQueue>();
  std::optional<Worker> frame_writer, wav_writer, finaliser;
  std::shared_ptr<FinishSlot> finish_slot = std::make_shared<FinishSlot>();
  std::optional<core::Sender<SampleBlock>> sound_tx;
  std::filesystem::path stem;
  std::uint32_t fps = 30;
  std::uint32_t rate = 48000;
  std::uint64_t frames_sent = 0;
  std::uint64_t frames_skipped = 0;
  std::uint64_t sound_frames = 0;
  float elapsed = 0.0f;
  double resample_pos = 0.0;
  std::pair<float, float> last_pair{0.0f, 0.0f};
  double silence_frac = 0.0;
  std::uint64_t levels_seen = 0;
  // The tap's count of sound frames it had no room for (a frame loop that
  // stalled past the reserved room), as far as silence already made up for it.
  std::uint64_t capture_dropped_seen = 0;
  std::vector<audio::LevelFrame> levels;
  std::uint64_t scene_changes_seen = 0;
  float measure_clock = 0.0f;
  float snapshot_clock = 0.0f;
  Journal journal;

  Tools tools;

  // The start value: the four options from the settings file (start on the
  // first sound and stop on silence when missing), the leftovers given.
  static Recorder from_settings(const project::Config& config, std::vector<std::filesystem::path> leftovers = {});
};

}  // namespace record
