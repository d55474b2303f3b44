// The media folder's upkeep, once for every project made or read.
//
// It runs in the frame that first sees the project, over folders of
// thousands of files, so it works on the paths' texts: one listing of
// "medias" (names and kinds), each reference's text made absolute and
// lower-cased once, each folder resolved to its canonical form once.
#include <dirent.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "dossier/chemin.h"
#include "model/sources.h"
#include "platform/trash.h"
#include "project/text_order.h"
#include "ui/fichiers/fichiers.h"

namespace ui::fichiers {

namespace {

namespace fs = std::filesystem;

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The used-path form of a path's text: "/" separators, lower case. Plain
// ASCII (nearly every name) is lowered here; other text through the
// project's Unicode rule.
void append_lowered(std::string& out, std::string_view text) {
  if (!ascii(text)) {
    out += project::lower_text(dossier::slashes_text(text));
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + text.size());
  std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                 [](char c) { return c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

// The extension after the name's last dot (not its first character), lower-cased ASCII.
std::string extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  std::string e(name.substr(dot + 1));
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return e;
}

bool is_font(std::string_view name) {
  const std::string e = extension_of(name);
  return e == "ttf" || e == "otf";
}

std::string canonical_text(const fs::path& p) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(p, ec);
  return ec ? std::string() : dossier::slashes(c);
}

// The last part of a path's text and the folder before it.
struct Split {
  std::string_view folder, name;
};
Split split(std::string_view abs) {
  const std::size_t slash = abs.find_last_of('/');
  if (slash == std::string_view::npos) return {{}, abs};
  return {slash == 0 ? abs.substr(0, 1) : abs.substr(0, slash), abs.substr(slash + 1)};
}

// A folder already listed: whether a name in it is a link, or there at all,
// is known without looking at the disk again.
struct Listing {
  std::string folder;  // its text, as references spell it
  bool listed = true;  // false: only the folder's name is known
  std::unordered_map<std::string_view, FolderEntry::Kind> kinds;
  Listing(const fs::path& f, const std::vector<FolderEntry>& entries, bool read = true)
      : folder(dossier::absolute(f).string()), listed(read) {
    kinds.reserve(entries.size());
    for (const FolderEntry& e : entries) kinds.emplace(e.name, e.kind);
  }
  // Whether `abs` names something directly in this folder.
  bool holds(std::string_view abs) const {
    const std::size_t slash = abs.find_last_of('/');
    return slash != std::string_view::npos && abs.substr(0, slash) == folder;
  }
  // What that is; nothing when the folder had no such name.
  std::optional<FolderEntry::Kind> kind(std::string_view abs) const {
    const auto it = kinds.find(abs.substr(abs.find_last_of('/') + 1));
    if (it == kinds.end()) return std::nullopt;
    return it->second;
  }
};

// The used names of one folder, gathered path by path. References come
// folder by folder, so what a folder's text resolves to is worked out once
// for a run of paths in it; the names kept are short texts.
struct Names {
  UsedPaths& used;
  const Listing& listing;
  std::string lowered_folder;    // the folder's text, lower-cased
  std::string canonical_folder;  // its canonical form, "" when it has none
  std::unordered_map<std::string, std::string> canonical_of;
  std::string last;              // the folder text of the last path
  bool known = false, same_text = false, same_place = false;
  std::string key;

