// The tempo tracker: onset strengths at 100 Hz over 12 s, an autocorrelation
// once a second, estimates smoothed by their median, and the beat grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "audio/tap.h"
#include "journal/cible/cible.h"
#include "live/detector.h"

namespace live {

namespace {

constexpr float ONSET_SECONDS = 0.01f;
constexpr std::size_t GRID_VALUES = 400;
constexpr int LAG_MIN = 32;  // 187.5 beats per minute
constexpr int LAG_MAX = 88;  // about 68 beats per minute

std::string tempo_text(const std::optional<float>& t) {
  if (!t) return "—";
  return std::to_string(static_cast<long long>(std::lround(*t)));
}

void log_estimate(const Live& live) {
  std::string est;
  live.bpm_estimates.each([&](float e) {
    if (!est.empty()) est += ", ";
    est += std::to_string(static_cast<long long>(std::lround(e)));
  });
  journal::target("kelvaro::live")
      ->info("tempo {} fiable {} conf {:.2f} est [{}] rythme {:.0f}", tempo_text(live.tempo), live.tempo_sure,
             live.tempo_conf, est, live.scene_length);
}

float median_estimate(const Live& live) {
  std::array<float, ESTIMATES_KEPT> v{};
  const std::size_t n = live.bpm_estimates.size();
  for (std::size_t i = 0; i < n; ++i) v[i] = live.bpm_estimates[i];
  std::sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
  return v[n / 2];
}

// The estimate itself, without the log.
void estimate(Live& live) {
  constexpr std::size_t N = ONSETS_KEPT;
  // 1. Centred values.
  std::array<float, N> y;
  float mean = 0.0f;
  for (std::size_t i = 0; i < N; ++i) mean += live.onsets[i];
  mean /= static_cast<float>(N);
  float energy = 0.0f;
  for (std::size_t i = 0; i < N; ++i) {
    y[i] = live.onsets[i] - mean;
    energy += y[i] * y[i];
  }
  const float e = 1.5f * std::fmax(energy, 1e-9f);

  // 2. The autocorrelation over the lags of interest (lags under 32 count as 0).
  std::array<float, LAG_MAX + 1> r{};
  for (int lag = LAG_MIN; lag <= LAG_MAX; ++lag) {
    const auto l = static_cast<std::size_t>(lag);
    float one = 0.0f, two = 0.0f;
    for (std::size_t i = 0; i + l < N; ++i) one += y[i] * y[i + l];
    for (std::size_t i = 0; i + 2 * l < N; ++i) two += y[i] * y[i + 2 * l];
    r[l] = (one + 0.5f * two) / e;
  }

  // 3. The weighted peak, with a preference for 120 beats per minute.
  int best_lag = 0;
  float best = 0.0f;
  for (int lag = LAG_MIN + 1; lag <= LAG_MAX - 2; ++lag) {
    const float w = (1.0f - 0.15f * std::fabs(std::log2(50.0f / static_cast<float>(lag)))) * r[static_cast<std::size_t>(lag)];
    if (w > best) {
      best = w;
      best_lag = lag;
    }
  }

  if (best_lag != 0 && best > 0.08f) {
    // 4. A peak: refine the lag between its neighbours.
    const auto l = static_cast<std::size_t>(best_lag);
    const float denom = r[l - 1] - 2.0f * r[l] + r[l + 1];
    float delta = 0.0f;
    if (std::fabs(denom) > 1e-9f) delta = std::clamp((r[l - 1] - r[l + 1]) * 0.5f / denom, -0.5f, 0.5f);
    float bpm = 6000.0f / (static_cast<float>(best_lag) + delta);
    live.tempo_conf += 0.3f * (best - live.tempo_conf);
    live.tempo_weak = 0;
    std::optional<float> ref = live.tempo;
    if (!ref && !live.bpm_estimates.empty()) ref = live.bpm_estimates.back();
    live.bpm_estimates.push_back(fold_octave(bpm, ref));
  } else {
    // 5. A weak estimate.
    live.tempo_conf += 0.3f * (best - live.tempo_conf);
    live.tempo_weak += 1;
    if (live.tempo_weak > 10) {
      live.tempo.reset();
      live.bpm_estimates.clear();
      live.tempo_sure = false;
      return;
    }
  }

  // 6. The tempo follows the median of the estimates, slowly when it moves away.
  if (live.bpm_estimates.size() < 3) {
    live.tempo_sure = false;
    return;
  }
  const float m = median_estimate(live);
  if (!live.tempo || std::fabs(m - *live.tempo) / *live.tempo <= 0.06f) {
    live.tempo = m;
    live.tempo_off = 0;
  } else {
    live.tempo_off += 1;
    if (live.tempo_off > 3) {
      live.tempo = m;
      live.tempo_off = 0;
    }
  }

  // 7. Sure when the estimates agree and the peaks are strong.
  bool agree = true;
  live.bpm_estimates.each([&](float est) { agree = agree && std::fabs(est / m - 1.0f) < 0.03f; });
  live.tempo_sure = live.tempo && live.tempo_weak == 0 && live.bpm_estimates.size() >= 4 && agree &&
                    live.tempo_conf > 0.12f;
}

}  // namespace

float fold_octave(float bpm, std::optional<float> ref) {
  if (!ref || !(*ref > 0.0f)) return bpm;
  if (std::fabs(bpm / *ref / 2.0f - 1.0f) < 0.08f) bpm *= 0.5f;
  if (std::fabs(bpm * 2.0f / *ref - 1.0f) < 0.08f) bpm *= 2.0f;
  return bpm;
}

void estimate_tempo(Live& live, bool debug_log) {
  if (live.onsets.size() < ONSETS_KEPT) return;
  estimate(live);
  if (debug_log) log_estimate(live);
}

void track_tempo(Live& live, const Ears& ears) {
  const float dtc = capped(ears.dt);
  // Onset intake.
  if (ears.live_audio && ears.tap) {
    std::vector<float> fresh;
    fresh.reserve(audio::Tap::kOnset);
    {
      std::lock_guard lock(ears.tap->mutex);
      ears.tap->onset_since(live.onset_seen, fresh);
    }
    for (float v : fresh) live.onsets.push_back(v);
  } else {
    const float d = std::fmax(ears.bass_raw - live.prev_bands[0], 0.0f) +
                    0.5f * std::fmax(ears.mid_raw - live.prev_bands[1], 0.0f);
    live.onset_acc += dtc;
    while (live.onset_acc >= ONSET_SECONDS) {
      live.onset_acc -= ONSET_SECONDS;
      live.onsets.push_back(d);
    }
  }
  live.prev_bands = {ears.bass_raw, ears.mid_raw};
  // (The ring keeps the newest 1200 by itself.)

  // The estimate, once a second with a full history.
  live.tempo_clock += dtc;
  if (live.onsets.size() == ONSETS_KEPT && live.tempo_clock > 1.0f) {
    live.tempo_clock = 0.0f;
    estimate_tempo(live, ears.debug_bpm);
  }
}

BeatGrid beat_phase(const Live& live) {
  BeatGrid g;
  const std::size_t n = live.onsets.size();
  if (!live.tempo || !(*live.tempo > 0.0f) || n < GRID_VALUES) return g;
  const float p = 6000.0f / *live.tempo;
  if (!std::isfinite(p) || p < 1.0f) return g;
  const auto c = static_cast<std::size_t>(std::min(p, static_cast<float>(GRID_VALUES)));
  // v(j): j counts back from the newest value; positions past either end give that end.
  const auto v = [&](long j) {
    j = std::clamp(j, 0L, static_cast<long>(GRID_VALUES) - 1);
    return live.onsets[n - 1 - static_cast<std::size_t>(j)];
  };
  std::size_t best_i = 0;
  float best = -1.0f;
  for (std::size_t i = 0; i < c; ++i) {
    float s = 0.0f;
    for (std::size_t k = 0;; ++k) {
      const float at = p * static_cast<float>(k) + static_cast<float>(i);
      if (!(at < static_cast<float>(GRID_VALUES))) break;
      const long j = std::lround(at);
      s += v(j) + 0.5f * (v(j - 1) + v(j + 1));
    }
    if (i == 0 || s > best) {
      best = s;
      best_i = i;
    }
  }
  g.found = true;
  g.period = p * 0.01f;
  g.phase = static_cast<float>(best_i) * 0.01f;
  return g;
}

void count_beats(Live& live) {
  const BeatGrid g = beat_phase(live);
  if (!g.found) return;
  if (live.beat_phase > g.phase + 0.03f) live.beats += 1;
  live.beat_phase = g.phase;
}

}  // namespace live
