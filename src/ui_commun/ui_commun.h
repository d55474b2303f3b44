#pragma once
// Small interface helpers: the start-up switch of the OBS help window and the
// two-step look-up of a number kept per image file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ui {

// Run once, the first time the main window draws: TIRLUNE_AIDE set to exactly
// "obs" sets the flag that keeps the window "Diffuser vers OBS" open; any
// other value, or none, leaves the flag as it is.
void obs_help_forced(bool& obs_help_open);
void obs_help_forced(bool& obs_help_open, const char* tirlune_aide);

// A record of the caller: image slot → file path, file path → number.
struct ImageCache {
  std::unordered_map<std::uint64_t, std::string> slots;
  std::map<std::string, float> values;
};

// The number kept for the file of a slot; none when the slot has no file or
// the file has no number. Paths match component by component, either
// separator: "C:/a/b.png" and "C:\a\b.png" are the same file.
std::optional<float> cached_image(const ImageCache& cache, std::uint64_t slot);

// Whether two stored paths name the same file by their components.
bool same_path(std::string_view a, std::string_view b);

}  // namespace ui
