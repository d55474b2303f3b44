#include "project/config.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "core/json/text_out.h"
#include "core/utf8.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "project/file_read.h"

namespace project {

namespace fs = std::filesystem;
namespace json = core::json;

namespace {

// The keys of the record, to tell the unknown members apart.
struct KeyList : json::detail::Visitor<KeyList> {
  std::vector<std::string_view> keys;
  template <class C, class T, class M>
  void on_field(std::string_view k, M T::*, bool, json::Flags) {
    keys.push_back(k);
  }
  template <class T>
  void on_rest(json::Object T::*) {}
};

const std::vector<std::string_view>& known_keys() {
  static const std::vector<std::string_view> keys = [] {
    KeyList k;
    Config::describe(k);
    return k.keys;
  }();
  return keys;
}

bool is_known(std::string_view key) {
  const auto& k = known_keys();
  return std::find(k.begin(), k.end(), key) != k.end();
}

// The members the record does not know, with the exact text of their values.
// Only called on text that the record reader accepted.
std::vector<std::pair<std::string, std::string>> unknown_members(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  json::TextIn in(text);
  if (in.peek() != json::Next::Object) return out;
  core::Status s = in.read_object([&](std::string_view key) -> core::Status {
    if (is_known(key)) return in.skip();
    const std::size_t a = in.offset();
    if (core::Status st = in.skip(); !st) return st;
    std::string raw(text.substr(a, in.offset() - a));
    for (auto& [k, v] : out)
      if (k == key) {  // a repeated unknown key keeps its last value, once
        v = std::move(raw);
        return {};
      }
    out.emplace_back(std::string(key), std::move(raw));
    return {};
  });
  if (!s) out.clear();
  return out;
}

std::string lower_backslashed(const fs::path& p, dossier::Case rule) {
  const std::string text = core::utf8::sanitize(p.string());
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const core::utf8::Decoded d = core::utf8::decode(text, i);
    const std::size_t len = d.length ? d.length : 1;
    const char32_t c = d.code_point == U'/'                 ? U'\\'
                       : rule == dossier::Case::Insensitive ? dossier::fold_case(d.code_point)
                                                            : d.code_point;
    core::utf8::append(out, c);
    i += len;
  }
  return out;
}

// Reads one settings file: the record, or why not.
struct Outcome {
  enum class Kind { Missing, Unreadable, Damaged, Ok } kind = Kind::Missing;
  std::optional<Config> config;
  std::string error;
  bool too_large = false;  // damaged without being read
};

Outcome read_settings(const fs::path& file) {
  Outcome o;
  FileBytes fb = read_bounded(file, MAX_SETTINGS_BYTES);
  switch (fb.kind) {
    case FileBytes::Kind::Missing:
      return o;
    case FileBytes::Kind::Failed:
      o.kind = Outcome::Kind::Unreadable;
      o.error = fb.error;
      return o;
    case FileBytes::Kind::TooLarge:
      // Deterministic: the same file will never load, so it counts as
      // damaged. Left in place it would also be copied over the good
      // ".bak" by the next save.
      o.kind = Outcome::Kind::Damaged;
      o.error = fb.error;
      o.too_large = true;
      return o;
    case FileBytes::Kind::Read:
      break;
  }
  if (!core::utf8::is_valid(fb.bytes)) {
    o.kind = Outcome::Kind::Damaged;
    o.error = "texte qui n'est pas de l'UTF-8";
    return o;
  }
  core::Result<Config> r = Config::from_json(fb.bytes);
  if (!r) {
    o.kind = Outcome::Kind::Damaged;
    o.error = r.error();
    return o;
  }
  o.kind = Outcome::Kind::Ok;
  o.config = std::move(r.value());
  return o;
}

std::string text_for_save(const Config& c) {
  std::string text = c.to_json();
  if (!core::utf8::is_valid(text)) {
    // A path that is not valid text: the file must stay readable, so the
    // damaged bytes become U+FFFD rather than breaking the whole file.
    spdlog::warn("réglages : texte invalide remplacé avant l'écriture");
    text = core::utf8::sanitize(text);
  }
  return text;
}

bool save_without_backup(const Config& c, const fs::path& file) {
  const std::string e = write_replacing(file, text_for_save(c));
  if (!e.empty()) {
    spdlog::warn("réglages non enregistrés : {}", e);
    return false;
  }
  return true;
}

}  // namespace

// ---- values as read ------------------------------------------------------

std::uint64_t Config::library_filter() const { return std::min<std::uint64_t>(filtre_bibliotheque.value_or(0), 4); }
std::uint64_t Config::library_origin() const { return std::min<std::uint64_t>(origine_bibliotheque.value_or(0), 2); }
std::uint64_t Config::effects_origin() const { return std::min<std::uint64_t>(origine_effets.value_or(0), 3); }
std::uint64_t Config::stream_format() const { return std::min<std::uint64_t>(flux_format.value_or(0), 3); }
std::uint32_t Config::stream_fps() const { return flux_fps.value_or(30) == 60 ? 60 : 30; }

float Config::output_definition() const {
  const double f = static_cast<double>(definition_sortie.value_or(100)) / 100.0;
  // The nearest of the three factors; a tie keeps the larger.
  const double choices[3] = {1.0, 0.75, 0.5};
  double best = choices[0];
  double best_d = std::fabs(f - best);
  for (double c : choices) {
    const double d = std::fabs(f - c);
    if (d < best_d) {
      best = c;
      best_d = d;
    }
  }
  return static_cast<float>(best);
}

