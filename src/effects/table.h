#pragma once
// The effect table: the 117 effect kinds a style is built from, with their
// parameters, ranges, defaults, default sound reaction, the number the
// effects shader dispatches on and the class that decides how effects share
// a full-screen pass.
//
//   const effects::EffectKind* k = effects::find_effect("zoom");   // null when unknown
//   project::EffectDef fx = effects::new_effect("zoom");          // with bass -> zoom x 0.12
//   for (const effects::EffectKind* row : effects::library_list()) ...  // the pickers' order
//   std::string line = effects::style_summary(style.effects);     // "Zoom · Glitch", or "vide"
//
// Labels, choice labels and descriptions are French source texts, shown
// through i18n::tr. Ids and parameter names are the vocabulary of styles in
// the project file, of control paths and of the styles workshop: never
// rename them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project/style.h"

namespace effects {

// How an effect may share a full-screen pass with others.
enum class KindClass : std::uint8_t {
  Plain,     // reads the picture at its own pixel
  Warp,      // only moves the coordinates at which the picture is read
  Sampling,  // pointwise, also reading the picture at displaced coordinates
  Heavy,     // reads many neighbouring pixels (at most 3 per chain)
};

struct ParamDef {
  std::string_view name;   // key in EffectDef::params
  std::string_view label;  // French
  // French choice labels; when not empty the value is the index of the
  // chosen label (min 0, max size - 1, 0 decimals).
  std::span<const std::string_view> choices;
  std::uint8_t decimals = 0;  // shown by editors; 0 for whole numbers
  float min = 0.0f;
  float max = 0.0f;
  float def = 0.0f;
  bool colour = false;  // a 0xRRGGBB number (0..16777215)
};

// A kind's default sound reaction: source word, driven parameter, amount.
struct DefaultReaction {
  std::string_view src;
  std::string_view param;
  float amt = 0.0f;
};

struct EffectKind {
  std::string_view id;     // lower-case ASCII with underscores
  std::string_view label;  // French
  std::span<const ParamDef> params;  // 1 to 8, in the order of the shader's values
  std::optional<DefaultReaction> reaction;
  std::uint32_t shader_kind = 0;  // 1..136 with gaps; not the row index
  KindClass klass = KindClass::Plain;
  std::string_view category;     // French library category; empty for "image"
  std::string_view icon;         // icon name in the icon font
  std::string_view description;  // French card text; empty for "image"
};

inline constexpr std::size_t kKindCount = 117;
inline constexpr std::size_t kMaxParams = 8;
inline constexpr std::size_t kMaxHeavy = 3;  // heavy effects drawn per chain

// Every row, in table order.
extern const std::array<EffectKind, kKindCount> KINDS;

// The row whose id is exactly `id` (byte for byte), else null.
const EffectKind* find_effect(std::string_view id);

// Whether `id` names a known kind of the heavy class.
bool is_heavy(std::string_view id);

// Whether a row of the table has this shader kind.
bool known_shader_kind(std::uint32_t shader_kind);

// The class of a shader kind number (Plain for numbers the table does not use).
KindClass class_of(std::uint32_t shader_kind);

// The shader kinds that read their pass's previous output (history).
inline constexpr std::array<std::uint32_t, 9> kTemporalKinds = {60, 62, 92, 93, 94, 95, 96, 125, 126};
bool reads_history(std::uint32_t shader_kind);

// A new effect of kind `kind` (kept as given, even unknown): enabled, no
// id, no image, no stored values, and the kind's default reaction with
// smoothing 0.5 and floor 0 when it has one.
project::EffectDef new_effect(std::string_view kind);

// The rows the pickers offer (every row but "image"), sorted by the folded
// translation of their labels; equal keys keep table order.
std::vector<const EffectKind*> library_list();
// The same with the translation given (tests give their own table).
std::vector<const EffectKind*> library_list_with(const std::function<std::string_view(std::string_view)>& translate);

// The translated labels of the enabled effects of known kinds, in chain
// order, joined by " · "; the translation of "vide" when there is none.
std::string style_summary(std::span<const project::EffectDef> effects);

}  // namespace effects
