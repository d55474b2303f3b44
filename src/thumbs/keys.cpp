#include "thumbs/keys.h"

#include <cstdio>

#include "chemins/chemins.h"
#include "core/siphash.h"
#include "media/source_key.h"
#include "model/sources.h"

namespace thumbs {

namespace fs = std::filesystem;

namespace {

std::string hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The file stem: the text before the last "."; a name without ".", whose
// only "." is its first character, and ".." are taken whole.
std::string stem_of(std::string_view name) {
  if (name == "..") return std::string(name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string forward(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::optional<std::string> file_of(const project::SceneSource& src) {
  if (const auto* m = std::get_if<project::repr::Blender>(&src)) return m->fichier;
  if (const auto* v = std::get_if<project::repr::Video>(&src)) return v->fichier;
  return std::nullopt;
}

}  // namespace

std::uint64_t hash_key(std::string_view text) {
  core::SipHasher13 h;
  h.write(text);
  h.write_u8(0xFF);
  return h.finish();
}

std::string source_thumb_key(std::string_view source) { return "src-" + hex16(hash_key(forward(source))); }

std::string native_path(const fs::path& path) {
  std::string s = dossier::slashes(path);
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

std::string scene_thumb_key(const fs::path& project_file, std::string_view scene_id) {
  return "scn-" + hex16(hash_key(native_path(project_file) + "|" + std::string(scene_id)));
}

namespace {

// The official name of a parsed source: a kind of the kind grammar, or a
// model file in the assets' models folder. Only a model file asks for that
// folder, whose finding reads the executable's link: the playlist strip asks
// for every card every frame, mostly procedural or live sources.
template <class ModelsDir>
std::optional<std::string> official_name(const project::SceneSource& src, ModelsDir models_dir, dossier::Case rule) {
  if (const auto* p = std::get_if<project::repr::Procedurale>(&src)) {
    // Only a kind of the kind grammar names a file.
    if (!model::valid_kind_id(p->nom)) return std::nullopt;
    return "officiel:proc-" + p->nom;
  }
  const auto* m = std::get_if<project::repr::Blender>(&src);
  if (!m) return std::nullopt;
  const std::string file = forward(m->fichier);
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const std::string here = dossier::slashes(dossier::absolute(fs::path(folder.empty() ? "/" : folder)));
  const std::string official = dossier::slashes(dossier::absolute(models_dir()));
  if (!dossier::same_path_text(here, official, rule)) return std::nullopt;
  return "officiel:3d-" + stem_of(name);
}

}  // namespace

std::optional<std::string> model_rel_path(std::string_view key, const fs::path& models_dir, dossier::Case rule) {
  return official_name(media::parse_source_key(key), [&] { return models_dir; }, rule);
}

std::optional<std::string> model_rel_path(std::string_view key, dossier::Case rule) {
  return official_name(media::parse_source_key(key), [] { return chemins::assets_dir() / "models"; }, rule);
}

std::vector<std::string> thumb_key(std::string_view key, dossier::Case rule) {
  if (std::optional<std::string> official = model_rel_path(key, rule)) return {*official};
  const project::SceneSource src = media::parse_source_key(key);
  if (file_of(src)) return {source_thumb_key(key)};
  return {};
}

bool wants_thumb(std::string_view key, const fs::path& models_dir, const fs::path& content_dir, dossier::Case rule) {
  const project::SceneSource src = media::parse_source_key(key);
  const std::optional<std::string> file = file_of(src);
  if (!file) return false;
  if (model_rel_path(key, models_dir, rule)) return false;
  const std::string path = dossier::slashes(dossier::absolute(fs::path(*file)));
  return !dossier::relative_to(dossier::absolute(content_dir), path, rule).has_value();
}

bool wants_thumb(std::string_view key, dossier::Case rule) {
  return wants_thumb(key, chemins::assets_dir() / "models", chemins::content_dir(), rule);
}

}  // namespace thumbs
