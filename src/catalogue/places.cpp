/*
 * Decides where catalogue files live and which local file belongs to an item. A Places value holds
 * the folders, and the item's family selects both the subfolder and the list of extensions. The
 * lookup and the naming of downloads share those lists, so a file saved under a chosen extension
 * can be found again.
 */
#include "catalogue/places.h"

#include <array>
#include <system_error>

#include "chemins/chemins.h"
#include "dossier/chemin.h"

namespace catalogue {

namespace {

constexpr std::array<std::string_view, 6> kVideo = {"mp4", "mov", "webm", "mkv", "avi", "m4v"};
constexpr std::array<std::string_view, 2> kModel = {"glb", "gltf"};

}  // namespace

Places Places::of_run() {
  Places p;
  p.catalogue = chemins::catalogue_dir();
  p.content = chemins::content_dir();
  if (!chemins::DONNEES()) {
    p.videos = "videos";
    p.models = "modeles3d";
  }
  return p;
}

Places Places::below(const fs::path& root) {
  Places p;
  p.catalogue = root / "catalogue";
  p.content = root / "Content";
  return p;
}

std::string Places::content_root_text() const {
  // Normalising removes "." and ".." by text alone, without resolving links. A trailing slash
  // would survive it, so "/d/Content/" is trimmed below to "/d/Content", while a lone "/" is kept.
  std::string root = dossier::slashes(dossier::absolute(content).lexically_normal());
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

fs::path list_path() { return Places::of_run().list_path(); }
fs::path fingerprints_path() { return Places::of_run().fingerprints_path(); }

std::span<const std::string_view> extensions(const Contenu& item) {
  if (item.is_video()) return kVideo;
  return kModel;
}

std::string extension_for(const Contenu& item, std::string_view url) {
  // Traced: "/a/B.MP4?x=1" loses its query, the last component is "B.MP4", and the result is
  // "mp4".
  std::string_view path = url.substr(0, url.find('?'));
  path = path.substr(0, path.find('#'));
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  const auto exts = extensions(item);
  if (dot != std::string_view::npos) {
    std::string ext(last.substr(dot + 1));
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const std::string_view e : exts)
      if (e == ext) return ext;
  }
  return std::string(exts.front());
}

bool regular_file(const fs::path& p) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a regular file is refused.
  const fs::file_status s = fs::symlink_status(p, ec);
  return !ec && s.type() == fs::file_type::regular;
}

std::optional<std::string> local_file(const Places& places, const Contenu& item) {
  // The id becomes part of a path, and an item built in code has not been through IdCodec.
  if (!valid_id(item.id)) return std::nullopt;
  const std::string folder = places.content_root_text() + "/" + places.family_folder(item) + "/";
  for (const std::string_view ext : extensions(item)) {
    std::string candidate = folder + item.id + "." + std::string(ext);
    if (regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace catalogue
