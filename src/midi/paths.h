#pragma once
// Control paths: words joined by "/" that name a setting or a command
// ("son/sens", "scene/s1k2/look/vitesse", "style/st9/fx/e3/react/0/quantite",
// "action/suivante"). `resolve` turns one into the value it drives now, with
// its kind and range, or an action. A target points into the project, the
// live state or the analysis settings: it is valid only until they change,
// so every use resolves the path again and nothing keeps a target.
//
//   midi::TargetContext ctx{&project, &live, &analysis};
//   if (auto t = midi::resolve("son/sens", ctx)) midi::write_normalised(*t, 0.5f);
//   float scratch = 0;  // reading without adding missing parameters
//   auto shown = midi::resolve(path, ctx, &scratch);
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "project/project.h"

namespace analysis {
struct Settings;
}
namespace live {
struct Live;
}

namespace midi {

// Commands without data.
struct Next {};
struct Previous {};
struct RandomScene {};
struct RandomStyle {};
struct RandomBoth {};
struct Fullscreen {};
struct Record {};
struct RawOutput {};
// Commands naming an item (a copy of the id of the path).
struct LaunchScene {
  std::string id;
};
struct ActivateStyle {
  std::string id;
};
struct ActivateDressing {
  std::string id;
};
struct ChoosePlaylist {
  std::string id;
};
// Values.
struct Range {
  float* value;
  float min;
  float max;
};
struct Flag {
  bool* value;
};
struct ByteChoice {
  std::uint8_t* value;
  std::uint32_t count;
};
// A float holding a choice index as a whole number.
struct NumberChoice {
  float* value;
  std::uint32_t count;
};
struct Palette {
  std::array<std::string, 3>* colours;
};
// A stored enumeration: a byte numbered 0..count-1, or a boolean standing
// for two values (false 0, true 1).
struct Enumeration {
  std::uint8_t* byte = nullptr;
  bool* flag = nullptr;
  std::uint32_t count = 2;

  std::uint32_t index() const;
  // An index beyond the last is ignored.
  void set_index(std::uint32_t i) const;
};

using Target = std::variant<Next, Previous, RandomScene, RandomStyle, RandomBoth, Fullscreen, Record, RawOutput,
                            LaunchScene, ActivateStyle, ActivateDressing, ChoosePlaylist, Range, Flag, ByteChoice,
                            NumberChoice, Palette, Enumeration>;

// Whether a target is a command (reads as 0, writes nothing).
bool is_action(const Target& t);

// What the resolver reads and may point into; a missing one resolves the
// paths into it to nothing.
struct TargetContext {
  project::Project* project = nullptr;
  live::Live* live = nullptr;
  analysis::Settings* analysis = nullptr;
};

// None when the path names nothing that exists now. Without `scratch` a
// parameter never stored is inserted with its default; with it the project
// is left alone and the default goes into the scratch slot.
std::optional<Target> resolve(std::string_view path, const TargetContext& ctx, float* scratch = nullptr);

// The parts of a path after "fx" over a list of effects: "<id>/actif",
// "<id>/<param>" or "<id>/react/<n>/<sub>".
std::optional<Target> resolve_effect_param(std::vector<project::EffectDef>& effects,
                                           std::span<const std::string_view> parts, float* scratch);
// One of an effect's sound reactions: `n` an unsigned decimal ("+" allowed),
// `sub` "quantite", "lissage" or "seuil".
std::optional<Target> resolve_effect_react(project::EffectDef& effect, std::string_view n, std::string_view sub);

// The slot of a parameter: the stored value, else (no scratch) the default
// inserted, else the scratch slot holding the default.
float* param_entry(std::map<std::string, float>& params, std::string_view name, float def, float* scratch);

// A path split at every "/", without allocating. The longest path has
// seven parts; a path of more, or with an empty part (a doubled or trailing
// "/", an empty path), keeps `count` at 8, which no pattern matches.
struct Parts {
  static constexpr std::size_t kMax = 8;
  std::array<std::string_view, kMax> part{};
  std::size_t count = 0;
  std::string_view operator[](std::size_t i) const { return part[i]; }
  std::span<const std::string_view> from(std::size_t i) const {
    return {part.data() + i, count > i ? count - i : 0};
  }
};
Parts split_path(std::string_view path);

// The reaction index of a path: an unsigned decimal with an optional "+".
std::optional<std::size_t> parse_index(std::string_view n);

}  // namespace midi
