#pragma once
// The current values of an effect's parameters, once a frame: the chosen
// value or the kind's default, plus what each sound reaction adds.
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "project/style.h"

namespace project {

// One parameter of an effect kind, as the effect table lists it.
struct ParamDefault {
  std::string_view name;
  float value = 0.0f;
};

// The effects shader takes at most eight parameters per effect.
inline constexpr std::size_t kEffectParams = 8;
using EffectValues = std::array<float, kEffectParams>;

// The level that a reaction's source word names, for any bands value with
// the members bass, mid, high, beat, level and spec (the analysis bands).
template <class Bands>
float source_level(const Bands& bands, std::string_view src) {
  const SourceWord w = parse_source_word(src);
  switch (w.kind) {
    case SourceWord::Kind::Bass: return bands.bass;
    case SourceWord::Kind::Mid: return bands.mid;
    case SourceWord::Kind::High: return bands.high;
    case SourceWord::Kind::Beat: return bands.beat;
    case SourceWord::Kind::Level: return bands.level;
    case SourceWord::Kind::Spec: {
      const std::size_t n = std::size(bands.spec);
      if (n == 0) return 0.0f;
      const std::size_t band = static_cast<std::size_t>(w.band);
      return bands.spec[band < n ? band : n - 1];
    }
    case SourceWord::Kind::None: break;
  }
  return 0.0f;
}

// Values of the first eight parameters of `params` (the kind's list, in
// order): the effect's own value of that name, else the default; slots past
// the list hold 0. Then, for each reaction in order, its followed value in
// `state` (made exactly one per reaction: new ones 0, extra ones dropped;
// a value that turns non-finite restarts at 0) moves toward the source
// level by 1 - f^(60 t), t the frame time clamped to 0..0.1 s and f the
// reaction's smoothing clamped to 0..0.97, times 0.4 while the source is
// above the followed value (rises are followed faster than falls). The
// contribution, (followed - floor) / max(1 - floor, 0.05) not below 0 when
// floor is above 0, else the followed value, times amt times `gain`, is
// added to the parameter named by the reaction; a reaction naming none of
// those eight parameters changes nothing (its state still follows).
EffectValues effect_values_with(const EffectDef& fx, std::span<const ParamDefault> params,
                                std::vector<float>& state,
                                const std::function<float(std::string_view)>& source, float gain,
                                float dt);

template <class Bands>
EffectValues effect_values(const EffectDef& fx, std::span<const ParamDefault> params,
                           std::vector<float>& state, const Bands& bands, float gain, float dt) {
  return effect_values_with(
      fx, params, state, [&bands](std::string_view src) { return source_level(bands, src); }, gain,
      dt);
}

}  // namespace project
