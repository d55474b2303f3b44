/*
 * Works out which files accompany a scene source: the reactions JSON beside it and the buffers and
 * images a glTF model refers to. Keys and URIs are handled as text, with backslashes turned into
 * "/" first, so a path gets the same answer on every system. react_json_path only builds a path
 * and does not check that the file exists, while gltf_external_files opens the model and sends
 * each URI through beside, which rejects or normalises it.
 */
#include "model/sources.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "chemins/chemins.h"
#include "gfx/gltf/gltf.h"

namespace model {

namespace fs = std::filesystem;

std::string_view last_segment(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

bool valid_kind_id(std::string_view id) {
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool is_absolute_path(std::string_view p) {
  if (!p.empty() && (p.front() == '/' || p.front() == '\\')) return true;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // The separator after the colon is required: "D:/x" passes, but "D:x", which is relative to the
  // drive's current folder, does not.
  return p.size() >= 3 && letter(p[0]) && p[1] == ':' && (p[2] == '/' || p[2] == '\\');
}

std::optional<fs::path> react_json_path(std::string_view key) { return react_json_path(key, chemins::assets_dir()); }

std::optional<fs::path> react_json_path(std::string_view key, const fs::path& assets) {
  constexpr std::string_view prefix = "proc:";
  if (key.size() > 4 && key.substr(0, prefix.size()) == prefix) {
    // The id becomes a file name as it stands, and valid_kind_id admits neither dots nor
    // separators, so "proc:../x" gives none and cannot leave the "procedural" folder.
    const std::string_view id = key.substr(prefix.size());
    if (!valid_kind_id(id)) return std::nullopt;
    return assets / "procedural" / (std::string(id) + ".react.json");
  }
  std::string path(key);
  std::replace(path.begin(), path.end(), '\\', '/');
  const bool absolute = is_absolute_path(path);
  if (!absolute) {
    // A relative path stays inside the assets folder: no component may
    // climb above where it started.
    int depth = 0;
    // Depth is checked at each component, not just at the end: "a/../b.glb" goes 1, 0, 1 and is
    // accepted, while "a/../../b/c.glb" goes 1, 0, -1 and is refused, even though later folders
    // would bring the count back up.
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t slash = path.find('/', start);
      const std::string_view part =
          std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (part == "..") {
        if (--depth < 0) return std::nullopt;
      } else if (!part.empty() && part != ".") {
        ++depth;
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  // Replace the extension of the file name (the text after its last "." that
  // is not the name's first character), or append one.
  const std::size_t slash = path.rfind('/');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // Comparing with name_at keeps a dot in a folder name from being taken for an extension:
  // "v1.2/robot" becomes "v1.2/robot.react.json", and "v1.2/robot.glb" gives the same result.
  if (dot != std::string::npos && dot > name_at) {
    path.resize(dot + 1);
    path += "react.json";
  } else {
    path += ".react.json";
  }
  if (absolute) return fs::path(path);
  return assets / fs::path(path);
}

namespace {

// The JSON text of a model file: the whole ".gltf", or the first chunk of
// a ".glb" when it is the JSON one.
std::string gltf_json(const fs::path& model) {
  std::ifstream in(model, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file without the binary magic, or too short for the 12-byte header and the 8-byte chunk
  // header, is returned whole and left to the JSON parser. The size test also keeps the
  // subtraction below from wrapping around.
  if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0) return bytes;
  std::uint32_t length = 0, type = 0;
  std::memcpy(&length, bytes.data() + 12, 4);
  std::memcpy(&type, bytes.data() + 16, 4);
  if (type != 0x4E4F534Au || length > bytes.size() - 20) return {};
  return bytes.substr(20, length);
}

// A URI that names a file below the model's folder, as a "/" path.
std::optional<std::string> beside(const std::string& uri) {
  if (uri.empty() || gltf::is_data_uri(uri)) return std::nullopt;
  // Decoding comes before the checks, so an escaped "%2e%2e" or "%3a" is judged by the character
  // it stands for.
  std::string path = gltf::percent_decode(uri);
  std::replace(path.begin(), path.end(), '\\', '/');
  // The colon test turns away URIs with a scheme as well as drive-relative paths such as "C:x",
  // which is_absolute_path lets through.
  if (is_absolute_path(path) || path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
    return std::nullopt;
  std::string out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Empty and "." parts are dropped, so "./tex//a.png" becomes "tex/a.png" and different
    // spellings of one file compare equal in the caller's duplicate check.
    const std::string_view part = std::string_view(path).substr(start, slash - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = slash + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::vector<std::string> gltf_external_files(const fs::path& model) {
  // With exceptions turned off, malformed or empty text gives a discarded value, which the
  // is_object test below turns into an empty list.
  const nlohmann::json doc = nlohmann::json::parse(gltf_json(model), nullptr, false);
  std::vector<std::string> out;
  if (!doc.is_object()) return out;
  for (const char* key : {"buffers", "images"}) {
    auto list = doc.find(key);
    if (list == doc.end() || !list->is_array()) continue;
    for (const nlohmann::json& e : *list) {
      if (!e.is_object()) continue;
      auto uri = e.find("uri");
      if (uri == e.end() || !uri->is_string()) continue;
      auto path = beside(uri->get<std::string>());
      if (path && std::find(out.begin(), out.end(), *path) == out.end()) out.push_back(std::move(*path));
    }
  }
  return out;
}

}  // namespace model