// ---- text ------------------------------------------------------------------

core::Result<Config> Config::from_json(std::string_view text) {
  core::Result<Config> r = json::from_text<Config>(text);
  if (!r) return r;
  r.value().unknown = unknown_members(text);
  return r;
}

std::string Config::to_json() const {
  std::string text = json::to_text(*this);
  if (unknown.empty()) return text;
  // The record always writes members, so the text ends with "\n}".
  std::string tail;
  for (const auto& [k, raw] : unknown) {
    tail += ",\n  ";
    json::TextOut::append_quoted(tail, k);
    tail += ": ";
    tail += raw;
  }
  text.insert(text.size() - 2, tail);
  return text;
}

// ---- the file ----------------------------------------------------------------

fs::path Config::path() { return chemins::settings_file(); }

std::optional<Config> Config::parse(const fs::path& file) {
  Outcome o = read_settings(file);
  if (o.kind != Outcome::Kind::Ok) return std::nullopt;
  return std::move(o.config);
}

Config Config::load() { return load(path()); }

Config Config::load(const fs::path& file) {
  dossier::PathLock lock = dossier::lock_for(file);
  Outcome o = read_settings(file);
  switch (o.kind) {
    case Outcome::Kind::Ok:
      return std::move(*o.config);
    case Outcome::Kind::Missing:
      return Config{};
    case Outcome::Kind::Unreadable: {
      // Perhaps passing: nothing is moved and nothing written; the backup
      // (or the defaults) serves for this load.
      std::optional<Config> bak = parse(dossier::backup_path(file));
      if (bak) {
        spdlog::warn("réglages non lus ({} : {}) : version précédente reprise", file.string(), o.error);
        return std::move(*bak);
      }
      spdlog::warn("réglages non lus ({} : {}) : réglages par défaut", file.string(), o.error);
      return Config{};
    }
    case Outcome::Kind::Damaged:
      break;
  }
  // Nothing in the file tells why a file that was never read is damaged.
  if (o.too_large) spdlog::warn("réglages non lus ({} : {})", file.string(), o.error);
  const SetAside aside = set_aside(file);
  if (!aside.moved)
    spdlog::warn("réglages : mise de côté impossible ({}) : {}", file.string(), aside.error);
  std::optional<Config> bak = parse(dossier::backup_path(file));
  if (bak) {
    spdlog::warn("réglages illisibles, mis de côté ({}) : version précédente reprise", aside.path.string());
    // Never through the usual write: its backup copy would put the damaged
    // file over the good ".bak". When the move failed the damaged file is
    // still in place and is not replaced either.
    if (aside.moved) save_without_backup(*bak, file);
    return std::move(*bak);
  }
  spdlog::warn("réglages illisibles, mis de côté ({}) : réglages par défaut", aside.path.string());
  return Config{};
}

void Config::save(const Config& c) { save(c, path()); }

void Config::save(const Config& c, const fs::path& file) {
  dossier::PathLock lock = dossier::lock_for(file);
  const core::Status st = dossier::write_atomic(file, text_for_save(c));
  if (!st) spdlog::warn("réglages non enregistrés : {}", st.error());
}

void Config::update(const std::function<void(Config&)>& change) { update(path(), change); }

void Config::update(const fs::path& file, const std::function<void(Config&)>& change) {
  dossier::PathLock lock = dossier::lock_for(file);
  Config c = load(file);
  const Config before = c;
  change(c);
  if (!(c == before)) save(c, file);
}

// ---- recent projects -----------------------------------------------------

bool Config::paths_differ(const fs::path& a, const fs::path& b, dossier::Case rule) {
  return lower_backslashed(a, rule) != lower_backslashed(b, rule);
}

bool Config::note_recent(const std::string& project, dossier::Case rule) {
  const fs::path p(project);
  if (dernier_projet && !paths_differ(*dernier_projet, p, rule) && !projets_recents.empty() &&
      !paths_differ(projets_recents.front(), p, rule))
    return false;
  dernier_projet = project;
  std::erase_if(projets_recents, [&](const std::string& e) { return !paths_differ(e, p, rule); });
  projets_recents.insert(projets_recents.begin(), project);
  if (projets_recents.size() > 10) projets_recents.resize(10);
  return true;
}

void Config::note_recent_project(const fs::path& project) { note_recent_project(path(), project); }

void Config::note_recent_project(const fs::path& settings, const fs::path& project) {
  if (std::getenv("TIRLUNE_CAPTURE") != nullptr) return;
  const std::string text = project.string();
  update(settings, [&](Config& c) { c.note_recent(text); });
}

std::vector<std::pair<std::string, fs::path>> Config::recent_projects() { return recent_projects(path()); }

std::vector<std::pair<std::string, fs::path>> Config::recent_projects(const fs::path& settings) {
  std::vector<std::pair<std::string, fs::path>> out;
  const Config c = load(settings);
  for (const std::string& s : c.projets_recents) {
    const fs::path p(s);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) continue;
    out.emplace_back(core::utf8::sanitize(p.stem().string()), p);
  }
  return out;
}

}  // namespace project
