// The music event detector: a 9-second history of bass, mid and high levels
// at 50 Hz, the last second compared with a window before it.
#include "live/detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "audio/tap.h"
#include "journal/cible/cible.h"

namespace live {

namespace {

constexpr float RECORD_SECONDS = 0.02f;
constexpr std::size_t RECORDS_PER_RUN = 100;
// With a record every 0.02 s, this rate is a time constant of 0.1 s, and FAST_RATE one of 0.04 s.
// Both must be recomputed if RECORD_SECONDS changes.
constexpr float GAUGE_RATE = 0.181269f;  // 1 - e^-0.2
constexpr float FAST_RATE = 0.393469f;   // 1 - e^-0.5
constexpr float LOUD = 18.0f;
// The gap below LOUD is hysteresis: a gauge wavering between 16.2 and 18 does not set the loud
// flag again.
constexpr float LOUD_RELEASE = 16.2f;

constexpr std::array<Level, 3> LEVELS = {{
    {16.0f, 40.0f, 6.0f, 0.6f, 1.8f},
    {8.0f, 25.0f, 3.0f, 1.0f, 1.5f},
    {4.0f, 12.0f, 1.5f, 1.8f, 1.2f},
}};

// The inner fmax keeps zero, negative and NaN energies away from the logarithm; they end at -70.
// An energy of 0.1 gives -20.
float level_db(float energy) {
  return std::fmax(20.0f * std::log10(std::fmax(energy, 1e-7f)), -70.0f);
}

// The entry of rank floor(n/2) in ascending order of a ring, found by a
// selection on a copy.
template <typename T, std::size_t N>
float median_of(const Ring<T, N>& ring, float (*value)(const T&)) {
  const std::size_t n = ring.size();
  if (n == 0) return 0.0f;
  std::array<float, N> copy;
  std::size_t i = 0;
  ring.each_in(0, n, [&](const T& e) { copy[i++] = value(e); });
  float* mid = copy.data() + n / 2;
  std::nth_element(copy.data(), mid, copy.data() + n);
  return *mid;
}

// Appends one entry to the level history and keeps the sorted bass column
// in step: the bass median is read for every record, and a selection on a
// fresh copy each time is slow on the smooth, repeating histories music
// makes (they defeat its pivot choice). The result is the same entry.
void push_levels(Live& live, const Levels& l) {
  float* order = live.bass_order.data();
  std::size_t& m = live.bass_order_size;
  const bool full = live.levels.size() == LEVELS_KEPT;
  // The write counter reveals changes that a size comparison would miss once the ring is full.
  if (live.bass_order_writes != live.levels.writes()) {
    // Out of step (the history was written elsewhere): rebuilt once.
    m = 0;
    live.levels.each_in(0, live.levels.size(), [&](const Levels& e) { order[m++] = e[0]; });
    std::sort(order, order + m);
  }
  // A full ring loses its oldest entry in push_back, so that value must be read and taken out of
  // the sorted column beforehand. This also makes room for the insertion below.
  if (full) {
    const float gone = live.levels.front()[0];
    float* at = std::lower_bound(order, order + m, gone);
    if (at != order + m && !(gone < *at)) {
      std::copy(at + 1, order + m, at);
      --m;
    }
  }
  live.levels.push_back(l);
  float* at = std::upper_bound(order, order + m, l[0]);
  std::copy_backward(at, order + m, order + m + 1);
  *at = l[0];
  ++m;
  live.bass_order_writes = live.levels.writes();
}

float itself(const float& v) { return v; }

const char* kind_name(CrossKind k) {
  switch (k) {
    case CrossKind::Variation: return "Variation";
    case CrossKind::Break: return "Break";
    case CrossKind::Drop: return "Drop";
    case CrossKind::Return: return "Return";
    case CrossKind::Build: return "Build";
  }
  return "Variation";
}

// Each Cross takes its number here. Disarming holds back further gauge crossings until the gauges
// have fallen or a silence has passed.
std::uint32_t new_pass(Live& live) {
  live.after_silence = false;
  live.armed = false;
  return ++live.event_id;
}

// The new event replaces one still waiting and restarts its age.
void emit(Live& live, const Detection& d, float pressure, const Ears& ears) {
  if (ears.debug_detect) {
    journal::target("kelvaro::live")
        ->info("rupture {} à {:.1f} s · barre {:.1f} · rapide {:.1f} · repère {:.1f}", detection_text(d),
               ears.position, live.gauge, live.gauge_fast, pressure);
  }
  if (std::holds_alternative<Cross>(d) && live.fx_auto == 2 && live.since_fx >= live.fx_gap) live.fx_change = true;
  live.event = d;
  live.event_age = 0.0f;
}

}  // namespace

float bass_median(const Live& live) {
  const std::size_t n = live.levels.size();
  if (n == 0) return 0.0f;
  // The sorted column is trusted only while its counter and size match the history; otherwise the
  // same rank is selected from a copy.
  if (live.bass_order_writes == live.levels.writes() && live.bass_order_size == n) return live.bass_order[n / 2];
  return median_of(live.levels, +[](const Levels& l) { return l[0]; });
}

float capped(float dt) {
  if (!(dt > 0.0f)) return 0.0f;  // also NaN
  return std::fmin(dt, 0.1f);
}

const Level& level_of(std::uint8_t reactivity) { return LEVELS[std::min<std::uint8_t>(reactivity, 2)]; }

// A window of 4 s gives 200 records. The negated comparison is what sends NaN to 50.
std::size_t window_entries(float window_seconds) {
  const float w = std::round(window_seconds / RECORD_SECONDS);
  // NaN and anything out of range fall into 50..400.
  if (!(w >= 50.0f)) return 50;
  if (w > 400.0f) return 400;
  return static_cast<std::size_t>(w);
}

// Reaches 1 at the record count analyse_record requires before scoring: a 4 s window needs 200 +
// 50 records, or 5 s.
float readiness(const Live& live) {
  const float need = static_cast<float>(window_entries(live.window) + 50);
  return std::fmin(static_cast<float>(live.levels.size()) / need, 1.0f);
}

float band_mean(const Ring<Levels, LEVELS_KEPT>& levels, std::size_t a, std::size_t b, int c) {
  if (b <= a) return 0.0f;
  float sum = 0.0f;
  // Column 3 is not stored; it stands for the average of mid and high, which the rise watcher
  // uses.
  if (c == 3) levels.each_in(a, b, [&](const Levels& l) { sum += (l[1] + l[2]) * 0.5f; });
  else levels.each_in(a, b, [&](const Levels& l) { sum += l[static_cast<std::size_t>(c)]; });
  return sum / static_cast<float>(b - a);
}

namespace {
// The three column means over [a, b) in one pass (each summed in entry order,
// as band_mean does).
std::array<float, 3> band_means(const Ring<Levels, LEVELS_KEPT>& levels, std::size_t a, std::size_t b) {
  std::array<float, 3> sum{};
  if (b <= a) return sum;
  levels.each_in(a, b, [&](const Levels& l) {
    sum[0] += l[0];
    sum[1] += l[1];
    sum[2] += l[2];
  });
  const float n = static_cast<float>(b - a);
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}
}  // namespace

std::string detection_text(const Detection& d) {
  if (const Cross* c = std::get_if<Cross>(&d)) return std::string("Cross ") + kind_name(c->kind) + " " + std::to_string(c->pass);
  return "Peak " + std::to_string(std::get<Peak>(d).pass);
}

void cap_ignored(Live& live) {
  if (live.ignored.size() > IGNORED_KEPT) live.ignored.clear();
}

// Handles one 0.02 s record. The order matters: the record joins the history before the means are
// taken, the watcher runs before the gauge test so it can override it, and at most one detection
// is emitted.
void analyse_record(Live& live, float bass, float mid, float high, float pressure, const Ears& ears) {
  // 1. The levels.
  push_levels(live, {level_db(bass), level_db(mid), level_db(high)});
  const std::size_t n = live.levels.size();
  const Levels& now = live.levels.back();

  // 2. Silence.
  if (now[0] < -60.0f && now[1] < -60.0f && now[2] < -60.0f) {
    live.silent = true;
    live.silence_time += RECORD_SECONDS;
    // After more than a second of silence the detector is armed and the watcher reset, so the next
    // gauge crossing is reported as a Return.
    if (live.silence_time > 1.0f) {
      live.after_silence = true;
      live.armed = true;
      live.rise_state = 0;
      live.quiet_time = 0.0f;
    }
    live.gauge -= GAUGE_RATE * live.gauge;
    live.gauge_fast = 0.0f;
    return;
  }
  // 3.
  live.silent = false;
  live.silence_time = 0.0f;
  const std::size_t w = window_entries(live.window);
  if (n < w + 50) return;

  // 4. Scores.
  static constexpr float WEIGHT[3] = {1.0f, 0.8f, 0.6f};
  // Here a is the reference window ending one second ago, b the last second and c the last 0.3 s.
  // The length check above keeps these unsigned indices from wrapping.
  const std::array<float, 3> a = band_means(live.levels, n - 50 - w, n - 50);
  const std::array<float, 3> b = band_means(live.levels, n - 50, n);
  const std::array<float, 3> c = band_means(live.levels, n - 15, n);
  float best = 0.0f, fast = 0.0f;
  int dir = 0, col = 0;
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const float d = b[i] - a[i];
    const float v = WEIGHT[k] * std::fabs(d);
    // Bass is taken first and a tie keeps the lower band. Changes of +6 in bass and -10 in mid
    // score 6 and 8, so mid wins with direction -1.
    if (k == 0 || v > best) {
      best = v;
      col = k;
      dir = d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
    }
    fast = std::fmax(fast, WEIGHT[k] * std::fabs(c[i] - a[i]));
  }

