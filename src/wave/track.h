#pragma once
// Whole-track analysis of a song: its key, its 20 ms band levels decoded by
// ffmpeg, the onset curve, the candidate section breaks with their strengths,
// the background thread that computes (or finds in the cache) the analysis of
// a song and publishes it, and the finer decoding of a stretch for the zoomed
// timeline.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wave/neighbours.h"

namespace wave {

struct Candidate {
  std::uint64_t frame = 0;
  float strength = 0.0f;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

inline constexpr float FRAME_SECONDS = 0.02f;

// Built once, then shared read-only.
struct TrackAnalysis {
  std::string path;  // the song path as requested
  std::string key;   // the song key (or the path text when the file cannot be hashed)
  std::vector<Frame> frames;  // one per 20 ms
  std::vector<float> onset;   // one per frame
  std::vector<Candidate> candidates;  // by decreasing strength
  float level = 1e-6f;  // largest `total`, at least 1e-6
};

struct DetailWave {
  std::string path;
  std::vector<Frame> frames;  // divided by the song's level
  float start = 0.0f;
  float end = 0.0f;
  float hop = 0.0f;
};

// A slot shared between the analysis threads and the frame loop; the lock is
// held only to swap or copy a reference.
template <class T>
struct Slot {
  std::mutex mutex;
  std::shared_ptr<const T> value;
};
using AnalysisSlot = Slot<TrackAnalysis>;
using DetailSlot = Slot<DetailWave>;

// The song key: 24 lower-case hexadecimal digits of a SHA-256 over the file's
// size (8 bytes little-endian) and three blocks of 64 KiB (start, middle,
// end); the path text itself when the file cannot be hashed.
std::string song_key(const std::filesystem::path& path);

struct Decoded {
  std::vector<Frame> frames;
  float level = 1e-6f;
};

// Where a decoding or an analysis finds ffmpeg and the cache; empty fields
// take the program's defaults (the located ffmpeg, the "analyses" folder of
// the cache folder).
struct Options {
  std::filesystem::path ffmpeg;
  std::filesystem::path cache_dir;
  // A decoding is stopped when ffmpeg sends nothing for this long.
  int stall_limit_ms = 60000;
};

// Decodes [start, start + duration) of the song to mono 32 kHz through ffmpeg
// and measures band-level frames of `hop` seconds. Nothing when ffmpeg cannot
// be started or gives no complete frame.
std::optional<Decoded> decode_mono(const std::string& path, float start,
                                   std::optional<float> duration, float hop,
                                   const Options& options = {});

// Frame length in samples at 32 kHz for a hop (at least 1).
std::uint64_t frame_samples(float hop);

// Streaming band measurement over 32 kHz mono samples (the decoder's core).
class BandMeter {
public:
  explicit BandMeter(std::uint64_t frame_len) : n_(frame_len < 1 ? 1 : frame_len) {}
  void push(const float* samples, std::size_t count, std::vector<Frame>& out);

private:
  std::uint64_t n_;
  std::uint64_t count_ = 0;
  float hi_ = 0.0f, lo_ = 0.0f;
  float sum_low_ = 0.0f, sum_mid_ = 0.0f, sum_high_ = 0.0f;
};

// The three log curves of the bands low, mid and high.
struct LogCurves {
  std::vector<float> low, mid, high;
};
LogCurves log_curves(const std::vector<Frame>& frames);
std::vector<float> onset_curve(const LogCurves& curves);
// Section contrast: all zero below 401 frames.
std::vector<float> section_contrast(const LogCurves& curves);
// Smoothed contrast and its local maxima, strongest first (stable).
std::vector<float> smooth_contrast(const std::vector<float>& contrast);
std::vector<Candidate> find_candidates(const std::vector<float>& smoothed);

// The whole computation over decoded frames (onset and sorted candidates).
TrackAnalysis analyse_frames(std::string path, std::string key, std::vector<Frame> frames,
                             float level);

// IEEE total order key of a float: a < b in total order iff key(a) < key(b).
std::int32_t total_order_key(float v);

// The body of one analysis thread; never throws.
void analysis_thread(std::string path, std::shared_ptr<AnalysisSlot> slot,
                     std::shared_ptr<std::atomic<std::uint64_t>> generation, std::uint64_t gen,
                     Options options = {});

// The analysis in the slot when it is the one of `path` (byte for byte).
std::shared_ptr<const TrackAnalysis> shared_analysis(AnalysisSlot& slot, const std::string& path);

// The body of one detail thread; lowers `busy` at the end; never throws.
void timeline_wave_thread(std::string path, std::shared_ptr<DetailSlot> slot,
                          std::shared_ptr<std::atomic<bool>> busy, float start, float end, float hop,
                          float level, Options options = {});

// How many whole-song decodings run right now (at most two at a time).
int decodes_running();

}  // namespace wave
