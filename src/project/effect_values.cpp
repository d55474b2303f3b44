#include "project/effect_values.h"

#include <cmath>

namespace project {

EffectValues effect_values_with(const EffectDef& fx, std::span<const ParamDefault> params,
                                std::vector<float>& state,
                                const std::function<float(std::string_view)>& source, float gain,
                                float dt) {
  EffectValues values{};
  const std::size_t count = params.size() < kEffectParams ? params.size() : kEffectParams;
  for (std::size_t i = 0; i < count; ++i) {
    const auto it = fx.params.find(std::string(params[i].name));
    values[i] = it != fx.params.end() ? it->second : params[i].value;
  }
  if (state.size() < fx.react.size()) state.resize(fx.react.size(), 0.0f);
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