  // 5. Gauges.
  live.gauge += GAUGE_RATE * (best - live.gauge);
  live.gauge_fast += FAST_RATE * (fast - live.gauge_fast);
  live.samples += 1;
  // One gauge value in five is kept, ten per second of scored sound; adapt_pressure takes their
  // median.
  if (live.samples % 5 == 0) live.energy.push_back(live.gauge);

  // 6. The break and rise watcher.
  std::optional<Detection> made;
  bool break_made = false;
  bool straight_to_emission = false;
  const float low = band_mean(live.levels, n - 25, n, 0);
  const float t = live.rise_time + RECORD_SECONDS;
  // State 0 waits for the bass to vanish, 1 means it is gone, and 2 means mid and high are
  // climbing without it.
  if (live.rise_state == 0) {
    const float median = bass_median(live);
    // With a median of -12 dB, the half-second bass mean must stay below -20 dB for about a
    // second; one record above that restarts the count.
    live.quiet_time = low < median - 8.0f ? live.quiet_time + RECORD_SECONDS : 0.0f;
    if (live.quiet_time >= 1.0f) {
      live.rise_state = 1;
      live.rise_time = 0.0f;
      // The median is frozen because the running one sinks as quiet records fill the history.
      live.quiet_ref = median;
      if (live.armed) {
        made = Cross{CrossKind::Break, new_pass(live)};
        break_made = true;
      }
    }
  } else if (low >= live.quiet_ref - 3.0f) {
    const std::uint32_t was = live.rise_state;
    live.rise_state = 0;
    live.quiet_time = 0.0f;
    // Bass back within 3 dB of the frozen reference is a Drop only after a climb or at least 2 s
    // of absence; a shorter gap just resets the watcher.
    if (was == 2 || t >= 2.0f) {
      made = Cross{CrossKind::Drop, new_pass(live)};
      straight_to_emission = true;
    }
  } else if (live.rise_state == 2) {
    live.rise_time = t;
    if (t > 16.0f) {
      live.rise_state = 0;
      made = Cross{CrossKind::Build, new_pass(live)};
      straight_to_emission = true;
    }
  } else {
    // Compares the last second with the one that began four seconds ago. The n >= 200 test must
    // come first, or n - 200 would wrap.
    if (n >= 200 && t >= 2.0f && band_mean(live.levels, n - 50, n, 3) > band_mean(live.levels, n - 200, n - 150, 3) + 3.0f) {
      live.rise_state = 2;
      live.rise_time = 0.0f;
    } else if (t > 16.0f) {
      live.rise_state = 0;
    } else {
      live.rise_time = t;
    }
  }

