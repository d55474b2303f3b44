#pragma once
// The program's four data folders, worked out once per run from
// KELVARO_DONNEES and the executable's location, the fixed names each kind of
// file gets below them, and the executable, bundle, assets and template
// library folders. Nothing here creates a folder or reports an error: every
// failure falls back to a plainer path.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace chemins {

namespace fs = std::filesystem;

struct Dossiers {
  fs::path settings;   // settings file, older section-break edits
  fs::path local;      // log files and crash reports
  fs::path cache;      // catalogue caches, thumbnails, installers, analyses
  fs::path documents;  // projects, recordings, content, template library
  friend bool operator==(const Dossiers&, const Dossiers&) = default;
};

// The data folders of this run; absent means the development layout, where
// every consumer uses a fixed relative name (resolved against the working
// folder). Computed on the first call, from any thread; never changes after.
const std::optional<Dossiers>& DONNEES();

// Environment variables that name the folder holding "assets": the asset root
// the asset server honours, then the source folder set by the development
// tools. Either names the folder that contains "assets", not "assets" itself.
inline constexpr const char* ASSET_ROOT_VAR = "KELVARO_ASSET_ROOT";
inline constexpr const char* SOURCE_DIR_VAR = "KELVARO_SOURCE";

// The "Resources" folder of a macOS-style bundle holding the executable
// (X/App.app/Contents/MacOS/x gives X/App.app/Contents/Resources), else none.
std::optional<fs::path> bundle_resources();
// bundle_resources() when present, else the executable's folder, else "".
fs::path exe_dir();
// The assets folder: ASSET_ROOT_VAR, else SOURCE_DIR_VAR, else exe_dir(), joined with "assets".
fs::path assets_dir();
// The template library: documents/Library/Templates, or "bibliotheque" in the development layout.
fs::path library_dir();

// Fixed places below the data folders (development-layout name in brackets).
fs::path settings_file();    // settings/kelvaro.json ("kelvaro.json")
fs::path ruptures_file();    // settings/ruptures.json ("ruptures.json")
fs::path journal_dir();      // local/journal ("journal")
fs::path catalogue_dir();    // cache/catalogue ("contenus")
fs::path thumbnails_dir();   // cache/thumbnails ("vignettes")
fs::path updates_dir();      // cache/updates ("mises-a-jour")
fs::path analyses_dir();     // cache/analyses ("analyses")
fs::path projects_dir();     // documents/Projects ("projets")
fs::path recordings_dir();   // documents/Recordings ("enregistrements")
fs::path content_dir();      // documents/Content ("contenus")

// --- The same computations over explicit inputs (the functions above feed
// them from the environment and the running executable).

// The user's known folders; an empty path stands for one that could not be
// obtained at all (the profile folder already took its place where it could).
struct KnownFolders {
  fs::path roaming;    // roaming application data (Linux: XDG config home)
  fs::path local;      // local application data (Linux: XDG data home)
  fs::path documents;  // the Documents folder
};

struct Inputs {
  std::optional<std::string> donnees;   // KELVARO_DONNEES; none when unset or not UTF-8
  std::optional<fs::path> exe;          // the running executable; none when unknown
  std::function<KnownFolders()> known;  // asked only when the installed layout is chosen
};

std::optional<Dossiers> compute(const Inputs& in);
Dossiers installed_layout(const KnownFolders& known);
Dossiers custom_root(const fs::path& root);
// Whether one named component of the path (a folder or the file name) is exactly "target".
bool in_target_folder(const fs::path& exe);

std::optional<fs::path> bundle_resources(const std::optional<fs::path>& exe);
fs::path exe_dir(const std::optional<fs::path>& exe);
fs::path assets_dir(const std::optional<std::string>& asset_root,
                    const std::optional<std::string>& source_dir, const fs::path& exe_folder);
fs::path library_dir(const std::optional<Dossiers>& d);

enum class Place {
  settings_file, ruptures_file, journal, catalogue, thumbnails, updates, analyses,
  projects, recordings, content, library
};
fs::path place(const std::optional<Dossiers>& d, Place p);

// The user's known folders on this system, with the profile fallbacks.
KnownFolders system_known_folders();
// The running executable's full path, none when it cannot be obtained.
std::optional<fs::path> executable_path();
// An environment variable that is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace chemins
