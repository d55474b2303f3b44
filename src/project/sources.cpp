/*
 * Turns scene source keys into what the program shows of them, and lists a project folder's models
 * and videos as library items. Labels for "proc:" keys come from one process-wide kind table,
 * which readers reach through an atomic pointer without locking. The scan builds a key for each
 * file it keeps and passes it to source_label, so a scanned file is labelled just as the same key
 * would be elsewhere. Until set_library_kinds has run, "galaxie" is the only kind known.
 */
#include "project/sources.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/utf8.h"
#include "i18n/i18n.h"
#include "project/scene_source.h"

namespace project {

namespace fs = std::filesystem;

// ---- the kind table ----------------------------------------------------------

namespace {

std::vector<KindName> with_galaxy(std::vector<KindName> rows) {
  rows.push_back({"galaxie", "Galaxie"});
  return rows;
}

// Every table ever set stays alive: a reader holding the reference of an
// earlier table never sees it freed.
struct KindTables {
  // Serialises writers only; readers go through `current` and never take it.
  std::mutex m;
  // A deque's push_back leaves existing elements where they are, which keeps older references
  // usable; a vector could move them. It must be declared before `current`, whose initialiser
  // takes the address of the first table.
  std::deque<std::vector<KindName>> tables{with_galaxy({})};
  std::atomic<const std::vector<KindName>*> current{&tables.front()};
};

KindTables& kind_tables() {
  static KindTables t;
  return t;
}

}  // namespace

void set_library_kinds(std::vector<KindName> rows) {
  KindTables& t = kind_tables();
  std::lock_guard lock(t.m);
  t.tables.push_back(with_galaxy(std::move(rows)));
  // The release store pairs with the acquire load in proc_kinds: a reader that sees the new
  // pointer also sees the finished rows behind it.
  t.current.store(&t.tables.back(), std::memory_order_release);
}

const std::vector<KindName>& proc_kinds() { return *kind_tables().current.load(std::memory_order_acquire); }

// "proc:galaxie" is looked up as "galaxie" and gives "Galaxie". The result views the table's text,
// not `key`, so it may outlive the key.
std::optional<std::string_view> proc_name(std::string_view key) {
  constexpr std::string_view prefix = "proc:";
  if (!key.starts_with(prefix)) return std::nullopt;
  const std::string_view id = key.substr(prefix.size());
  for (const KindName& k : proc_kinds())
    if (k.id == id) return k.name;
  return std::nullopt;
}

// ---- labels ------------------------------------------------------------

std::string screen_label(std::string_view name) {
  constexpr std::string_view prefix = "Écran ";
  if (!name.starts_with(prefix)) return std::string(name);
  return i18n::tr_args("Écran {n}", {{"n", name.substr(prefix.size())}});
}

namespace {

// The file name of a text without its extension ("." at the start of a
// name starts no extension); the whole text when it has no file name.
std::string stem_of(std::string_view text) {
  const std::size_t slash = text.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name.empty()) return std::string(text);
  // Only the last dot counts: "clips/intro.final.mp4" gives "intro.final", while ".mp4" keeps its
  // whole name.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace

std::string source_label(std::string_view key) {
  if (auto name = proc_name(key)) return std::string(i18n::tr(*name));
  const SceneSource src = source_from_key_text(key);
  if (const auto* v = std::get_if<repr::Video>(&src)) return stem_of(v->fichier);
  if (const auto* c = std::get_if<repr::Camera>(&src)) return c->nom;
  if (const auto* s = std::get_if<repr::Ecran>(&src)) return screen_label(s->nom);
  if (const auto* w = std::get_if<repr::Fenetre>(&src)) return w->titre;
  // Reached by models and by procedural keys the table does not list; it works on the key itself,
  // not on a field of the parsed source.
  return stem_of(key);
}

std::string media_source(std::string_view kind, std::string_view path) {
  if (kind == "video") return "video:" + std::string(path);
  return std::string(path);
}

float default_halo(std::string_view key) {
  // The prefix alone decides, so a kind missing from the table gets 0.4 too.
  if (key.starts_with("proc:")) return 0.4f;
  const SceneSource src = source_from_key_text(key);
  if (std::holds_alternative<repr::Blender>(src) || std::holds_alternative<repr::Procedurale>(src)) return 0.25f;
  return 0.0f;
}

bool outside_own_folders(std::string_view label) {
  for (std::string_view own : {std::string_view("medias"), std::string_view("vignettes")}) {
    if (label == own) return false;
    // The separator is the one Scan::walk puts between label parts, and at least one character
    // must follow it. "medias / clips" is therefore inside, while "medias2" is not.
    if (label.size() > own.size() + 3 && label.starts_with(own) && label.substr(own.size(), 3) == " / ")
      return false;
  }
  return true;
}

// ---- the folder scan -------------------------------------------------------

namespace {

enum class FileKind { None, Model, Video };

FileKind classify(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return FileKind::None;
  std::string_view ext = name.substr(dot + 1);
  // Every known extension has three or four characters; this test also keeps the copy below within
  // `low`.
  if (ext.size() > 4) return FileKind::None;
  char low[5] = {};
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    low[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view e(low, ext.size());
  if (e == "gltf" || e == "glb") return FileKind::Model;
  if (e == "webm" || e == "mp4" || e == "mov" || e == "mkv" || e == "avi" || e == "m4v") return FileKind::Video;
  return FileKind::None;
}

// State of one scan, shared by all levels of the recursion, so the entry limit holds for the whole
// tree and not for each folder.
struct Scan {
  std::vector<SourceItem>& out;
  std::size_t entries = 0;
  bool stopped = false;

  // Lists a folder completely, sorts it, then handles the entries, because the directory iterator
  // gives them in no set order. `label` is the folder's own label, and `depth` counts from the
  // folder where the scan began.
  void walk(const fs::path& folder, const std::string& label, std::size_t depth) {
    if (stopped) return;
    struct Entry {
      std::string name;
      bool is_folder;
    };
    std::vector<Entry> list;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      // Entries read before a listing error are still used.
      if (ec) break;
      // Counts links and files of other kinds as well, since the limit bounds the work done, not
      // the results.
      if (++entries > SCAN_MAX_ENTRIES) {
        stopped = true;
        spdlog::warn("dossier du projet trop grand : recherche des modèles arrêtée après {} entrées",
                     SCAN_MAX_ENTRIES);
        break;
      }
      std::error_code tec;
      // Reads the status of the link itself, not of its target, so a link to a parent folder
      // cannot send the walk in circles.
      const fs::file_status st = it->symlink_status(tec);
      if (tec) continue;
      const bool dir = fs::is_directory(st);
      // Links (to files or folders) and special files are passed over.
      if (!dir && !fs::is_regular_file(st)) continue;
      std::string name = it->path().filename().string();
      // Files of no model or video kind are dropped before any other work.
      if (!dir && classify(name) == FileKind::None) continue;
      list.push_back({std::move(name), dir});
    }
    // One folder's entries share their parent: path order is name order.
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& e : list) {
      // Once the limit is hit, the entries gathered for this folder are dropped and each caller
      // returns in turn; items already in `out` stay.
      if (stopped) return;
      const std::string& name = e.name;
      if (!core::utf8::is_valid(name)) continue;
      if (e.is_folder) {
        // Folders at depth 24 are still read; those at depth 25 are not.
        if (name == "Templates" || depth + 1 > SCAN_MAX_DEPTH) continue;
        walk(folder / name, label.empty() ? name : label + " / " + name, depth + 1);
        continue;
      }
      const FileKind kind = classify(name);
      if (kind == FileKind::None) continue;
      std::string path = (folder / name).string();
      // The name has passed this check, but the starting folder's own path has not.
      if (!core::utf8::is_valid(path)) continue;
      std::replace(path.begin(), path.end(), '\\', '/');
      SourceItem item;
      item.key = kind == FileKind::Video ? "video:" + path : path;
      item.label = source_label(item.key);
      item.folder = label;
      item.kind = kind == FileKind::Video ? SourceKind::Video : SourceKind::Model;
      out.push_back(std::move(item));
    }
  }
};

}  // namespace

void scan_models(const fs::path& root, const fs::path& folder, std::vector<SourceItem>& out) {
  // The folder's label below the root (empty for the root itself).
  std::string label;
  // Compares the paths as text, without touching the disk. The root itself gives "." and so an
  // empty label; "a/b" below it gives "a / b", the form walk continues.
  const fs::path rel = folder.lexically_relative(root);
  if (!rel.empty() && rel != ".")
    for (const fs::path& part : rel) {
      if (!label.empty()) label += " / ";
      label += part.string();
    }
  Scan scan{out};
  scan.walk(folder, label, 0);
}

}  // namespace project
