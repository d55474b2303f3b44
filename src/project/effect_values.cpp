#include "project/effect_values.h"

#include <cmath>

namespace project {

EffectValues effect_values_with(const EffectDef& fx, std::span<const ParamDefault> params,
                                std::vector<float>& state,
                                const std::function<float(std::string_view)>& source, float gain,
                                float dt) {
  EffectValues values{};
  const std::size_t count = params.size() < kEffectParams ? params.size() : kEffectParams;
  for (std::size_t i = 0; i < count; ++i) values[i] = params[i].value;
  // The stored values by name (a walk of the few stored values, with no
  // key built for each parameter: this runs for every effect every frame).
  for (const auto& [name, value] : fx.params)
    for (std::size_t i = 0; i < count; ++i)
      if (params[i].name == name) values[i] = value;
  // One followed value per reaction: new ones start at 0, those of removed
  // reactions go.
  state.resize(fx.react.size(), 0.0f);
  // fmax/fmin: a NaN time step or smoothing falls back to 0.
  const float step = std::fmin(std::fmax(dt, 0.0f), 0.1f);
  const float power = step * 60.0f;
  for (std::size_t r = 0; r < fx.react.size(); ++r) {
    const FxReact& re = fx.react[r];
    const float level = source(re.src);
    float& followed = state[r];
    float f = std::fmin(std::fmax(re.smooth, 0.0f), 0.97f);
    if (level > followed) f = 0.4f * f;
    followed = followed + (level - followed) * (1.0f - std::pow(f, power));
    // A non-finite level would stick for good: start again from 0.
    if (!std::isfinite(followed)) followed = 0.0f;
    float contribution = followed;
    if (re.floor > 0.0f)
      contribution = std::fmax((followed - re.floor) / std::fmax(1.0f - re.floor, 0.05f), 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
      if (params[i].name == re.param) {
        values[i] += contribution * re.amt * gain;
        break;
      }
    }
  }
  return values;
}

}  // namespace project
