#pragma once
// Styles: ordered chains of full-screen effects, each with parameter values,
// an on/off switch and sound reactions.
#include <cstdint>
#include <map>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"

namespace project {

// One sound reaction of an effect: the source word ("bass", "mid", "high",
// "beat", "level", "spec:N"), the driven parameter, amount, smoothing and
// threshold.
struct FxReact {
  std::string src;
  std::string param;
  float amt = 0.0f;
  float smooth = 0.5f;
  float floor = 0.0f;

  template <class R>
  static void describe(R& r) {
    r.name("struct FxReact");
    r.req("src", &FxReact::src);
    r.req("param", &FxReact::param);
    r.req("amt", &FxReact::amt);
    r.opt("smooth", &FxReact::smooth);
    r.opt("floor", &FxReact::floor);
  }
  bool operator==(const FxReact&) const = default;
  KELVARO_JSON_CONVERSIONS(FxReact)
};

struct EffectDef {
  std::string kind;  // a row of the effect table; any text is kept
  bool enabled = true;
  std::map<std::string, float> params;
  std::vector<FxReact> react;
  std::optional<std::string> image;  // picture drawn by the effect
  std::optional<std::string> id;     // "e" and a base-36 number, unique in its style

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct EffectDef");
    r.req("kind", &EffectDef::kind);
    r.opt("enabled", &EffectDef::enabled);
    r.opt("params", &EffectDef::params);
    r.opt("react", &EffectDef::react);
    r.opt("image", &EffectDef::image, json::omit_none);
    r.opt("id", &EffectDef::id, json::omit_none);
  }
  bool operator==(const EffectDef&) const = default;
  KELVARO_JSON_CONVERSIONS(EffectDef)
};

struct StyleDef {
  std::string id;  // "st" (project) or "stm" (template) and a base-36 number
  std::string name;
  std::vector<EffectDef> effects;  // chain order

  template <class R>
  static void describe(R& r) {
    r.name("struct StyleDef");
    r.req("id", &StyleDef::id);
    r.req("name", &StyleDef::name);
    r.opt("effects", &StyleDef::effects);
  }
  bool operator==(const StyleDef&) const = default;
  KELVARO_JSON_CONVERSIONS(StyleDef)
};

// What the source word of a reaction names: a level of the analysis bands,
// band N (0 to 63) of the spectrum for "spec:N" ("+" allowed before the
// digits, N above 63 taken as 63), or nothing (every other text, "spec:"
// without digits, with a sign "-", other characters or a number beyond 64
// bits), in which case the reaction never moves its parameter.
struct SourceWord {
  enum class Kind : std::uint8_t { None, Bass, Mid, High, Beat, Level, Spec };
  Kind kind = Kind::None;
  int band = 0;  // for Spec
  bool operator==(const SourceWord&) const = default;
};
SourceWord parse_source_word(std::string_view src);

}  // namespace project
