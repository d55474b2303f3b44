/*
 * Reduces sound to smoothed band levels, a loudness and a beat pulse, one call of analyse per
 * frame. With live sound, gather copies the unread samples into Analyzer::taken under the tap lock
 * and compute then works from that copy; otherwise synthetic draws similar values from the clock.
 * Both paths divide a level by a slowly falling peak, shape it, and blend it with the value
 * already in Bands, so the Analyzer and the Bands have to be kept from frame to frame. The beat
 * decay comes last and is shared by both paths.
 */
#include "analysis/analysis.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/num.h"

namespace analysis {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kPeakDecay = 0.9993071f;  // per hop: a peak halves in 10 s
constexpr float kPeakFloor = 0.08f;
// A 10 ms hop is 0.6 of a 1/60 s frame, so keeping half per frame means keeping 0.5^0.6 per hop.
// This and kMagTake add up to 1, so a steady spectrum settles at its own magnitude.
constexpr float kMagKeep = 0.65975398f;  // 0.5^0.6
constexpr float kMagTake = 0.34024602f;
constexpr float kBandRatio = 466.66666f;  // 14000 / 30
// In samples: 128 ms at 48 kHz.
constexpr std::uint64_t kCatchUp = 6144;
// At 48 kHz kCatchUp already limits a run to 12 hops; this cap is reached only when a hop is about
// 100 samples long, near a rate of 10 kHz.
constexpr std::size_t kMaxHops = 60;

float frac(float x) { return x - std::floor(x); }

// p = max(v, p * decay) (v when the product is not a number), at least 0.08.
float track_peak(float p, float v, float decay) {
  // The floor applied at the end keeps v / p finite for the callers and stops near silence from
  // being scaled up to full level: v = 0.04 still gives only 0.04 / 0.08 = 0.5.
  const float d = p * decay;
  p = std::isnan(d) ? v : std::fmax(v, d);
  return std::fmax(p, kPeakFloor);
}

// The range must hold at least one bin or this divides by zero; bins_for guarantees that.
float mean_over(const std::array<float, kBins>& a, BinRange r) {
  float s = 0.0f;
  for (std::size_t j = r.lo; j < r.hi; ++j) s += a[j];
  return s / static_cast<float>(r.hi - r.lo);
}

// Settings come from the project, the interface and MIDI: keep a value that
// is not a number out of the bands.
float clean_sens(float s) { return std::isfinite(s) ? std::fmax(s, 0.0f) : 1.2f; }
float clean_smooth(float s) { return std::isnan(s) ? 0.55f : core::clamp01(s); }

}  // namespace

void KissDeleter::operator()(kiss_fftr_state* p) const { kiss_fftr_free(p); }

// At 48 kHz a bin is 23.4375 Hz wide, so 20..150 Hz gives floor(0.85) = 0, raised to 1, and
// ceil(6.4) = 7: bins [1, 7). Bin 0, the constant offset, is left out. Since lo stops at 1023, lo
// + 1 still fits under the cap on hi and the range is not empty.
BinRange bins_for(float f1, float f2, std::uint32_t rate) {
  const float b = static_cast<float>(std::max<std::uint32_t>(rate, 1)) / static_cast<float>(kFft);
  std::size_t lo = core::sat_cast<std::size_t>(std::floor(f1 / b));
  lo = std::min<std::size_t>(std::max<std::size_t>(lo, 1), 1023);
  std::size_t hi = core::sat_cast<std::size_t>(std::ceil(f2 / b));
  hi = std::min<std::size_t>(std::max(hi, lo + 1), 1024);
  return {lo, hi};
}

Analyzer::Analyzer() : fft(kiss_fftr_alloc(static_cast<int>(kFft), 0, nullptr, nullptr)) {
  // Dividing by kFft puts the window's zero at i = 0 and its peak of 1 at i = 1024.
  for (std::size_t i = 0; i < kFft; ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(kFft);
    window[i] = 0.42f - 0.5f * std::cos(kTwoPi * x) + 0.08f * std::cos(2.0f * kTwoPi * x);
  }
  // Reserved up front so that gather can fill the samples without allocating while it holds the
  // tap lock.
  taken.samples.reserve(audio::Tap::kRing);
  taken.onsets.reserve(audio::Tap::kOnset);
}

