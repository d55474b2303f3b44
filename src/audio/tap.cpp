/*
 * Turns a stream of mono samples into a raw ring, an onset envelope and band levels, and hands the
 * results to readers. Each pushed sample runs through two independent stages with their own
 * filters and counters, which emit a value when their block or window fills. Readers pass in the
 * count they last saw and get what was added since, as far as it is still held.
 */
#include "audio/tap.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"

namespace audio {

namespace {
constexpr float kTwoPi150 = 942.47784f;
constexpr float kTwoPi2000 = 12566.371f;
constexpr float kLevelSeconds = 0.02f;
// Beyond any real sample; keeps the squared sums finite for absurd input.
constexpr float kMaxSample = 1.0e4f;
}  // namespace

float one_pole(float two_pi_fc, std::uint32_t rate) {
  const float r = static_cast<float>(std::max<std::uint32_t>(rate, 1));
  // For 150 Hz at 48000 Hz this gives 1 - exp(-0.0196), about 0.0194: each sample moves the filter
  // about 2% towards its input.
  return 1.0f - std::exp(-(two_pi_fc / r));
}

void LevelRing::push_back(const LevelFrame& f) {
  if (size_ < kCapacity) {
    items_[(head_ + size_) % kCapacity] = f;
    ++size_;
  } else {
    // When full, the oldest slot is also the next one to write, so it is overwritten and the head
    // moves on.
    items_[head_] = f;
    head_ = (head_ + 1) % kCapacity;
  }
}

void Tap::push(float x) {
  // Must come before the filters: they feed back on themselves, so one NaN would stay in them.
  if (!std::isfinite(x)) x = 0.0f;
  x = core::clamp_f(x, -kMaxSample, kMaxSample);

  // 1. The ring.
  ring[ring_pos] = x;
  ring_pos = (ring_pos + 1) % kRing;
  ++pushed;

  // 2. Onset stage: re-derive on a rate change, keeping filters and history.
  OnsetStage& o = onset_stage;
  // The stage's rate starts at 0, so the first push at a real rate also sets the coefficients
  // here.
  if (rate != o.rate) {
    o.rate = rate;
    o.c150 = one_pole(kTwoPi150, rate);
    o.c2000 = one_pole(kTwoPi2000, rate);
    // 480 samples at 48000 Hz; at least 1 for very low rates.
    o.block = std::max<std::uint32_t>(1, rate / 100);
    o.sum_bass = 0.0f;
    o.sum_mid = 0.0f;
    // The current sample already belongs to the new block, hence 1 and not 0.
    o.count = 1;
  } else {
    ++o.count;
  }
  // 3. Filters: two 150 Hz stages for the bass, 2000 Hz minus 150 Hz for the mid.
  o.s1 = o.s1 + o.c150 * (x - o.s1);
  o.s2 = o.s2 + o.c150 * (o.s1 - o.s2);
  o.s3 = o.s3 + o.c2000 * (x - o.s3);
  const float bass = o.s2;
  const float mid = o.s3 - o.s1;
  o.sum_bass += bass * bass;
  o.sum_mid += mid * mid;
  // 4. One 10 ms block done: log energy over a 40 ms window, positive flux.
  if (o.count >= o.block) {
    // The window is this block plus the three before it, so 4 x 480 = 1920 samples at 48000 Hz.
    // The added 1e-7 keeps the logarithm finite in silence.
    const float denom = 4.0f * static_cast<float>(o.block);
    const float eb = (o.sum_bass + o.prev_bass[0] + o.prev_bass[1] + o.prev_bass[2]) / denom + 1e-7f;
    const float em = (o.sum_mid + o.prev_mid[0] + o.prev_mid[1] + o.prev_mid[2]) / denom + 1e-7f;
    const float lb = std::log(eb);
    const float lm = std::log(em);
    // Only rises count. If the energy doubles in both bands, each flux is about 0.69 and the onset
    // value about 1.04.
    const float flux_bass = std::fmax(0.0f, lb - o.log_bass);
    const float flux_mid = std::fmax(0.0f, lm - o.log_mid);
    o.log_bass = lb;
    o.log_mid = lm;
    // Shift the history before the sums are cleared; the oldest block falls out.
    o.prev_bass = {o.sum_bass, o.prev_bass[0], o.prev_bass[1]};
    o.prev_mid = {o.sum_mid, o.prev_mid[0], o.prev_mid[1]};
    o.sum_bass = 0.0f;
    o.sum_mid = 0.0f;
    o.count = 0;
    // Both histories share this index and counter, so the counter rises only after both are
    // written.
    const std::size_t k = static_cast<std::size_t>(onset_count % kOnset);
    onset[k] = flux_bass + 0.5f * flux_mid;
    onset_bass[k] = flux_bass;
    ++onset_count;
  }

  // 5. Level stage: a rate change restarts the window and the filters.
  LevelStage& l = level_stage;
  if (rate != l.rate || l.seconds != kLevelSeconds) {
    const float w = static_cast<float>(rate) * kLevelSeconds;
    // 960 samples at 48000 Hz, and never 0, as the window is a divisor below.
    l.window = std::max<std::uint64_t>(1, core::sat_cast<std::uint64_t>(w));
    l.rate = rate;
    l.seconds = kLevelSeconds;
    l.c150 = one_pole(kTwoPi150, rate);
    l.c2000 = one_pole(kTwoPi2000, rate);
    l.lo = l.hi = 0.0f;
    l.sum_low = l.sum_mid = l.sum_high = 0.0f;
    l.count = 1;
  } else {
    ++l.count;
  }
  // 6. Separate filters from the onset stage.
  l.lo = l.lo + l.c150 * (x - l.lo);
  l.hi = l.hi + l.c2000 * (x - l.hi);
  // The three bands add up to x again: lo + (hi - lo) + (x - hi).
  const float lo = l.lo;
  const float md = l.hi - l.lo;
  const float hi = x - l.hi;
  l.sum_low += lo * lo;
  l.sum_mid += md * md;
  l.sum_high += hi * hi;
  // 7. One 20 ms window done.
  if (l.count >= l.window) {
    const float w = static_cast<float>(l.window);
    LevelFrame f;
    // The total comes from the summed band energies, not from x itself, so it equals the root of
    // low² + mid² + high².
    f.total = std::sqrt((l.sum_low + l.sum_mid + l.sum_high) / w);
    f.low = std::sqrt(l.sum_low / w);
    f.mid = std::sqrt(l.sum_mid / w);
    f.high = std::sqrt(l.sum_high / w);
    l.sum_low = l.sum_mid = l.sum_high = 0.0f;
    l.count = 0;
    levels.push_back(f);
    ++levels_count;
  }
}

void Tap::push_silence(std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    // push does not touch the capture, so the recording needs its own zero frame to stay in step.
    push(0.0f);
    capture_frame(0.0f, 0.0f);
  }
}

