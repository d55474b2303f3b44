#pragma once
// The sound source of the audio engine: one of four variants, compared by
// variant and payload. Also the start-up choice of the first source, the
// settings forms of a source and the texts shown while a device is missing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace audio {

struct Demo {
  friend bool operator==(const Demo&, const Demo&) = default;
};
// The sound of the PC: the loopback of the default output.
struct PcSound {
  friend bool operator==(const PcSound&, const PcSound&) = default;
};
// The capture device whose name equals `name` byte for byte.
struct Input {
  std::string name;
  friend bool operator==(const Input&, const Input&) = default;
};
// A music file decoded by ffmpeg and played on the default output.
struct File {
  std::filesystem::path path;
  friend bool operator==(const File&, const File&) = default;
};

using Source = std::variant<Demo, PcSound, Input, File>;

// The last path component with invalid UTF-8 replaced; empty when the path has none.
std::string file_display_name(const std::filesystem::path& path);

// The start-up demo track: assets/demarrage/brainwashing.mp3.
std::filesystem::path demo_track_path();

// The first source: TIRLUNE_SOURCE (when set and not empty) then the
// settings key "audio" (absent when the settings file has none). None: the
// engine stays without a source. `demo_track` is where the demo track lies.
std::optional<Source> startup_source(std::optional<std::string_view> tirlune_source,
                                     std::optional<std::string_view> audio_setting,
                                     const std::filesystem::path& demo_track);
// The same from the environment and demo_track_path().
std::optional<Source> startup_source(std::optional<std::string_view> audio_setting);

// The settings form: "demo", "system", "input:NAME", "file:PATH".
std::string setting_text(const Source& source);

// The status shown while the device of a source is missing (translated).
std::string reconnect_status(const Source& source);

// TIRLUNE_SOURCE set to something other than "system": files play the moment they open.
bool files_autoplay();

}  // namespace audio
