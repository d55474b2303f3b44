// The media folder's upkeep, once for every project made or read.
//
// It runs in the frame that first sees the project, over folders of
// thousands of files, so it works on the texts of one listing of "medias":
// the listing's names are indexed once (a name already in the form compared
// is not copied), each reference marks the entries it uses, each folder of
// references is resolved to its canonical form once, and nothing is
// allocated per reference but its side-car's name.
#include <dirent.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <deque>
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
#include "ui/fichiers/text_index.h"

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

// Whether a name is plainly its own "/" form (ASCII without "\"; other
// text is put in that form to be sure), and its own used-path form too
// (no capitals either).
bool own_slashes_form(std::string_view name) {
  return ascii(name) && name.find('\\') == std::string_view::npos;
}
bool own_lowered_form(std::string_view name) {
  return own_slashes_form(name) && std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Whether the extension after the name's last dot (not its first
// character) is `lower`, ASCII letters in either case.
bool extension_is(std::string_view name, std::string_view lower) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return false;
  const std::string_view e = name.substr(dot + 1);
  return std::equal(e.begin(), e.end(), lower.begin(), lower.end(),
                    [](char c, char l) { return (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == l; });
}

bool is_font(std::string_view name) { return extension_is(name, "ttf") || extension_is(name, "otf"); }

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

constexpr std::uint32_t kNoEntry = ~0u;

// A folder listed once, indexed by its names: whether a name in it is a
// link, or there at all, is known without looking at the disk again. The
// files that may go (regular files, not fonts) are also indexed by the two
// forms a reference uses them by, their used-path form and their "/" form,
// and marked as references use them. Several files can share a form
// ("A.png" and "a.png"): those come in a chain, all marked together.
class Listing {
public:
  Listing(const fs::path& f, const std::vector<FolderEntry>& entries)
      : folder_(dossier::absolute(f).string()),
        entries_(entries),
        by_name_(entries.size()),
        by_lowered_(entries.size()),
        next_lowered_(entries.size(), kNoEntry),
        movable_(entries.size(), 0),
        used_(entries.size(), 0) {
    std::vector<std::uint32_t> odd;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const FolderEntry& e = entries[i];
      by_name_.first(e.name, i);
      if (e.kind != FolderEntry::Kind::File || is_font(e.name)) continue;
      movable_[i] = 1;
      std::string_view lowered = e.name;
      if (!own_lowered_form(e.name)) {
        std::string& form = forms_.emplace_back();
        append_lowered(form, e.name);
        lowered = form;
      }
      chain(by_lowered_, next_lowered_, lowered, i);
      if (!own_slashes_form(e.name)) odd.push_back(i);
    }
    if (odd.empty()) return;
    // Names that are not their own "/" form, rare: a table of their own.
    by_slashes_.emplace(odd.size());
    next_slashes_.assign(entries.size(), kNoEntry);
    for (const std::uint32_t i : odd)
      chain(*by_slashes_, next_slashes_, forms_.emplace_back(dossier::slashes_text(entries[i].name)), i);
  }
  const std::string& folder() const { return folder_; }
  // Whether `abs` names something directly in this folder.
  bool holds(std::string_view abs) const {
    const std::size_t slash = abs.find_last_of('/');
    return slash != std::string_view::npos && abs.substr(0, slash) == folder_;
  }
  // What the name is here; nothing when the folder has no such name.
  std::optional<FolderEntry::Kind> kind_of(std::string_view name) const {
    const std::optional<std::uint32_t> at = by_name_.find(name);
    if (!at) return std::nullopt;
    return entries_[*at].kind;
  }
  // The same for `abs`, a path in this folder.
  std::optional<FolderEntry::Kind> kind(std::string_view abs) const {
    return kind_of(abs.substr(abs.find_last_of('/') + 1));
  }
  // The files a used-path form (lower case) uses.
  void use_lowered(std::string_view form) { mark(by_lowered_.find(form), next_lowered_); }
  // The files a name in "/" form uses.
  void use_slashes(std::string_view form) {
    if (const std::optional<std::uint32_t> at = by_name_.find(form); at && movable_[*at] && own_slashes_form(form))
      used_[*at] = 1;
    if (by_slashes_) mark(by_slashes_->find(form), next_slashes_);
  }
  // The files that nothing used, sorted by name.
  std::vector<std::string_view> unused() const {
    std::vector<std::string_view> out;
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
      if (movable_[i] && !used_[i]) out.push_back(entries_[i].name);
    std::sort(out.begin(), out.end());
    return out;
  }

private:
  static void chain(TextIndex& index, std::vector<std::uint32_t>& next, std::string_view form, std::uint32_t i) {
    const std::uint32_t head = index.first(form, i);
    if (head == i) return;
    next[i] = next[head];
    next[head] = i;
  }
  void mark(std::optional<std::uint32_t> at, const std::vector<std::uint32_t>& next) {
    for (std::uint32_t i = at.value_or(kNoEntry); i != kNoEntry; i = next[i]) used_[i] = 1;
  }

  std::string folder_;  // its text, as references spell it
  const std::vector<FolderEntry>& entries_;
  std::deque<std::string> forms_;  // the forms that are not a name as it is
  TextIndex by_name_, by_lowered_;
  std::vector<std::uint32_t> next_lowered_;
  std::optional<TextIndex> by_slashes_;
  std::vector<std::uint32_t> next_slashes_;
  std::vector<char> movable_, used_;
};