void Analyzer::transform(const float* frame) {
  for (std::size_t i = 0; i < kFft; ++i) fft_in[i] = frame[i] * window[i];
  // kissfft writes straight into the std::complex array through the cast below; a kissfft built
  // with another scalar size fails to compile here.
  static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>));
  kiss_fftr(fft.get(), fft_in.data(), reinterpret_cast<kiss_fft_cpx*>(fft_out.data()));
}

void gather(Analyzer& an, const audio::Tap& tap) {
  Analyzer::Taken& tk = an.taken;
  const std::uint32_t r = std::max<std::uint32_t>(tap.rate, 1);
  const std::uint64_t H = std::max<std::uint64_t>(1, core::sat_cast<std::uint64_t>(0.01f * static_cast<float>(r)));
  const std::uint64_t N = tap.pushed;
  std::uint64_t P = an.read_pos;
  // After a stall, jump to the newest hop rather than replay the past.
  if (P == 0 || P > N || N - P > kCatchUp) {
    // Restarting one hop back gives this run exactly one hop, or none while fewer than H samples
    // have arrived. A position of 0 also means "no position", which is how synthetic asks for this
    // restart.
    P = N < H ? 0 : N - H;
    an.read_pos = P;
  }
  // Only whole hops are taken. With P = 10000, N = 11000 and H = 480 this is 2 hops; read_pos
  // moves to 10960 and the last 40 samples wait for the next run.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>((N - P) / H, kMaxHops));
  tk.rate = r;
  tk.hop = H;
  tk.first_end = P + H;
  tk.hops = n;
  tk.filled_from = 0;
  tk.samples.clear();
  // A hop ending at e is filled when its whole window is still in the ring;
  // that holds from some hop on to the last, so one span covers them all.
  for (std::size_t k = 1; k <= n; ++k) {
    const std::uint64_t e = P + k * H;
    // The window [e - kFft, e) must not begin before the first sample, nor reach back further than
    // the ring holds.
    if (e >= kFft && e <= N && N - e + kFft <= audio::Tap::kRing) {
      tk.filled_from = k;
      break;
    }
  }
  if (tk.filled_from) {
    // Windows of neighbouring hops overlap, so one span is much shorter than separate copies:
    // three filled hops of 480 need 2048 + 2 * 480 = 3008 samples.
    const std::uint64_t from = P + tk.filled_from * H - kFft;
    const std::uint64_t to = P + n * H;
    tk.samples_from = from;
    tk.samples.resize(static_cast<std::size_t>(to - from));
    for (std::uint64_t s = from; s < to; ++s) {
      tk.samples[static_cast<std::size_t>(s - from)] = tap.ring[static_cast<std::size_t>(s % audio::Tap::kRing)];
    }
  }
  an.read_pos = P + n * H;
  tk.onsets.clear();
  tap.onset_bass_since(an.onset_pos, tk.onsets);
}

