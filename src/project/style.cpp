/*
 * Reads the source word of a sound reaction into a kind and band, and holds the JSON conversions
 * of the style records.
 */
#include "project/style.h"

#include <charconv>

namespace project {

KELVARO_JSON_CONVERSIONS_IMPL(FxReact)
KELVARO_JSON_CONVERSIONS_IMPL(EffectDef)
KELVARO_JSON_CONVERSIONS_IMPL(StyleDef)

SourceWord parse_source_word(std::string_view src) {
  using K = SourceWord::Kind;
  if (src == "bass") return {K::Bass, 0};
  if (src == "mid") return {K::Mid, 0};
  if (src == "high") return {K::High, 0};
  if (src == "beat") return {K::Beat, 0};
  if (src == "level") return {K::Level, 0};
  constexpr std::string_view prefix = "spec:";
  if (src.substr(0, prefix.size()) != prefix) return {};
  std::string_view digits = src.substr(prefix.size());
  // from_chars accepts no "+", so one is removed here; "++5" then fails the digit test.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return {};
  std::uint64_t n = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || p != digits.data() + digits.size()) return {};
  // Clamped before the cast, so a huge number cannot wrap: "spec:200" gives band 63.
  return {K::Spec, n > 63 ? 63 : static_cast<int>(n)};
}

}  // namespace project
