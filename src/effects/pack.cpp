/*
 * Packs an effect chain into the uniform chunks the shader reads, with the sound, tempo and date
 * values they carry. make_snapshot and tempo_of produce inputs for pack_chain, which advances the
 * counters in ChainState, computes each effect's values and phases, gets a chunk for each enabled
 * effect from plan_chunks, and copies the shared globals into every chunk before filling its
 * slots. A chain must keep the same ChainState from frame to frame and be packed once a frame,
 * since each call moves its counters, phases and smoothing forward.
 */
#include "effects/pack.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include <spdlog/spdlog.h>

#include "core/num.h"
#include "live/detector.h"
#include "live/live.h"

namespace effects {

// The C library counts months from 0 and years from 1900, hence the offsets. 13:30:15 gives 48615
// as the first value; a failed conversion gives four zeros.
std::array<float, 4> local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&now, &tm)) return {};
  return {static_cast<float>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec), static_cast<float>(tm.tm_mday),
          static_cast<float>(tm.tm_mon + 1), static_cast<float>(tm.tm_year + 1900)};
}

AudioSnapshot make_snapshot(const analysis::Bands& bands, std::optional<std::span<const float>> recent) {
  AudioSnapshot s;
  s.bands = {bands.bass, bands.mid, bands.high, bands.beat};
  for (std::size_t g = 0; g < kSpectrumGroups; ++g) {
    float sum = 0.0f;
    for (std::size_t k = 0; k < 4; ++k) sum += bands.spec[g * 4 + k];
    s.spectrum[g] = sum / 4.0f;
  }
  if (recent) {
    constexpr std::size_t kSpan = kWavePoints * 32;
    const std::span<const float> r = *recent;
    // The last 1024 samples; a shorter history counts as silence before it.
    const std::size_t have = r.size() < kSpan ? r.size() : kSpan;
    // With 1000 samples, missing = 24: point 0 (at = 0) is silence, and point 1 (at = 32) reads
    // last[8].
    const std::size_t missing = kSpan - have;
    const float* last = r.data() + (r.size() - have);
    std::array<float, kWavePoints> w{};
    // Starting at 0.05 avoids a division by zero and limits the gain to 20, so near-silence stays
    // small: a peak of 0.01 comes out as 0.2.
    float peak = 0.05f;
    for (std::size_t i = 0; i < kWavePoints; ++i) {
      const std::size_t at = i * 32;
      float v = at >= missing ? last[at - missing] : 0.0f;
      if (!std::isfinite(v)) v = 0.0f;
      w[i] = v;
      peak = std::fmax(peak, std::fabs(v));
    }
    for (float& v : w) v /= peak;
    s.wave = w;
  }
  s.date = local_date();
  return s;
}

Tempo tempo_of(const live::Live& live) {
  Tempo t;
  t.known = live.tempo.has_value();
  t.bpm = live.tempo.value_or(0.0f);
  // Without a found grid, t.grid stays empty and pack_chain falls back to twice the clock time.
  if (const live::BeatGrid g = live::beat_phase(live); g.found) t.grid = std::pair{g.period, g.phase};
  t.grid_beats = live.beats;
  return t;
}

// An entry joins the current chunk or opens the next, and earlier chunks are never reopened, so
// the chain's order is kept. Warp, Heavy, Warp gives chunks 0, 0, 1; Plain, Heavy gives 0, 1.
// chunk_of must be at least as long as classes.
std::size_t plan_chunks(std::span<const KindClass> classes, std::span<std::uint8_t> chunk_of) {
  std::size_t chunks = 1;
  std::size_t in_chunk = 0;
  std::size_t heavy = 0;
  bool has_heavy = false;
  bool has_non_warp = false;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const KindClass c = classes[i];
    const bool is_heavy = c == KindClass::Heavy;
    const bool coordinate = c == KindClass::Warp || c == KindClass::Sampling;
    chunk_of[i] = kLeftOut;
    if (is_heavy) {
      if (heavy >= kMaxHeavy) continue;
      ++heavy;
    }
    const bool joins = in_chunk < kSlots && !(coordinate && has_heavy) && !(is_heavy && (has_heavy || has_non_warp));
    if (!joins) {
      // At the chunk limit only this entry is left out; a later one may still join the last chunk
      // if its class allows it.
      if (chunks >= kChunks) continue;
      ++chunks;
      in_chunk = 0;
      has_heavy = has_non_warp = false;
    }
    chunk_of[i] = static_cast<std::uint8_t>(chunks - 1);
    ++in_chunk;
    if (is_heavy) has_heavy = true;
    if (c != KindClass::Warp) has_non_warp = true;
  }
  return chunks;
}