  Names(UsedPaths& u, const Listing& l) : used(u), listing(l) {
    append_lowered(lowered_folder, l.folder);
    canonical_folder = canonical_text(fs::path(l.folder));
  }
  void name_if_here(std::string_view resolved) {
    const Split s = split(resolved);
    if (!canonical_folder.empty() && s.folder == canonical_folder && !s.name.empty()) used.canonical.emplace(s.name);
  }
  // `folder` / `name`, absolute.
  void add(std::string_view folder, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || folder.empty()) {
      // Not a name in a folder: resolved whole.
      name_if_here(canonical_text(fs::path(std::string(folder) + "/" + std::string(name))));
      return;
    }
    if (!known || folder != last) {
      last.assign(folder);
      known = true;
      key.clear();
      append_lowered(key, folder);
      same_text = key == lowered_folder;
      auto [it, fresh] = canonical_of.try_emplace(last);
      if (fresh) it->second = canonical_text(fs::path(last));
      same_place = !canonical_folder.empty() && it->second == canonical_folder;
    }
    if (same_text) {
      key.clear();
      append_lowered(key, name);
      used.lowered.insert(key);
    }
    // A link resolves to what it names, wherever that is; anything else to
    // its folder's canonical form and its name.
    const auto whole = [&] { return std::string(folder) + "/" + std::string(name); };
    bool link;
    if (listing.listed && folder == listing.folder) {
      const auto it = listing.kinds.find(name);
      link = it != listing.kinds.end() && it->second == FolderEntry::Kind::Link;
    } else {
      struct stat st {};
      link = ::lstat(whole().c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    if (link) name_if_here(canonical_text(fs::path(whole())));
    else if (same_place) used.canonical.insert(dossier::slashes_text(name));
  }
  void add(std::string_view abs) {
    const Split s = split(abs);
    add(s.folder, s.name);
  }
};

std::string absolute_text(const std::string& p) {
  return dossier::is_absolute_text(p) ? p : dossier::absolute(fs::path(p)).string();
}

struct TrashSlot {
  std::mutex lock;
  Trash trash;
};
TrashSlot& trash_slot() {
  static TrashSlot slot;
  return slot;
}

}  // namespace

namespace {

UsedPaths used_paths_in(const std::vector<std::string>& references, const Listing& listing) {
  UsedPaths used;
  used.lowered.reserve(references.size() * 2);
  used.canonical.reserve(references.size() * 2);
  Names names(used, listing);
  std::vector<std::string> absolute;
  absolute.reserve(references.size());
  for (const std::string& ref : references) {
    absolute.push_back(absolute_text(ref));
    names.add(absolute.back());
  }
  for (const std::string& abs : absolute) {
    // The side-car beside it: its name's extension replaced.
    const Split s = split(abs);
    names.add(s.folder, dossier::plain_sidecar(std::string(s.name)));
    const std::string e = extension_of(s.name);
    if (e == "gltf" || e == "glb") {
      const fs::path model(abs);
      for (const std::string& rel : model::gltf_external_files(model)) names.add((model.parent_path() / rel).string());
    }
  }
  return used;
}

// The missing references (dossier::missing_files), those in the listed
// folder told by its listing: absent, a folder or a link.
std::vector<std::string> missing_in(const std::vector<std::string>& references, const Listing& listing) {
  std::vector<std::string> missing, elsewhere;
  for (const std::string& ref : references) {
    if (!listing.holds(ref)) {
      elsewhere.push_back(ref);
      continue;
    }
    const std::optional<FolderEntry::Kind> kind = listing.kind(ref);
    if (!kind || *kind == FolderEntry::Kind::Folder || *kind == FolderEntry::Kind::Link) missing.push_back(ref);
  }
  std::vector<std::string> rest = dossier::missing_files(elsewhere);
  missing.insert(missing.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  std::sort(missing.begin(), missing.end());
  missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
  return missing;
}

}  // namespace

UsedPaths used_paths(const std::vector<std::string>& references, const fs::path& medias) {
  return used_paths_in(references, Listing(medias, {}, false));
}

std::vector<FolderEntry> folder_entries(const fs::path& folder) {
  std::vector<FolderEntry> out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  const int fd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      // Where the listing does not tell, the entry itself, not followed.
      struct stat st {};
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_FIFO;
    }
    const FolderEntry::Kind kind = type == DT_REG   ? FolderEntry::Kind::File
                                   : type == DT_LNK ? FolderEntry::Kind::Link
                                   : type == DT_DIR ? FolderEntry::Kind::Folder
                                                    : FolderEntry::Kind::Other;
    out.push_back({std::string(name), kind});
  }
  ::closedir(d);
  return out;
}

std::vector<fs::path> unused_media_files(const fs::path& medias, const std::vector<FolderEntry>& entries,
                                         const UsedPaths& used) {
  // A folder without a canonical form keeps its files.
  if (canonical_text(dossier::absolute(medias)).empty()) return {};
  std::vector<std::string_view> out;
  std::string key;
  for (const FolderEntry& e : entries) {
    // A link is never followed to what it names, nor removed.
    if (e.kind != FolderEntry::Kind::File || is_font(e.name)) continue;
    key.clear();
    append_lowered(key, e.name);
    if (used.lowered.count(key)) continue;
    if (used.canonical.count(dossier::slashes_text(e.name))) continue;
    out.push_back(e.name);
  }
  std::sort(out.begin(), out.end());
  std::vector<fs::path> paths;
  paths.reserve(out.size());
  for (std::string_view name : out) paths.push_back(medias / name);
  return paths;
}

void set_trash(Trash trash) {
  std::lock_guard g(trash_slot().lock);
  trash_slot().trash = std::move(trash);
}

void upkeep(UiState& state, const project::Project& project, const texte::Texts* texts) {
  state.files_generation = project.serial;
  const fs::path folder = dossier::absolute(project.path).parent_path();
  const fs::path medias = folder / "medias";
  const std::vector<FolderEntry> in_folder = folder_entries(folder);
  const auto projects = std::count_if(in_folder.begin(), in_folder.end(),
                                      [](const FolderEntry& e) { return extension_of(e.name) == "kelvaro"; });
  // One listing for both passes: fonts are never moved.
  const std::vector<FolderEntry> in_medias = folder_entries(medias);
  const Listing listing(medias, in_medias);
  const std::vector<std::string> refs = project::referenced_paths(project);
  if (projects >= 2) {
    spdlog::info("plusieurs projets dans {} : medias/ n'est pas nettoyé", dossier::slashes(folder));
  } else if (project.from_backup) {
    spdlog::info("projet repris de sa copie .bak dans {} : medias/ n'est pas nettoyé", dossier::slashes(folder));
  } else if (!in_medias.empty()) {
    Trash trash;
    {
      std::lock_guard g(trash_slot().lock);
      trash = trash_slot().trash;
    }
    for (const fs::path& f : unused_media_files(medias, in_medias, used_paths_in(refs, listing))) {
      auto moved = trash ? trash(f) : platform::move_to_trash(f);
      if (moved) spdlog::info("fichier inutilisé mis à la corbeille : {}", dossier::slashes(f));
      else spdlog::warn("fichier inutilisé non supprimé ({}) : {}", dossier::slashes(f), moved.error());
    }
  }
  if (texts)
    for (const FolderEntry& e : in_medias)
      if (e.kind != FolderEntry::Kind::Folder && is_font(e.name)) {
        const std::string path = dossier::slashes(medias / e.name);
        texts->add_font(path);
        spdlog::info("police du projet ajoutée : {}", path);
      }
  std::vector<std::string> missing = missing_in(refs, listing);
  if (!missing.empty()) state.missing_files = std::move(missing);
}

}  // namespace ui::fichiers
