/*
 * Opens a help window when the environment asks for it and looks up numbers kept per image file.
 * The look-up goes from slot to path, tries that path as written, and only then compares it
 * component by component with the stored ones. Nothing here keeps state.
 */
#include "ui_commun/ui_commun.h"

#include <cstdlib>
#include <cstring>

namespace ui {

void obs_help_forced(bool& obs_help_open, const char* value) {
  if (value != nullptr && std::strcmp(value, "obs") == 0) obs_help_open = true;
}

void obs_help_forced(bool& obs_help_open) { obs_help_forced(obs_help_open, std::getenv("TIRLUNE_AIDE")); }

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

// The next component of a path from `at`, skipping separators; "." parts are
// kept as written except the ones between separators, which name nothing.
std::string_view next_part(std::string_view s, std::size_t& at) {
  for (;;) {
    while (at < s.size() && is_sep(s[at])) ++at;
    const std::size_t start = at;
    while (at < s.size() && !is_sep(s[at])) ++at;
    const std::string_view part = s.substr(start, at - start);
    if (part == "." && start > 0) continue;
    // Empty only at the end of the text, which is how same_path knows that a path is used up.
    return part;
  }
}

bool rooted(std::string_view s) { return !s.empty() && is_sep(s.front()); }

}  // namespace

bool same_path(std::string_view a, std::string_view b) {
  // Components alone would make "/a" and "a" equal.
  if (rooted(a) != rooted(b)) return false;
  std::size_t i = 0, j = 0;
  for (;;) {
    const std::string_view pa = next_part(a, i);
    const std::string_view pb = next_part(b, j);
    if (pa != pb) return false;
    if (pa.empty()) return true;
  }
}

std::optional<float> cached_image(const ImageCache& cache, std::uint64_t slot) {
  const auto s = cache.slots.find(slot);
  if (s == cache.slots.end() || cache.values.empty()) return std::nullopt;
  if (const auto exact = cache.values.find(s->second); exact != cache.values.end()) return exact->second;
  // Slower scan in key order; the first equal path wins.
  for (const auto& [path, value] : cache.values)
    if (same_path(path, s->second)) return value;
  return std::nullopt;
}

}  // namespace ui