// The references' uses of the listed folder, path by path. References come
// folder by folder, so what a folder's text resolves to is worked out once
// for a run of paths in it.
struct Names {
  Listing& listing;
  std::string lowered_folder;    // the folder's text, lower-cased
  std::string canonical_folder;  // its canonical form, "" when it has none
  std::unordered_map<std::string, std::string> canonical_of;
  std::string last;              // the folder text of the last path
  bool known = false, same_text = false, same_place = false, listed = false;
  std::string key;

  explicit Names(Listing& l) : listing(l) {
    append_lowered(lowered_folder, l.folder());
    canonical_folder = canonical_text(fs::path(l.folder()));
  }
  void name_if_here(std::string_view resolved) {
    const Split s = split(resolved);
    if (!canonical_folder.empty() && s.folder == canonical_folder && !s.name.empty()) listing.use_slashes(s.name);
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
      listed = folder == listing.folder();
      auto [it, fresh] = canonical_of.try_emplace(last);
      if (fresh) it->second = canonical_text(fs::path(last));
      same_place = !canonical_folder.empty() && it->second == canonical_folder;
    }
    if (same_text) {
      key.clear();
      append_lowered(key, name);
      listing.use_lowered(key);
    }
    // A link resolves to what it names, wherever that is; anything else to
    // its folder's canonical form and its name.
    const auto whole = [&] { return std::string(folder) + "/" + std::string(name); };
    bool link;
    if (listed) {
      link = listing.kind_of(name) == FolderEntry::Kind::Link;
    } else {
      struct stat st {};
      link = ::lstat(whole().c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    if (link) name_if_here(canonical_text(fs::path(whole())));
    else if (same_place && own_slashes_form(name)) listing.use_slashes(name);
    else if (same_place) listing.use_slashes(dossier::slashes_text(name));
  }
  void add(std::string_view abs) {
    const Split s = split(abs);
    add(s.folder, s.name);
  }
};

struct TrashSlot {
  std::mutex lock;
  Trash trash;
};
TrashSlot& trash_slot() {
  static TrashSlot slot;
  return slot;
}

// The files of the listed folder that none of the references uses (each
// one, its side-car, a glTF model's external files); sorted. None when the
// folder has no canonical form.
std::vector<fs::path> unused_in(const fs::path& medias, Listing& listing, const std::vector<std::string>& references) {
  Names names(listing);
  if (names.canonical_folder.empty()) return {};
  // Each reference's text made absolute: most are already.
  std::deque<std::string> made;
  std::vector<std::string_view> absolute;
  absolute.reserve(references.size());
  for (const std::string& ref : references) {
    absolute.push_back(dossier::is_absolute_text(ref) ? std::string_view(ref)
                                                      : made.emplace_back(dossier::absolute(fs::path(ref)).string()));
    names.add(absolute.back());
  }
  for (const std::string_view abs : absolute) {
    // The side-car beside it: its name's extension replaced.
    const Split s = split(abs);
    names.add(s.folder, dossier::plain_sidecar(std::string(s.name)));
    if (extension_is(s.name, "gltf") || extension_is(s.name, "glb")) {
      const fs::path model(abs);
      for (const std::string& rel : model::gltf_external_files(model)) names.add((model.parent_path() / rel).string());
    }
  }
  std::vector<fs::path> paths;
  for (const std::string_view name : listing.unused()) paths.push_back(medias / name);
  return paths;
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
                                         const std::vector<std::string>& references) {
  Listing listing(medias, entries);
  return unused_in(medias, listing, references);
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
                                      [](const FolderEntry& e) { return extension_is(e.name, "kelvaro"); });
  // One listing for both passes: fonts are never moved.
  const std::vector<FolderEntry> in_medias = folder_entries(medias);
  Listing listing(medias, in_medias);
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
    const std::vector<fs::path> unused = unused_in(medias, listing, refs);
    std::vector<core::Result<fs::path>> moved;
    moved.reserve(unused.size());
    if (trash) {
      for (const fs::path& f : unused) moved.push_back(trash(f));
    } else if (!unused.empty()) {
      // The user's trash, opened once for all of them.
      auto bin = platform::TrashBin::open(platform::process_env());
      if (bin) moved = bin->move_all(unused);
      else moved.assign(unused.size(), core::err(bin.error()));
    }
    for (std::size_t i = 0; i < unused.size(); ++i)
      if (moved[i]) spdlog::info("fichier inutilisé mis à la corbeille : {}", dossier::slashes(unused[i]));
      else spdlog::warn("fichier inutilisé non supprimé ({}) : {}", dossier::slashes(unused[i]), moved[i].error());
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
