/*
 * Picks the first source at start-up, and turns a source into its settings text or its reconnect
 * status. The environment value is consulted first, then the saved setting, and the demo track
 * only when no setting exists. The prefixes written by setting_text are the ones startup_source
 * parses, so both must change together.
 */
#include "audio/source.h"

#include <cstdlib>
#include <system_error>

#include "chemins/chemins.h"
#include "core/utf8.h"
#include "i18n/i18n.h"

namespace audio {

namespace fs = std::filesystem;

std::string file_display_name(const fs::path& path) { return core::utf8::sanitize(path.filename().string()); }

fs::path demo_track_path() { return chemins::assets_dir() / "demarrage" / "brainwashing.mp3"; }

namespace {

bool file_exists(const fs::path& p) {
  // With an error code, a failed lookup counts as absent instead of throwing.
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

std::optional<std::string_view> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string_view(v);
}

}  // namespace

std::optional<Source> startup_source(std::optional<std::string_view> tirlune_source,
                                     std::optional<std::string_view> audio_setting, const fs::path& demo_track) {
  if (tirlune_source && !tirlune_source->empty()) {
    if (*tirlune_source == "system") return Source{PcSound{}};
    // Taken without an existence check, unlike the saved "file:" path below.
    return Source{File{fs::path(std::string(*tirlune_source))}};
  }
  // Only an absent setting falls back to the demo track; an unknown value or a vanished file gives
  // no source.
  if (!audio_setting) {
    if (file_exists(demo_track)) return Source{File{demo_track}};
    return std::nullopt;
  }
  const std::string_view v = *audio_setting;
  if (v == "demo") return Source{Demo{}};
  if (v == "system") return Source{PcSound{}};
  // "input:Micro" gives the name "Micro", and "input:" alone an empty name.
  if (v.starts_with("input:")) return Source{Input{std::string(v.substr(6))}};
  if (v.starts_with("file:")) {
    fs::path p(std::string(v.substr(5)));
    if (file_exists(p)) return Source{File{p}};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Source> startup_source(std::optional<std::string_view> audio_setting) {
  return startup_source(env_value("TIRLUNE_SOURCE"), audio_setting, demo_track_path());
}

std::string setting_text(const Source& source) {
  // There is no catch-all overload, so a new variant fails to compile until it has a text here.
  struct V {
    std::string operator()(const Demo&) const { return "demo"; }
    std::string operator()(const PcSound&) const { return "system"; }
    std::string operator()(const Input& i) const { return "input:" + i.name; }
    std::string operator()(const File& f) const { return "file:" + core::utf8::sanitize(f.path.string()); }
  };
  return std::visit(V{}, source);
}

std::string reconnect_status(const Source& source) {
  if (auto* i = std::get_if<Input>(&source)) return i18n::tr_args("Entrée débranchée ({nom}) : en attente", {{"nom", i->name}});
  if (std::holds_alternative<PcSound>(source)) return std::string(i18n::tr("Son du PC : reconnexion…"));
  if (std::holds_alternative<File>(source)) return std::string(i18n::tr("Sortie audio perdue : reconnexion…"));
  return std::string(i18n::tr("Signal de démo"));
}

bool files_autoplay() {
  auto v = env_value("TIRLUNE_SOURCE");
  // Same test as the first branch of startup_source, which turns such a value into a File.
  return v && !v->empty() && *v != "system";
}

}  // namespace audio