namespace {

// The table's defaults in the form project::effect_values takes, made once per row.
std::span<const project::ParamDefault> defaults_of(const EffectKind& kind) {
  static const auto all = [] {
    std::array<std::array<project::ParamDefault, kMaxParams>, kKindCount> a{};
    for (std::size_t r = 0; r < kKindCount; ++r)
      for (std::size_t i = 0; i < KINDS[r].params.size() && i < kMaxParams; ++i)
        a[r][i] = {KINDS[r].params[i].name, KINDS[r].params[i].def};
    return a;
  }();
  // The row is the distance from the start of KINDS, so kind must be an element of that table, not
  // a copy.
  const auto row = static_cast<std::size_t>(&kind - KINDS.data());
  const std::size_t n = kind.params.size() < kMaxParams ? kind.params.size() : kMaxParams;
  return std::span<const project::ParamDefault>(all[row].data(), n);
}

}  // namespace

project::EffectValues param_values(const project::EffectDef& fx, std::span<const ParamDef> defs,
                                   std::vector<float>& smoothing, const analysis::Bands& bands, float gain,
                                   float step) {
  std::array<project::ParamDefault, kMaxParams> d{};
  const std::size_t n = defs.size() < kMaxParams ? defs.size() : kMaxParams;
  for (std::size_t i = 0; i < n; ++i) d[i] = {defs[i].name, defs[i].def};
  return project::effect_values(fx, std::span<const project::ParamDefault>(d.data(), n), smoothing, bands, gain,
                                step);
}

bool finite_values(project::EffectValues& values, std::span<const ParamDef> defs) {
  bool replaced = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::isfinite(values[i])) continue;
    values[i] = i < defs.size() ? defs[i].def : 0.0f;
    replaced = true;
  }
  return replaced;
}

namespace {

// A copy of one enabled effect's results, so filling the chunks does not depend on the state map.
struct PackedEffect {
  project::EffectValues p{};
  std::uint32_t kind = 0;
  std::array<float, 3> phases{};
  KindClass klass = KindClass::Plain;
};

// pack_chain forgets the keys of effects that left the chain, so an effect that returns can warn
// again.
void warn_once(ChainState& state, std::string_view key, std::string_view kind) {
  if (state.warned.find(key) != state.warned.end()) return;
  state.warned.emplace(key);
  spdlog::warn("effets : valeur non finie pour l'effet {} ({}), valeur par défaut envoyée", key, kind);
}

}  // namespace

