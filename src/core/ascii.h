#pragma once
// Small text helpers for machine-written text (tool output, keys, paths):
// ASCII white space only, no locale.

#include <string_view>

namespace core {

inline bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// `s` without the ASCII white space at its two ends.
inline std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

inline bool starts_with(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

}  // namespace core