void Tap::start_capture(double seconds) {
  // Two floats per frame: 2 seconds at 48000 Hz reserve 192000. fmax turns a negative or NaN
  // duration into 0.
  const double want = std::fmax(seconds, 0.0) * static_cast<double>(std::max<std::uint32_t>(rate, 1)) * 2.0;
  capture_reserve_ = core::sat_cast<std::size_t>(want);
  capture.emplace();
  capture->reserve(capture_reserve_);
  capture_dropped = 0;
}

std::vector<float> Tap::take_capture() {
  if (!capture) return {};
  std::vector<float> fresh;
  fresh.reserve(std::max(capture_reserve_, capture->size()));
  // The swap puts the empty, reserved buffer in place and leaves the recorded samples in fresh, so
  // nothing is copied.
  std::swap(fresh, *capture);
  return fresh;
}

namespace {
void counted_since(const std::array<float, Tap::kOnset>& hist, std::uint64_t count, std::uint64_t& seen,
                   std::vector<float>& out) {
  // A reader too far behind skips to the oldest entry held: with count 5000 and seen 100, reading
  // starts at 2952 and yields 2048 values.
  const std::uint64_t from = std::max(count >= Tap::kOnset ? count - Tap::kOnset : 0, seen);
  for (std::uint64_t n = from; n < count; ++n) out.push_back(hist[n % Tap::kOnset]);
  seen = count;
}
}  // namespace

void Tap::onset_since(std::uint64_t& seen, std::vector<float>& out) const {
  counted_since(onset, onset_count, seen, out);
}

void Tap::onset_bass_since(std::uint64_t& seen, std::vector<float>& out) const {
  counted_since(onset_bass, onset_count, seen, out);
}

void Tap::levels_since(std::uint64_t& seen, std::vector<LevelFrame>& out, std::size_t at_most) const {
  const std::uint64_t fresh = levels_count > seen ? levels_count - seen : 0;
  // When at_most cuts the list, the newest frames are kept; the skipped ones are not offered
  // again, since seen jumps to the current count.
  const std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>({fresh, static_cast<std::uint64_t>(levels.size()), at_most}));
  for (std::size_t i = levels.size() - n; i < levels.size(); ++i) out.push_back(levels[i]);
  seen = levels_count;
}

void Tap::newest(std::size_t n, float* out) const {
  n = std::min(n, kRing);
  // Adding kRing first keeps the unsigned difference from going below zero: ring_pos 10 and n 100
  // start at 8102.
  const std::size_t start = (ring_pos + kRing - n) % kRing;
  for (std::size_t j = 0; j < n; ++j) out[j] = ring[(start + j) % kRing];
}

}  // namespace audio
