#pragma once
// A mesh as the CPU holds it: named vertex attributes, optional indices,
// morph targets. The renderer uploads it and re-uploads it when its
// revision in Assets<Mesh> changes (get_mut marks it), so a scene may
// rewrite its vertices every frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

namespace gfx {

enum class Topology : std::uint8_t { Triangles, Lines };

// Standard attribute names (the names glTF uses); custom materials map any
// name to a location, so scenes may add their own.
namespace attr {
inline constexpr std::string_view kPosition = "POSITION";      // vec3
inline constexpr std::string_view kNormal = "NORMAL";          // vec3
inline constexpr std::string_view kTangent = "TANGENT";        // vec4 (w: handedness)
inline constexpr std::string_view kUv0 = "TEXCOORD_0";         // vec2
inline constexpr std::string_view kUv1 = "TEXCOORD_1";         // vec2
inline constexpr std::string_view kColour = "COLOR_0";         // vec4, linear
inline constexpr std::string_view kJoints = "JOINTS_0";        // u16vec4
inline constexpr std::string_view kWeights = "WEIGHTS_0";      // vec4
}  // namespace attr

using VertexValues = std::variant<std::vector<float>, std::vector<glm::vec2>, std::vector<glm::vec3>,
                                  std::vector<glm::vec4>, std::vector<glm::u16vec4>>;

struct VertexAttribute {
  std::string name;
  VertexValues values;
  std::size_t count() const {
    return std::visit([](const auto& v) { return v.size(); }, values);
  }
};

// Displacements of one morph target (empty: that attribute is not moved).
struct MorphTarget {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec3> tangents;
};

using Indices = std::variant<std::monostate, std::vector<std::uint16_t>, std::vector<std::uint32_t>>;

struct Mesh {
  Topology topology = Topology::Triangles;
  std::vector<VertexAttribute> attributes;
  Indices indices;  // monostate: draw the vertices in order
  std::vector<MorphTarget> morph_targets;
  std::vector<std::string> target_names;  // one per morph target when known

  // The attribute of that name, or null.
  const VertexAttribute* attribute(std::string_view name) const {
    for (const VertexAttribute& a : attributes)
      if (a.name == name) return &a;
    return nullptr;
  }
  // Typed access: null when absent or of another element type.
  template <typename V>
  const std::vector<V>* values(std::string_view name) const {
    const VertexAttribute* a = attribute(name);
    return a ? std::get_if<std::vector<V>>(&a->values) : nullptr;
  }
  template <typename V>
  std::vector<V>* values_mut(std::string_view name) {
    return const_cast<std::vector<V>*>(static_cast<const Mesh*>(this)->values<V>(name));
  }
  // Adds or replaces an attribute.
  template <typename V>
  void set(std::string_view name, std::vector<V> v) {
    for (VertexAttribute& a : attributes)
      if (a.name == name) {
        a.values = std::move(v);
        return;
      }
    attributes.push_back(VertexAttribute{std::string(name), std::move(v)});
  }
  std::size_t vertex_count() const {
    const VertexAttribute* p = attribute(attr::kPosition);
    return p ? p->count() : 0;
  }
  std::size_t index_count() const {
    return std::visit(
        [](const auto& v) -> std::size_t {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
            return 0;
          else
            return v.size();
        },
        indices);
  }
};

}  // namespace gfx
