#pragma once
// Chain packing: one effect chain becomes the uniform chunks the effects
// pass draws one after the other over a camera's picture.
//
//   effects::ChainState state;                        // one per chain, kept frame to frame
//   effects::AudioSnapshot audio = effects::make_snapshot(bands, recent_samples);
//   effects::Packed p = effects::pack_chain(state, style.effects, clock, audio,
//                                           bands.bass, effects::tempo_of(live), amp, bands, dt);
//   // p.chunks: 1 to 8 chunks; p.left_out: enabled effects the limits left out
//
// The packer computes each effect's values (stored value or default, plus
// the sound reactions), three running phases per effect (the integrals of
// its values p1, p2 and p3 over the scene clock), and the globals every
// chunk shares. A chunk holds at most 12 effects; a heavy effect may only be
// preceded by warps in its chunk, and a warp or sampling effect never
// follows a heavy one; at most 3 heavy effects and 8 chunks in all. Effects
// the limits leave out stay in their style and are only counted.
//
// Values that come out non-finite (a NaN or infinite stored value, amount
// or gain, or a sum that overflows) are sent as the parameter's default and
// a non-finite phase restarts at 0, with one warning per effect key; the
// project's values are never changed. Finite values beyond a parameter's
// range pass as they are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "effects/table.h"
#include "effects/uniform.h"
#include "project/effect_values.h"
#include "project/style.h"

namespace live {
struct Live;
}

namespace effects {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// What one effect keeps from frame to frame.
struct EffectState {
  std::vector<float> smoothing;  // one smoothed source value per reaction
  std::array<float, 3> phases{};
  std::uint64_t seen = 0;  // the chain state's frame at which the effect was last in the chain
};

// One chain's memory (created empty).
struct ChainState {
  std::optional<std::string> scene_key;  // the previous frame's clock key
  // By effect key: the effect's id, else "#" and its position in the chain.
  std::unordered_map<std::string, EffectState, StringHash, std::equal_to<>> effects;
  std::uint32_t fresh_countdown = 0;
  float previous_time = 0.0f;
  float previous_beat = 0.0f;
  float beat_counter = 0.0f;  // beats counted from the sound
  float since_beat = 0.0f;    // seconds since the last counted beat
  std::uint32_t last_beat_count = 0;
  float smooth_beats = 0.0f;
  std::uint64_t frame = 0;
  // Last frame's look-ups by chain position (the map's entries do not move
  // while they live), so that a chain that did not change is not hashed again.
  // A copy of the state starts without them (they point into this map).
  struct Seen {
    std::string key;
    const EffectKind* kind = nullptr;
    EffectState* entry = nullptr;
  };
  struct Positions {
    std::vector<Seen> seen;
    Positions() = default;
    Positions(const Positions&) {}
    Positions(Positions&&) noexcept {}
    Positions& operator=(const Positions&) {
      seen.clear();
      return *this;
    }
    Positions& operator=(Positions&&) noexcept {
      seen.clear();
      return *this;
    }
  };
  Positions by_position;
  // Effect keys already warned about for non-finite values.
  std::unordered_set<std::string, StringHash, std::equal_to<>> warned;
};

// The clock a chain runs on.
struct ChainClock {
  std::optional<std::string> scene;  // id of the scene whose chain this is
  float time = 0.0f;                 // that scene's clock, seconds
  bool paused = false;
};

// What every chain of a frame shares: the sound picture and the local time.
struct AudioSnapshot {
  // The last 1024 samples taken every 32nd, divided by their peak magnitude
  // (at least 0.05); none without live sound.
  std::optional<std::array<float, kWavePoints>> wave;
  std::array<float, 4> bands{};                    // bass, mid, high, beat
  std::array<float, kSpectrumGroups> spectrum{};   // the 64 bands averaged four by four
  std::array<float, 4> date{};                     // seconds since midnight, day, month, year
};

// The local time of the computer as (hour x 3600 + minute x 60 + second,
// day of the month, month, year).
std::array<float, 4> local_date();

// The snapshot of one frame. `recent` holds the most recent sound samples,
// oldest first (1024 expected; none without live sound): every 32nd of the
// last 1024 (a non-finite sample counts as 0) divided by the peak magnitude
// of those taken, the peak at least 0.05. The date is local_date().
AudioSnapshot make_snapshot(const analysis::Bands& bands, std::optional<std::span<const float>> recent);

// What the packer needs of the live mode's tempo.
struct Tempo {
  bool known = false;  // the tempo is known
  float bpm = 0.0f;
  // The beat grid: (period, seconds since its last beat), when there is one.
  std::optional<std::pair<float, float>> grid;
  std::uint32_t grid_beats = 0;  // beats of the grid counted so far
};

// The tempo the live mode knows: its tempo, the beat grid of
// live::beat_phase and the grid's beat count.
Tempo tempo_of(const live::Live& live);

struct Packed {
  std::vector<FxUniform> chunks;  // 1 to 8, in drawing order
  std::uint32_t left_out = 0;     // enabled effects of known kinds the limits left out
};

// Chunk assignment of a sequence of classes, in chain order: for each entry
// its chunk index, or kLeftOut; returns the number of chunks (at least 1).
inline constexpr std::uint8_t kLeftOut = 0xff;
std::size_t plan_chunks(std::span<const KindClass> classes, std::span<std::uint8_t> chunk_of);

// The values the shader receives for one effect: project::effect_values
// over the kind's parameter list (`step` is the clamped frame time).
project::EffectValues param_values(const project::EffectDef& fx, std::span<const ParamDef> defs,
                                   std::vector<float>& smoothing, const analysis::Bands& bands, float gain,
                                   float step);

// Replaces every non-finite value of `values` by its parameter's default (0
// past the list); true when one was replaced.
bool finite_values(project::EffectValues& values, std::span<const ParamDef> defs);

Packed pack_chain(ChainState& state, std::span<const project::EffectDef> effects, const ChainClock& clock,
                  const AudioSnapshot& audio, float level, const Tempo& tempo, float gain,
                  const analysis::Bands& bands, float dt);

}  // namespace effects