  // 7. The gauge test.
  if (!straight_to_emission) {
    const float p = pressure;
    const float tf = std::fmax(2.0f * p, 10.0f);
    CrossKind kind = CrossKind::Variation;
    if (live.after_silence) kind = CrossKind::Return;
    else if (dir > 0 && c[0] - a[0] >= 8.0f && col == 0) kind = CrossKind::Drop;
    else if (dir < 0 && col == 0) kind = CrossKind::Break;
    // While the watcher is active, a rising change is left to it, so one return of the bass is not
    // reported twice.
    const bool may = live.armed && !break_made && !(live.rise_state != 0 && dir > 0);
    // With p = 10, this needs a gauge above 11, or a fast gauge above 20 while the slow one is
    // above 5.
    if (may && (live.gauge > 1.1f * p || (live.gauge_fast > tf && live.gauge > 0.5f * p))) {
      made = Cross{kind, new_pass(live)};
      if (live.gauge >= LOUD && !live.loud) live.loud = true;
    } else if (live.gauge >= LOUD && !live.loud) {
      live.loud = true;
      // Loudness reached without a Cross gives a Peak. It takes a new number only if the detector
      // was armed; otherwise it carries that of the latest pass.
      if (live.rise_state == 0 && !break_made) {
        std::uint32_t pass = live.event_id;
        if (live.armed) pass = new_pass(live);
        live.after_silence = false;
        made = Peak{pass};
      }
    }
    if (live.gauge < LOUD_RELEASE) live.loud = false;
    // Rearming needs both gauges well down: for p = 10, below 6 and below 12.
    if (!live.armed && live.gauge < 0.6f * p && live.gauge_fast < 0.6f * tf) live.armed = true;
  }

