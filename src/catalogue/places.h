#pragma once
// Where catalogue files live: the catalogue folder (the two caches and the
// preview folders "vignettes" and "apercus") and the content root with one
// subfolder per family, and how the downloaded file of an item is found.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/contenu.h"

namespace catalogue {

namespace fs = std::filesystem;

struct Places {
  fs::path catalogue;  // cache/catalogue, or "contenus"
  fs::path content;    // documents/Content, or "contenus"
  std::string videos = "Videos";
  std::string models = "3D";

  // The folders of this run (chemins): the development layout has
  // "contenus" for both, with "videos" and "modeles3d".
  static Places of_run();
  // Every place below one folder, with the data folders' names (for tests).
  static Places below(const fs::path& root);

  fs::path list_path() const { return catalogue / "catalogue.json"; }
  fs::path fingerprints_path() const { return catalogue / "empreintes.json"; }
  // The content root made absolute, with "/" separators, always the same
  // text for the same folder (these paths key the fingerprints).
  std::string content_root_text() const;
  const std::string& family_folder(const Contenu& item) const { return item.is_video() ? videos : models; }
};

// The run's "catalogue.json" and "empreintes.json".
fs::path list_path();
fs::path fingerprints_path();

// The extensions of a family, in order of preference.
std::span<const std::string_view> extensions(const Contenu& item);
// The extension a downloaded file gets from its address: the last path
// component's (before any "?"), lower-cased, when it is one of the family's;
// else the family's first.
std::string extension_for(const Contenu& item, std::string_view url);

// The downloaded file of an item: the first extension whose file exists and
// is a regular file (not a folder, not a link).
std::optional<std::string> local_file(const Places& places, const Contenu& item);

// A regular file that is not a symbolic link (errors count as not).
bool regular_file(const fs::path& p);

}  // namespace catalogue
