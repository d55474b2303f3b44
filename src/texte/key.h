#pragma once
// Image keys: the path naming the picture of a dressing layer, either its
// image file or, for a text layer, "texte:" and 16 lowercase hex digits made
// from the filled text and its style.
//
//   std::string k = texte::image_key("Bonjour", project::Style{});  // "texte:2f6d…"
//   texte::same_key("a/b", "a\\b");                                  // true
//   std::unordered_set<std::string, texte::KeyHash, texte::KeyEq> keys;
//
// Keys compare as paths, component by component: "/" and "\" are both
// separators, repeated separators and a trailing one are ignored, a leading
// one (a root) counts, letter case counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "project/text_style.h"

namespace texte {

inline constexpr std::string_view kTextKeyPrefix = "texte:";

// True for keys of text pictures, which are never files.
inline bool is_text_key(std::string_view key) { return key.substr(0, kTextKeyPrefix.size()) == kTextKeyPrefix; }

// The one spelling of a key: "/" separators, runs of them folded, no
// trailing separator (a lone root stays "/").
std::string canonical_key(std::string_view key);

bool same_key(std::string_view a, std::string_view b) noexcept;

// Hash and equality for containers of keys; both take any spelling and
// allow lookups by std::string_view.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept;
};
struct KeyEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return same_key(a, b); }
};

// The style as compact JSON: its sixteen keys in their declared order, no
// spaces, numbers in the key's number form (key_number).
void append_style_json(std::string& out, const project::Style& style);
std::string style_json(const project::Style& style);

// A number as the key writes it: the shortest text that reads back as the
// same float, ".0" after whole numbers, an exponent when the decimal
// exponent of the shortest digits is 13 or more or -7 or less ("1e13",
// "1.5e-7"), "null" for a number that is not finite.
void append_key_number(std::string& out, float value);
std::string key_number(float value);

// The 64-bit name of a text picture: SipHash-1-3 with zero keys over the
// text's bytes, 0xFF, the style's compact JSON, 0xFF.
std::uint64_t text_hash(std::string_view text, const project::Style& style);

// "texte:" and text_hash as 16 lowercase hex digits. The text is the one
// shown, after the live fields were filled in.
std::string image_key(std::string_view text, const project::Style& style);
// The same into a caller's buffer (replaced), for the per-frame walk.
void image_key_into(std::string& out, std::string_view text, const project::Style& style);

}  // namespace texte