void compute(Analyzer& an, Bands& bands, const Settings& settings, float t) {
  Analyzer::Taken& tk = an.taken;
  const float sens = clean_sens(settings.sens);
  if (tk.filled_from) {
    // tables_rate_ starts at 0 and gather gives a rate of at least 1, so the first filled run
    // builds the tables.
    if (an.tables_rate_ != tk.rate) {
      an.tables_rate_ = tk.rate;
      an.bass_bins_ = bins_for(20.0f, 150.0f, tk.rate);
      an.mid_bins_ = bins_for(150.0f, 2000.0f, tk.rate);
      an.high_bins_ = bins_for(2000.0f, 11000.0f, tk.rate);
      for (std::size_t i = 0; i < kBands; ++i) {
        // Band edges are evenly spaced in pitch, each about 1.10 times the one before. Low bands
        // can be narrower than a bin and then share it: at 48 kHz, bands 0 and 1 both read bin 1.
        const float lo = 30.0f * std::pow(kBandRatio, static_cast<float>(i) / 64.0f);
        const float hi = 30.0f * std::pow(kBandRatio, static_cast<float>(i + 1) / 64.0f);
        an.band_bins_[i] = bins_for(lo, hi, tk.rate);
      }
    }
    // The setting is a share per 1/60 s; the exponent turns it into a share per hop, so 0.55
    // becomes about 0.70.
    const float k = std::pow(clean_smooth(settings.smooth), 0.59999996f);
    // Every hop up to the last filled one is analysed; hops whose window
    // was not in the ring count as silence, never as last run's samples.
    for (std::size_t h = 1; h <= tk.hops; ++h) {
      const float* frame = an.silence_.data();
      if (h >= tk.filled_from) {
        const std::uint64_t e = tk.first_end + (h - 1) * tk.hop;
        frame = tk.samples.data() + static_cast<std::size_t>(e - kFft - tk.samples_from);
      }
      float sq = 0.0f;
      for (std::size_t i = 0; i < kFft; ++i) sq += frame[i] * frame[i];
      // RMS level in dB, shifted up by 60: an RMS of 0.1 gives -20 + 60 = 40, a level of 0.67. The
      // 1e-9 keeps silence away from log10(0).
      const float db = 20.0f * std::log10(std::sqrt(sq / 2048.0f) + 1e-9f) + 60.0f;

      an.transform(frame);
      for (std::size_t j = 0; j < kBins; ++j) {
        const float re = an.fft_out[j].real();
        const float im = an.fft_out[j].imag();
        const float m = std::sqrt(re * re + im * im) / 2048.0f;
        an.mags[j] = kMagKeep * an.mags[j] + kMagTake * m;
        // Maps -100..-30 dB to 0..1, so -65 dB reads 0.5.
        an.norm[j] = core::clamp01((20.0f * std::log10(std::fmax(an.mags[j], 1e-12f)) + 100.0f) / 70.0f);
      }
      const float bm = mean_over(an.norm, an.bass_bins_);
      const float mm = mean_over(an.norm, an.mid_bins_);
      const float hm = mean_over(an.norm, an.high_bins_);
      if (an.band_peaks.size() < kBands) an.band_peaks.resize(kBands, kPeakFloor);
      an.peaks[0] = track_peak(an.peaks[0], bm, kPeakDecay);
      an.peaks[1] = track_peak(an.peaks[1], mm, kPeakDecay);
      an.peaks[2] = track_peak(an.peaks[2], hm, kPeakDecay);
      // Call this after track_peak has seen v: then v / p is at most 1, and the 1.6 cap acts only
      // when sens is above 1.6. With v = 0.4, p = 0.8 and sens = 1.2 the new part is 0.5^2.2 *
      // 1.2, about 0.26, before blending.
      const auto shape = [&](float v, float p, float prev) {
        return std::fmin(std::pow(v / p, 2.2f) * sens, 1.6f) * (1.0f - k) + prev * k;
      };
      bands.bass = shape(bm, an.peaks[0], bands.bass);
      bands.mid = shape(mm, an.peaks[1], bands.mid);
      bands.high = shape(hm, an.peaks[2], bands.high);
      bands.bass_raw = bm;
      bands.mid_raw = mm;
      bands.high_raw = hm;
      for (std::size_t i = 0; i < kBands; ++i) {
        const float v = mean_over(an.norm, an.band_bins_[i]);
        an.band_peaks[i] = track_peak(an.band_peaks[i], v, kPeakDecay);
        bands.spec[i] = shape(v, an.band_peaks[i], bands.spec[i]);
      }
      an.level = an.level * k + core::clamp01(db / 60.0f) * (1.0f - k);
      bands.level = an.level;
    }
  }
  // Beats: every new onset value of this run compares against the same t.
  for (const float e : tk.onsets) {
    // With a mean of 0.2 and a variance of 0.01 the threshold is 0.2 + 2.5 * 0.1 = 0.45.
    const float threshold = std::fmax(an.onset_mean + 2.5f * std::sqrt(std::fmax(an.onset_var, 0.0f)), 0.35f);
    // Since the whole run shares one t, the first beat closes the 0.25 s gap for the remaining
    // onsets: at most one beat per run.
    if (e > threshold && t - an.last_beat > 0.25f) {
      bands.beat = 1.0f;
      ++bands.beats;
      an.last_beat = t;
    }
    // The statistics move after the comparison, so an onset is judged against earlier ones and
    // does not raise its own threshold.
    const float d = e - an.onset_mean;
    an.onset_mean += 0.01f * d;
    an.onset_var += 0.01f * (d * d - an.onset_var);
  }
}

