// The media folder's upkeep, once for every project made or read.
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <system_error>
#include <utility>

#include "dossier/chemin.h"
#include "model/sources.h"
#include "platform/trash.h"
#include "project/text_order.h"
#include "ui/fichiers/fichiers.h"

namespace ui::fichiers {

namespace {

namespace fs = std::filesystem;

std::string ascii_lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

// The extension after the name's last dot (not its first character), lower-cased ASCII.
std::string extension_of(const fs::path& p) {
  const std::string name = p.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return {};
  return ascii_lower(name.substr(dot + 1));
}

bool is_font(const fs::path& p) {
  const std::string e = extension_of(p);
  return e == "ttf" || e == "otf";
}

std::string canonical_text(const fs::path& p) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(p, ec);
  return ec ? std::string() : dossier::slashes(c);
}

// Canonical forms with each folder resolved once: a path whose last part is
// not a link resolves to its folder's canonical form and its name, which
// spares resolving every part again for thousands of files in one folder.
struct Canonical {
  std::unordered_map<std::string, std::string> folders;
  std::string in_folder(const fs::path& abs) {
    auto [it, fresh] = folders.try_emplace(abs.parent_path().native());
    if (fresh) it->second = canonical_text(abs.parent_path());
    if (it->second.empty()) return {};
    const std::string name = abs.filename().string();
    return it->second.back() == '/' ? it->second + name : it->second + "/" + name;
  }
  // `abs` absolute; `not_link`: its last part is known not to be a link.
  std::string of(const fs::path& abs, bool not_link) {
    const fs::path name = abs.filename();
    if (name.empty() || name == "." || name == "..") return canonical_text(abs);
    struct stat st {};
    if (!not_link && ::lstat(abs.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return canonical_text(abs);
    return in_folder(abs);
  }
};

void add_used(UsedPaths& used, Canonical& canonical, const fs::path& p) {
  const fs::path abs = dossier::absolute(p);
  used.lowered.insert(project::lower_text(dossier::slashes(abs)));
  if (std::string c = canonical.of(abs, false); !c.empty()) used.canonical.insert(std::move(c));
}

// The entries directly in a folder; none when it cannot be listed. Their
// types come with the listing where the system gives them.
std::vector<fs::directory_entry> entries_of(const fs::path& folder) {
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) out.push_back(*it);
  return out;
}

struct TrashSlot {
  std::mutex lock;
  Trash trash;
};
TrashSlot& trash_slot() {
  static TrashSlot slot;
  return slot;
}

core::Result<fs::path> to_trash(const fs::path& p) {
  Trash t;
  {
    std::lock_guard g(trash_slot().lock);
    t = trash_slot().trash;
  }
  return t ? t(p) : platform::move_to_trash(p);
}

}  // namespace

UsedPaths used_paths(const std::vector<std::string>& references) {
  UsedPaths used;
  Canonical canonical;
  for (const std::string& ref : references) add_used(used, canonical, ref);
  for (const std::string& ref : references) {
    add_used(used, canonical, dossier::plain_sidecar(dossier::slashes(dossier::absolute(ref))));
    const std::string e = extension_of(ref);
    if (e == "gltf" || e == "glb") {
      const fs::path model = dossier::absolute(ref);
      for (const std::string& rel : model::gltf_external_files(model))
        add_used(used, canonical, model.parent_path() / rel);
    }
  }
  return used;
}

std::vector<fs::path> unused_media_files(const std::vector<fs::directory_entry>& entries, const UsedPaths& used) {
  std::vector<fs::path> out;
  Canonical canonical;
  for (const fs::directory_entry& e : entries) {
    // A link is never followed to what it names, nor removed.
    std::error_code ec;
    if (e.is_symlink(ec) || ec || !e.is_regular_file(ec) || ec || is_font(e.path())) continue;
    const fs::path abs = dossier::absolute(e.path());
    if (used.lowered.count(project::lower_text(dossier::slashes(abs)))) continue;
    const std::string c = canonical.of(abs, true);
    if (c.empty() || used.canonical.count(c)) continue;
    out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void set_trash(Trash trash) {
  std::lock_guard g(trash_slot().lock);
  trash_slot().trash = std::move(trash);
}

void upkeep(UiState& state, const project::Project& project, const texte::Texts* texts) {
  state.files_generation = project.serial;
  const fs::path folder = dossier::absolute(project.path).parent_path();
  const fs::path medias = folder / "medias";
  const std::vector<fs::directory_entry> in_folder = entries_of(folder);
  const auto projects = std::count_if(in_folder.begin(), in_folder.end(),
                                      [](const fs::directory_entry& e) { return extension_of(e.path()) == "kelvaro"; });
  // One listing for both passes: fonts are never moved.
  const std::vector<fs::directory_entry> in_medias = entries_of(medias);
  const std::vector<std::string> refs = project::referenced_paths(project);
  if (projects >= 2) {
    spdlog::info("plusieurs projets dans {} : medias/ n'est pas nettoyé", dossier::slashes(folder));
  } else if (project.from_backup) {
    spdlog::info("projet repris de sa copie .bak dans {} : medias/ n'est pas nettoyé", dossier::slashes(folder));
  } else {
    for (const fs::path& f : unused_media_files(in_medias, used_paths(refs))) {
      auto moved = to_trash(f);
      if (moved) spdlog::info("fichier inutilisé mis à la corbeille : {}", dossier::slashes(f));
      else spdlog::warn("fichier inutilisé non supprimé ({}) : {}", dossier::slashes(f), moved.error());
    }
  }
  if (texts)
    for (const fs::directory_entry& e : in_medias)
      if (is_font(e.path())) {
        texts->add_font(dossier::slashes(e.path()));
        spdlog::info("police du projet ajoutée : {}", dossier::slashes(e.path()));
      }
  std::vector<std::string> missing = dossier::missing_files(refs);
  if (!missing.empty()) state.missing_files = std::move(missing);
}

}  // namespace ui::fichiers
