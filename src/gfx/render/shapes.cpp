/*
 * Builds sphere, quad and cube meshes as parallel vertex arrays plus a triangle list. One index
 * picks an entry from each array, so all four must keep the same length and order. Places that
 * need differing attributes, such as the sphere's seam and the cube's edges, repeat their
 * vertices.
 */
#include "gfx/render/shapes.h"

#include <algorithm>
#include <cmath>

namespace gfx::shapes {

Mesh sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
  sectors = std::max<std::uint32_t>(sectors, 3);
  stacks = std::max<std::uint32_t>(stacks, 2);
  constexpr float kPi = 3.14159265358979f;
  std::vector<glm::vec3> pos, nor;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> tan;
  for (std::uint32_t i = 0; i <= stacks; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(stacks);
    const float phi = v * kPi;
    // Runs up to j == sectors, so the seam column exists twice, with u = 0 and u = 1; sharing it
    // would run the texture backwards across the last sector.
    for (std::uint32_t j = 0; j <= sectors; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(sectors);
      const float theta = u * 2.0f * kPi;
      const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
      pos.push_back(n * radius);
      nor.push_back(n);
      uv.emplace_back(u, v);
      // The derivative of the position by theta without its sin(phi) factor, so it has unit length
      // even at the poles.
      tan.emplace_back(-std::sin(theta), 0.0f, -std::cos(theta), 1.0f);
    }
  }
  std::vector<std::uint32_t> idx;
  const std::uint32_t row = sectors + 1;
  for (std::uint32_t i = 0; i < stacks; ++i)
    for (std::uint32_t j = 0; j < sectors; ++j) {
      const std::uint32_t a = i * row + j, b = a + row;
      // The top ring lies wholly on the pole, where this triangle would have no area; the other
      // one collapses likewise at the bottom. 3 sectors and 2 stacks leave 6 triangles.
      if (i != 0) idx.insert(idx.end(), {a, b, a + 1});
      if (i + 1 != stacks) idx.insert(idx.end(), {a + 1, b, b + 1});
    }
  Mesh m;
  m.set(attr::kPosition, std::move(pos));
  m.set(attr::kNormal, std::move(nor));
  m.set(attr::kUv0, std::move(uv));
  m.set(attr::kTangent, std::move(tan));
  // The highest index is the vertex count minus one: 32 by 16 gives 33 * 17 = 561 vertices, so
  // 560.
  if (row * (stacks + 1) <= 65535) {
    m.indices = std::vector<std::uint16_t>(idx.begin(), idx.end());
  } else {
    m.indices = std::move(idx);
  }
  return m;
}

Mesh quad(float width, float height) {
  const float x = width * 0.5f, y = height * 0.5f;
  Mesh m;
  m.set(attr::kPosition, std::vector<glm::vec3>{{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}});
  m.set(attr::kNormal, std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)));
  m.set(attr::kUv0, std::vector<glm::vec2>{{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  m.set(attr::kTangent, std::vector<glm::vec4>(4, glm::vec4(1, 0, 0, 1)));
  m.indices = std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3};
  return m;
}

Mesh cube(float size) {
  const float h = size * 0.5f;
  std::vector<glm::vec3> pos, nor;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> tan;
  std::vector<std::uint16_t> idx;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // On the top and bottom faces +Y is parallel to n and the cross product would be zero. right x
    // up equals n, which keeps the corners counter-clockwise from outside.
    const glm::vec3 up = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, -n.y) : glm::vec3(0, 1, 0);
    const glm::vec3 right = glm::cross(up, n);
    const auto base = static_cast<std::uint16_t>(pos.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const glm::vec2& c : corners) {
      pos.push_back((n + right * c.x + up * c.y) * h);
      nor.push_back(n);
      uv.emplace_back((c.x + 1) * 0.5f, 1 - (c.y + 1) * 0.5f);
      tan.emplace_back(right, 1.0f);
    }
    idx.insert(idx.end(), {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), base,
                           static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
  }
  Mesh m;
  m.set(attr::kPosition, std::move(pos));
  m.set(attr::kNormal, std::move(nor));
  m.set(attr::kUv0, std::move(uv));
  m.set(attr::kTangent, std::move(tan));
  m.indices = std::move(idx);
  return m;
}

}  // namespace gfx::shapes
