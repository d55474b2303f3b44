#pragma once
// The per-frame sound analysis: turns what the analysis tap gathered into
// `Bands`, the sound picture every reaction reads. It works in 10 ms hops of
// a 2048-sample Blackman window, so the result does not depend on the frame
// rate. Without live sound it draws a synthetic picture from the clock.
//
// The tap lock is held only to copy the counters, the ring samples of the
// hops and the new onset values; the FFTs and statistics run after it is
// released, so device callbacks never wait for them.
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "audio/tap.h"

struct kiss_fftr_state;

namespace analysis {

inline constexpr std::size_t kBands = 64;
inline constexpr std::size_t kFft = 2048;
inline constexpr std::size_t kBins = kFft / 2 + 1;

struct Bands {
  std::array<float, kBands> spec{};  // 0..1.6, index 0 from 30 Hz, 63 to 14 kHz
  float bass = 0.0f;                 // 0..1.6
  float mid = 0.0f;
  float high = 0.0f;
  float beat = 0.0f;      // 1 on a beat, then decays
  float bass_raw = 0.0f;  // mean normalised level over the range, before peaks
  float mid_raw = 0.0f;
  float high_raw = 0.0f;
  float level = 0.0f;       // loudness, -60 dBFS .. full scale as 0..1
  std::uint32_t beats = 0;  // beats since start-up

  // The value of a reaction source word (see analysis::source_value).
  float source_value(std::string_view source) const;
};

struct Settings {
  float sens = 1.2f;     // gain on every normalised band before its clamp
  float smooth = 0.55f;  // share of the previous value kept per 1/60 s
  float amp = 1.0f;      // reaction amplitude (read by the reactions)
  float bloom = 0.25f;
  float lamps = 1.0f;
};

// A bin range [lo, hi) of the FFT.
struct BinRange {
  std::size_t lo = 1;
  std::size_t hi = 2;
};
// The bins of the frequency range [f1, f2) at rate r (r at least 1).
BinRange bins_for(float f1, float f2, std::uint32_t rate);

struct KissDeleter {
  void operator()(kiss_fftr_state* p) const;
};

class Analyzer {
public:
  Analyzer();
  Analyzer(Analyzer&&) noexcept = default;
  Analyzer& operator=(Analyzer&&) noexcept = default;

  // Windows `frame` (2048 samples) into fft_in and runs the FFT into fft_out.
  void transform(const float* frame);

  std::array<float, kFft> window{};
  std::unique_ptr<kiss_fftr_state, KissDeleter> fft;
  std::array<float, kFft> fft_in{};
  std::array<std::complex<float>, kBins> fft_out{};
  std::array<float, kBins> mags{};
  std::array<float, kBins> norm{};
  std::vector<float> band_peaks;  // 64 entries of 0.08 on first use
  std::uint64_t read_pos = 0;
  std::uint64_t onset_pos = 0;
  std::array<float, 3> peaks{};
  float level = 0.0f;
  float onset_mean = 0.0f;
  float onset_var = 0.0f;
  std::array<float, 3> demo_peaks{0.2f, 0.2f, 0.2f};
  float demo_mean = 0.0f;
  float last_beat = 0.0f;

  // What one run copied out of the tap (reused from run to run).
  struct Taken {
    std::uint32_t rate = 1;
    std::uint64_t hop = 1;
    std::uint64_t first_end = 0;    // sample count at the end of hop 1
    std::size_t hops = 0;           // hops of this run
    std::size_t filled_from = 0;    // first hop whose window is in `samples` (0: none)
    std::uint64_t samples_from = 0;  // sample count of samples[0]
    std::vector<float> samples;     // the ring span covering every filled hop (at most 8192)
    std::vector<float> onsets;      // new bass onset values, in order
  } taken;

private:
  friend void compute(Analyzer&, Bands&, const Settings&, float);
  std::uint32_t tables_rate_ = 0;
  BinRange bass_bins_, mid_bins_, high_bins_;
  std::array<BinRange, kBands> band_bins_{};
  std::array<float, kFft> silence_{};
};

// The live path's copy out of the tap: counters, the ring samples of the
// hops to analyse and the new onset values; advances read_pos and onset_pos.
// The tap lock must be held.
void gather(Analyzer& an, const audio::Tap& tap);
// The live path's work on what `gather` copied: spectrum hops, then beat
// detection at time t. Runs without any lock.
void compute(Analyzer& an, Bands& bands, const Settings& settings, float t);
// The synthetic path for time t and step dt.
void synthetic(Analyzer& an, Bands& bands, const Settings& settings, float t, float dt);

// The system, once a frame: `live` is the engine's live-audio flag,
// `elapsed` and `delta` the frame clock in seconds.
void analyse(Analyzer& an, Bands& bands, const Settings& settings, audio::Tap& tap, bool live, float elapsed,
             float delta);

// The value of a reaction source keyword: "bass", "mid", "high", "beat",
// "level", or "spec:" and a band number (a leading "+" allowed, above 63
// read as 63, too large for 64 bits malformed); anything else gives 0.
float source_value(const Bands& bands, std::string_view source);

}  // namespace analysis