void synthetic(Analyzer& an, Bands& bands, const Settings& settings, float t, float dt) {
  // Makes gather start at the newest hop when live sound returns.
  an.read_pos = 0;
  const float sens = clean_sens(settings.sens);
  // The exponent is 1 at 60 frames per second and 2 at 30, where 0.55 becomes 0.3025, so smoothing
  // follows time and not the frame count.
  const float ks = std::pow(clean_smooth(settings.smooth), 60.0f * dt);
  const float dec = std::pow(0.997f, 60.0f * dt);
  // The kick restarts twice a second; the hat four times, first at t = 0.125, between kicks.
  const float kick = std::exp(-7.0f * frac(2.0f * t));
  const float hat = std::exp(-14.0f * frac(4.0f * t + 0.5f));
  bands.bass_raw = 0.35f + 0.6f * kick;
  bands.mid_raw = 0.45f + 0.25f * std::sin(1.3f * t) + 0.1f * std::sin(5.1f * t);
  bands.high_raw = 0.3f + 0.35f * hat;
  const std::array<float, 3> raw{bands.bass_raw, bands.mid_raw, bands.high_raw};
  std::array<float*, 3> out{&bands.bass, &bands.mid, &bands.high};
  for (std::size_t b = 0; b < 3; ++b) {
    const float v = raw[b];
    float& p = an.demo_peaks[b];
    p = track_peak(p, v, dec);
    *out[b] = std::fmin(std::pow(v / p, 2.2f) * sens, 1.6f) * (1.0f - ks) + *out[b] * ks;
  }
  for (std::size_t i = 0; i < kBands; ++i) {
    const float fi = static_cast<float>(i);
    const float x = fi / 63.0f;
    // x runs from 0 at the lowest band to 1 at the highest, so the kick fills the low end and the
    // hat the high end.
    const float v = (0.9f * kick * (1.0f - x) + 0.55f * (0.35f + 0.25f * std::sin(0.35f * fi + 2.0f * t)) * (1.0f - 0.6f * x) +
                     0.5f * hat * x) *
                    (0.75f + 0.25f * std::sin(1.7f * fi + 3.0f * t));
    bands.spec[i] = std::fmin(std::fmax(v, 0.0f) * sens * 0.8f, 1.4f) * (1.0f - ks) + bands.spec[i] * ks;
  }
  bands.level = (bands.bass + bands.mid + bands.high) / 3.0f;
  // The mean already contains this frame's bass when it is compared below.
  an.demo_mean = 0.05f * bands.bass_raw + 0.95f * an.demo_mean;
  if (bands.bass_raw > 0.25f && bands.bass_raw > 1.18f * an.demo_mean && t - an.last_beat > 0.28f) {
    bands.beat = 1.0f;
    ++bands.beats;
    an.last_beat = t;
  }
}

void analyse(Analyzer& an, Bands& bands, const Settings& settings, audio::Tap& tap, bool live, float elapsed,
             float delta) {
  // Bounds the decay exponents after a stall or a backward step. A delta that is not a number
  // comes out as 0.1, because fmin returns its other operand.
  const float dt = std::fmax(std::fmin(delta, 0.1f), 0.0f);
  // The synthetic picture is drawn from the clock: a clock that is not a
  // number must not reach the bands through it.
  const float t = std::isfinite(elapsed) ? elapsed : 0.0f;
  if (live) {
    {
      std::lock_guard lock(tap.mutex);
      gather(an, tap);
    }
    compute(an, bands, settings, t);
  } else {
    synthetic(an, bands, settings, t, dt);
  }
  // Runs after detection, so at 60 frames per second a new beat is already 0.88 when readers first
  // see it.
  bands.beat = bands.beat * std::pow(0.88f, 60.0f * dt);
}

float source_value(const Bands& bands, std::string_view s) {
  if (s == "bass") return bands.bass;
  if (s == "mid") return bands.mid;
  if (s == "high") return bands.high;
  if (s == "beat") return bands.beat;
  if (s == "level") return bands.level;
  constexpr std::string_view prefix = "spec:";
  if (s.substr(0, prefix.size()) != prefix) return 0.0f;
  std::string_view num = s.substr(prefix.size());
  if (!num.empty() && num.front() == '+') num.remove_prefix(1);
  if (num.empty()) return 0.0f;
  // The number is read in 64 bits: one that does not fit is malformed (0),
  // one that fits but lies above the last band reads the last band.
  std::uint64_t band = 0;
  for (const char c : num) {
    if (c < '0' || c > '9') return 0.0f;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently into a small,
    // valid-looking band.
    if (band > (UINT64_MAX - digit) / 10) return 0.0f;
    band = band * 10 + digit;
  }
  return bands.spec[static_cast<std::size_t>(std::min<std::uint64_t>(band, kBands - 1))];
}

float Bands::source_value(std::string_view source) const { return analysis::source_value(*this, source); }

}  // namespace analysis
