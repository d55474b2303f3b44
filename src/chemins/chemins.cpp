/*
 * Works out where the program keeps its data and finds its assets, by joining paths only: no
 * folder is created or checked for existence. compute turns the environment value, the
 * executable's path and the system's folders into four base folders, or into none for the
 * development layout. DONNEES keeps that answer for the whole run, and place hangs a fixed name
 * below one of the four. The functions with parameters hold the logic; those without feed them
 * live inputs, so the logic can be run on made-up values.
 */
#include "chemins/chemins.h"

#include <cstdlib>
#include <string_view>

#include "core/utf8.h"
#include "platform/system.h"

namespace chemins {
namespace {

// The member pointer picks which of the four folders to start from, so one function serves every
// place. Without data folders, dev comes back as it is, a relative path.
fs::path join_or_dev(const std::optional<Dossiers>& d, fs::path Dossiers::*folder,
                     std::initializer_list<const char*> names, const char* dev) {
  if (!d) return dev;
  fs::path p = (*d).*folder;
  for (const char* n : names) p /= n;
  return p;
}

}  // namespace

// A variable set to nothing gives an empty string, not nullopt, so callers that treat the two
// alike must test for emptiness, as compute does.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string s(v);
  if (!core::utf8::is_valid(s)) return std::nullopt;
  return s;
}

std::optional<fs::path> executable_path() { return platform::executable_path(); }

KnownFolders system_known_folders() {
  const std::optional<fs::path> profile = platform::known_folder(platform::KnownFolder::Profile);
  auto pick = [&](platform::KnownFolder which) -> fs::path {
    if (auto p = platform::known_folder(which)) return *p;
    // With no profile either, the path is empty and installed_layout then yields the relative
    // "kelvaro".
    return profile.value_or(fs::path());
  };
  KnownFolders k;
  k.roaming = pick(platform::KnownFolder::RoamingAppData);
  k.local = pick(platform::KnownFolder::LocalAppData);
  k.documents = pick(platform::KnownFolder::Documents);
  return k;
}

Dossiers installed_layout(const KnownFolders& known) {
  Dossiers d;
  d.settings = known.roaming / "kelvaro";
  d.local = known.local / "kelvaro";
  d.cache = d.local / "cache";
  d.documents = known.documents / "kelvaro";
  return d;
}

Dossiers custom_root(const fs::path& root) {
  Dossiers d;
  d.settings = root / "AppData" / "kelvaro";
  // Settings and local data share one folder here, unlike the installed layout: root "/tmp/k" puts
  // both in "/tmp/k/AppData/kelvaro" and the cache in its "cache" subfolder.
  d.local = d.settings;
  d.cache = d.local / "cache";
  d.documents = root / "Documents" / "kelvaro";
  return d;
}

bool in_target_folder(const fs::path& exe) {
  for (const fs::path& part : exe) {
    if (part.native() == "target") return true;
  }
  return false;
}

std::optional<Dossiers> compute(const Inputs& in) {
  if (in.donnees && !in.donnees->empty()) {
    const std::string& v = *in.donnees;
    if (v == "dev") return std::nullopt;
    // "installee" falls through to the installed layout even when the executable lies under
    // "target", since that test is reached only when the variable is unset or empty.
    if (v != "installee") return custom_root(v);
  } else if (in.exe && in_target_folder(*in.exe)) {
    return std::nullopt;
  }
  // The system is asked only here, so the development and custom layouts never query it.
  return installed_layout(in.known ? in.known() : KnownFolders{});
}

const std::optional<Dossiers>& DONNEES() {
  static const std::optional<Dossiers> value = [] {
    Inputs in;
    in.donnees = env_text("KELVARO_DONNEES");
    in.exe = executable_path();
    in.known = system_known_folders;
    return compute(in);
  }();
  return value;
}