  // 8. Emission.
  if (made) emit(live, *made, pressure, ears);
}

void detect(Live& live, const Ears& ears) {
  const float pressure = live.pressure;
  // Both intakes keep `ignored` to its room: only the recorder drains it, and
  // it may be idle whichever way the sound comes in.
  cap_ignored(live);
  if (ears.live_audio && ears.tap) {
    std::vector<audio::LevelFrame> fresh;
    fresh.reserve(RECORDS_PER_RUN);
    {
      // The lock covers only the copy out of the tap; space was reserved beforehand and the
      // analysis runs after release.
      std::lock_guard lock(ears.tap->mutex);
      ears.tap->levels_since(live.tap_seen, fresh, RECORDS_PER_RUN);
    }
    for (const audio::LevelFrame& f : fresh) analyse_record(live, f.low, f.mid, f.high, pressure, ears);
    return;
  }
  live.synth_acc += capped(ears.dt);
  // Time short of a full record carries over: 0.05 s yields two records and leaves 0.01 s.
  while (live.synth_acc >= RECORD_SECONDS) {
    live.synth_acc -= RECORD_SECONDS;
    // Maps a meter value of 0 to -50 dB and 1 to -10 dB, which level_db recovers. Values from 0 up
    // therefore stay above the -60 dB silence limit.
    const auto energy = [](float m) { return std::pow(10.0f, (40.0f * m - 50.0f) / 20.0f); };
    analyse_record(live, energy(ears.bass_raw), energy(ears.mid_raw), energy(ears.high_raw), pressure, ears);
  }
}

void age_event(Live& live, float dt) {
  if (!live.event) return;
  live.event_age += dt;
  // An event left unused for more than 0.6 s expires; a Cross is noted in the ignored list, a Peak
  // is not.
  if (live.event_age > 0.6f) {
    if (std::holds_alternative<Cross>(*live.event))
      live.ignored.emplace_back(reason_of(*live.event), reason::IN_TRANSITION);
    live.event.reset();
  }
}

// Eight bars at 120 beats per minute would give 16 s. A tempo that is present but unsure leaves
// the length as it is. The exponential step makes the 3 s approach independent of the frame rate.
void update_scene_length(Live& live, float dtc) {
  const Level& lv = level_of(live.reactivity);
  float target = live.scene_length;
  if (live.tempo && live.tempo_sure && *live.tempo > 0.0f) {
    target = lv.bars * 4.0f * 60.0f / *live.tempo;
  } else if (!live.tempo) {
    target = lv.length_without_tempo;
  }
  live.scene_length += (1.0f - std::exp(-dtc / 3.0f)) * (target - live.scene_length);
}

void adapt_pressure(Live& live, float dtc) {
  if (live.fixed_pressure) return;
  if (readiness(live) < 1.0f || !live.automatic || live.ruptures) return;
  const Level& lv = level_of(live.reactivity);
  float p = live.pressure;
  const float x = live.since_change - 0.5f * live.scene_length;
  if (x > 0.0f) {
    // Decay starts after half a scene and speeds up: for a 20 s scene, 20 s after the change, x is
    // 10 and k is 0.3. The 0.6 cap is reached at 40 s.
    const float k = std::fmin(0.15f * (2.0f * x / std::fmax(live.scene_length, 1.0f) + 1.0f), 0.6f);
    p *= std::exp(-lv.pressure_decay * k * dtc);
  }
  float floor = 1.0f;
  if (!live.energy.empty()) {
    floor = std::fmax(lv.floor_factor * median_of(live.energy, itself), 0.6f);
  }
  // The floor can raise the pressure as well as stop its fall, but 17 has the last word.
  live.pressure = std::fmin(17.0f, std::fmax(std::fmax(1.0f, p), floor));
}

void hear(Live& live, const Ears& ears) {
  detect(live, ears);
  age_event(live, ears.dt);
}

// Tempo comes first because the scene length derives from it, and the pressure decay then uses
// that updated length.
void keep_time(Live& live, const Ears& ears) {
  const float dtc = capped(ears.dt);
  track_tempo(live, ears);
  count_beats(live);
  update_scene_length(live, dtc);
  adapt_pressure(live, dtc);
}

}  // namespace live