Packed pack_chain(ChainState& state, std::span<const project::EffectDef> effects, const ChainClock& clock,
                  const AudioSnapshot& audio, float level, const Tempo& tempo, float gain,
                  const analysis::Bands& bands, float dt) {
  // 1. Step.
  const float step = clock.paused ? 0.0f : std::fmax(std::fmin(dt, 0.1f), 0.0f);
  const float time = core::finite_or(clock.time, 0.0f);
  ++state.frame;

  // 3. Fresh countdown.
  if (clock.scene != state.scene_key) {
    state.scene_key = clock.scene;
    // Gives fresh = 0 on the frame of the change and the next two, then 1 again.
    state.fresh_countdown = 3;
  }
  float fresh = 1.0f;
  if (state.fresh_countdown > 0) {
    --state.fresh_countdown;
    fresh = 0.0f;
  }

  // 4. Beat position on the tempo grid (120 beats a minute without one).
  float beat = 2.0f * time;
  if (tempo.grid) {
    const auto [period, since] = *tempo.grid;
    // The cap keeps the position from reaching the next whole beat before grid_beats does: 8
    // beats, period 0.5 and 0.25 s since the last give 8.5.
    beat = static_cast<float>(tempo.grid_beats) + std::fmin(since / std::fmax(period, 0.05f), 0.999f);
  }
  beat = core::finite_or(beat, 0.0f);
  const float prev_beat = state.previous_beat;
  state.previous_beat = beat;

  // 5. Previous time.
  const float prev_time = state.previous_time;
  state.previous_time = time;

  // 6. Detected beats (still counted while paused).
  if (bands.beats != state.last_beat_count) {
    // Any change of the count, even to a lower one, adds one beat, so beat_counter does not go
    // back.
    state.beat_counter += 1.0f;
    state.last_beat_count = bands.beats;
    state.since_beat = 0.0f;
  }
  state.since_beat += step;
  // At 120 bpm the period is 0.5 s, so 0.25 s after a beat adds 0.5; the floor of 30 bpm caps the
  // period at 2 s.
  const float period = tempo.known ? 60.0f / std::fmax(tempo.bpm, 30.0f) : 0.5f;
  const float smooth_beats = core::finite_or(
      state.beat_counter + std::fmin(state.since_beat / period, 0.999f), state.beat_counter);
  const float prev_beats = state.smooth_beats;
  state.smooth_beats = smooth_beats;

  // 9. Effects: values, phases, and the enabled ones of known kinds.
  thread_local std::vector<PackedEffect> packed;
  packed.clear();
  char number[24];
  std::size_t kept = 0;  // entries of the map met in this chain
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const project::EffectDef& fx = effects[i];
    std::string_view key;
    if (fx.id) {
      key = *fx.id;
    } else {
      number[0] = '#';
      const auto end = std::to_chars(number + 1, number + sizeof number, i).ptr;
      key = std::string_view(number, static_cast<std::size_t>(end - number));
    }
    if (state.by_position.seen.size() <= i) state.by_position.seen.resize(i + 1);
    ChainState::Seen& seen = state.by_position.seen[i];
    // The cached pointer is used only if the same key still sits at this position; after a reorder
    // the map is searched instead.
    const bool same = seen.entry && seen.key == key;
    EffectState* entry = same ? seen.entry : nullptr;
    if (!same) {
      const auto it = state.effects.find(key);
      entry = it != state.effects.end() ? &it->second : nullptr;
      seen.key.assign(key);
    }
    // Two effects with the same id share one entry; the frame mark makes it count once, so kept
    // can be compared with the map's size.
    if (entry && entry->seen != state.frame) {
      entry->seen = state.frame;
      ++kept;
    }
    const EffectKind* kind = seen.kind && seen.kind->id == fx.kind ? seen.kind : find_effect(fx.kind);
    seen.kind = kind;
    seen.entry = entry;
    // An unknown kind creates no state, but an entry already held under its key was marked above
    // and survives the pruning.
    if (!kind) continue;
    if (!entry) {
      entry = &state.effects.emplace(std::string(key), EffectState{}).first->second;
      entry->seen = state.frame;
      seen.entry = entry;
      ++kept;
    }
    EffectState& es = *entry;
    project::EffectValues p = project::effect_values(fx, defaults_of(*kind), es.smoothing, bands, gain, step);
    bool bad = finite_values(p, kind->params);
    for (std::size_t k = 0; k < 3; ++k) {
      // The values act as speeds: 2 at a step of 0.05 s adds 0.1, and a pause makes the step 0 and
      // holds the phase. p is finite by now, but the sum can still overflow.
      es.phases[k] += p[k + 1] * step;
      if (!std::isfinite(es.phases[k])) {
        es.phases[k] = 0.0f;
        bad = true;
      }
    }
    if (bad) warn_once(state, key, fx.kind);
    // Disabled effects are dropped only here, so their phases and smoothing keep running while
    // they are not drawn.
    if (fx.enabled) packed.push_back({p, kind->shader_kind, es.phases, kind->klass});
  }
  // 2. Only the effects of this chain keep their state.
  state.by_position.seen.resize(effects.size());
  // A mismatch means some entries were not met this frame. The positions were cut to the chain's
  // length just before, so none points to an entry erased here.
  if (kept != state.effects.size()) {
    std::erase_if(state.effects, [&](const auto& e) { return e.second.seen != state.frame; });
    // Every entry left was met this frame: the positions' pointers hold.
  }
  if (!state.warned.empty())
    std::erase_if(state.warned, [&](const std::string& k) { return state.effects.find(k) == state.effects.end(); });

  // 10. Chunks.
  thread_local std::vector<KindClass> classes;
  thread_local std::vector<std::uint8_t> chunk_of;
  classes.clear();
  for (const PackedEffect& e : packed) classes.push_back(e.klass);
  chunk_of.assign(packed.size(), kLeftOut);
  // At least 1 even for an empty chain, so the globals still go out in a chunk without effects.
  const std::size_t chunks = plan_chunks(classes, chunk_of);

  // 11. One uniform per chunk, the globals first.
  FxUniform base;
  if (audio.wave) {
    for (std::size_t i = 0; i < kWavePoints; ++i) base.wave[i / 4][i % 4] = (*audio.wave)[i];
  } else {
    // Without live sound the wave is a moving sine, its amplitude going from 0.3 at level 0 to 1
    // at level 1.
    const float amp = 0.7f * core::finite_or(level, 0.0f) + 0.3f;
    for (std::size_t i = 0; i < kWavePoints; ++i)
      base.wave[i / 4][i % 4] = core::finite_or(
          std::sin(0.6f * static_cast<float>(i) + 8.0f * time) * amp, 0.0f);
  }
  for (std::size_t g = 0; g < kSpectrumGroups; ++g) base.spectrum[g / 4][g % 4] = audio.spectrum[g];
  base.bands = {audio.bands[0], audio.bands[1], audio.bands[2], audio.bands[3]};
  base.date = {audio.date[0], audio.date[1], audio.date[2], audio.date[3]};
  base.time = time;
  base.beat = beat;
  base.fresh = fresh;
  // A clock set back gives 0 and a long jump at most 0.5 s.
  base.delta = std::fmin(std::fmax(time - prev_time, 0.0f), 0.5f);
  base.prev_beat = prev_beat;
  base.beats = smooth_beats;
  base.prev_beats = prev_beats;

  Packed out;
  out.chunks.assign(chunks, base);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (chunk_of[i] == kLeftOut) {
      ++out.left_out;
      continue;
    }
    FxUniform& u = out.chunks[chunk_of[i]];
    const PackedEffect& e = packed[i];
    // count is both the next free slot and the running total; plan_chunks keeps it within kSlots.
    const std::size_t j = u.count++;
    u.slots_a[j] = {static_cast<float>(e.kind), e.p[0], e.p[1], e.p[2]};
    u.slots_b[j] = {e.p[3], e.p[4], e.p[5], e.p[6]};
    u.slots_c[j] = {e.p[7], e.phases[0], e.phases[1], e.phases[2]};
  }
  return out;
}

}  // namespace effects