std::optional<fs::path> bundle_resources(const std::optional<fs::path>& exe) {
  if (!exe) return std::nullopt;
  const fs::path f = exe->parent_path();
  // A bare file name has an empty parent and a root is its own parent; both mean there is no
  // folder above to examine.
  if (f.empty() || f == *exe) return std::nullopt;
  const fs::path g = f.parent_path();
  if (g.empty() || g == f) return std::nullopt;
  if (f.filename().native() != "MacOS" || g.filename().native() != "Contents") return std::nullopt;
  return g / "Resources";
}

fs::path exe_dir(const std::optional<fs::path>& exe) {
  if (auto r = bundle_resources(exe)) return *r;
  if (!exe) return {};
  return exe->parent_path();
}

fs::path assets_dir(const std::optional<std::string>& asset_root,
                    const std::optional<std::string>& source_dir, const fs::path& exe_folder) {
  // A variable that is set wins even if its folder does not exist; there is no fall-through to the
  // next choice.
  if (asset_root) return fs::path(*asset_root) / "assets";
  if (source_dir) return fs::path(*source_dir) / "assets";
  return exe_folder / "assets";
}

fs::path library_dir(const std::optional<Dossiers>& d) {
  return join_or_dev(d, &Dossiers::documents, {"Library", "Templates"}, "bibliotheque");
}

fs::path place(const std::optional<Dossiers>& d, Place p) {
  switch (p) {
    case Place::settings_file: return join_or_dev(d, &Dossiers::settings, {"kelvaro.json"}, "kelvaro.json");
    case Place::ruptures_file: return join_or_dev(d, &Dossiers::settings, {"ruptures.json"}, "ruptures.json");
    case Place::journal: return join_or_dev(d, &Dossiers::local, {"journal"}, "journal");
    // In the development layout this is the same "contenus" folder as Place::content, though the
    // two are separate once installed.
    case Place::catalogue: return join_or_dev(d, &Dossiers::cache, {"catalogue"}, "contenus");
    case Place::thumbnails: return join_or_dev(d, &Dossiers::cache, {"thumbnails"}, "vignettes");
    case Place::updates: return join_or_dev(d, &Dossiers::cache, {"updates"}, "mises-a-jour");
    case Place::analyses: return join_or_dev(d, &Dossiers::cache, {"analyses"}, "analyses");
    case Place::projects: return join_or_dev(d, &Dossiers::documents, {"Projects"}, "projets");
    case Place::recordings: return join_or_dev(d, &Dossiers::documents, {"Recordings"}, "enregistrements");
    case Place::content: return join_or_dev(d, &Dossiers::documents, {"Content"}, "contenus");
    case Place::library: return library_dir(d);
  }
  return {};
}

std::optional<fs::path> bundle_resources() { return bundle_resources(executable_path()); }
fs::path exe_dir() { return exe_dir(executable_path()); }
// Read afresh on each call, unlike the data folders, which DONNEES fixes at first use.
fs::path assets_dir() { return assets_dir(env_text(ASSET_ROOT_VAR), env_text(SOURCE_DIR_VAR), exe_dir()); }
fs::path library_dir() { return library_dir(DONNEES()); }

fs::path settings_file() { return place(DONNEES(), Place::settings_file); }
fs::path ruptures_file() { return place(DONNEES(), Place::ruptures_file); }
fs::path journal_dir() { return place(DONNEES(), Place::journal); }
fs::path catalogue_dir() { return place(DONNEES(), Place::catalogue); }
fs::path thumbnails_dir() { return place(DONNEES(), Place::thumbnails); }
fs::path updates_dir() { return place(DONNEES(), Place::updates); }
fs::path analyses_dir() { return place(DONNEES(), Place::analyses); }
fs::path projects_dir() { return place(DONNEES(), Place::projects); }
fs::path recordings_dir() { return place(DONNEES(), Place::recordings); }
fs::path content_dir() { return place(DONNEES(), Place::content); }

}  // namespace chemins
