/*
 * Builds label strings from zero-based or other plain indices, and looks up a node's name.
 */
#include "gfx/gltf/gltf.h"

namespace gltf {

std::string scene_label(std::size_t index) { return "Scene" + std::to_string(index); }
std::string mesh_label(std::size_t mesh, std::size_t primitive) {
  return "Mesh" + std::to_string(mesh) + "/Primitive" + std::to_string(primitive);
}
std::string material_label(std::size_t index) { return "Material" + std::to_string(index); }
// One texture can be used both ways, so the suffix keeps the labels distinct: index 3 gives
// "Texture3/srgb" or "Texture3".
std::string texture_label(std::size_t index, bool srgb) {
  return "Texture" + std::to_string(index) + (srgb ? "/srgb" : "");
}
std::string animation_label(std::size_t index) { return "Animation" + std::to_string(index); }

// An out-of-range index and an empty name both give nullopt.
std::optional<std::string> node_entity_name(const Document& doc, std::size_t node) {
  if (node < doc.nodes.size() && !doc.nodes[node].name.empty()) return doc.nodes[node].name;
  return std::nullopt;
}

}  // namespace gltf
