#pragma once
// The parameter catalogue: the named numbers a user sets on a scene of a
// kind (labels, ranges, defaults), and the lookup builders and animators use
// to read a parameter's current value.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace web {

struct ParamSpec {
  std::string_view key;    // key in the scene's Look params map
  std::string_view label;  // French, shown to the user
  std::span<const std::string_view> choices;  // labels of a choice, value i is the i-th
  std::uint32_t decimals = 0;                 // 0, 2 or 3
  float min = 0.0f;        // lowest value an editor offers
  float max = 0.0f;        // highest value an editor offers
  float default_value = 0.0f;
  std::uint8_t widget = 0;  // 0 slider (choice list with choices), 1 angle, 2 centre, 3 text, 4 image
  bool rebuild = false;     // a change needs the scene built again
};

// The parameters of a kind in catalogue order (its own list, then for the
// kinds that have one its second list); empty for an unknown id. The list
// lives until the process ends. Thread-safe: joined lists are built once per
// id behind one lock.
std::span<const ParamSpec> param_specs(std::string_view kind);

// The first record of that key for the kind, or null.
const ParamSpec* param_spec(std::string_view kind, std::string_view key);

// The scene's own value of the key when it set one (even outside the
// record's range), else the catalogue default, else 0.
float param(const std::map<std::string, float>& params, std::string_view kind, std::string_view key);

// A count or choice read from a parameter: rounded half away from zero,
// limited to lo..hi; NaN and values below lo give lo, values above hi
// (infinity included) give hi.
std::int64_t param_count(float value, std::int64_t lo, std::int64_t hi);

// Widget hints of ParamSpec::widget.
inline constexpr std::uint8_t kWidgetSlider = 0, kWidgetAngle = 1, kWidgetCentre = 2, kWidgetText = 3,
                              kWidgetImage = 4;

// The keys of a kind's path parameters (its image records), in catalogue
// order; what the project rebases when its folder moves.
std::vector<std::string> path_params(std::string_view kind);

}  // namespace web
