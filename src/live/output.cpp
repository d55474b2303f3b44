/*
 * Makes the output window's material and quad, and keeps the cross-fade weight inside the
 * material's uniform bytes. output_mat and both setters write that block through put_mix, so
 * output_mix can read the weight back from the first float whichever of them wrote last.
 * output_side turns a wanted size into a usable image side.
 */
#include "live/output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace live {

namespace {

// Sets the block's size before copying, so the copy fits even on a material whose block was empty.
void put_mix(gfx::CustomMaterial& m, float mix) {
  const float v[4] = {mix, mix, mix, mix};
  m.uniforms.resize(sizeof v);
  std::memcpy(m.uniforms.data(), v, sizeof v);
}

}  // namespace

gfx::CustomMaterial output_mat(gfx::Handle<gfx::RenderImage> picture, gfx::Handle<gfx::RenderImage> overlay,
                               float mix) {
  gfx::CustomMaterial m;
  m.vertex_shader = "sortie.glsl";
  m.fragment_shader = "sortie.glsl";
  m.images = {std::move(picture), std::move(overlay)};
  m.alpha_mode = gfx::AlphaMode::Opaque;
  m.cull = gfx::CullMode::None;
  m.layout = {{std::string(gfx::attr::kPosition), 0}, {std::string(gfx::attr::kUv0), 1}};
  put_mix(m, mix);
  return m;
}

void set_output_mix(gfx::CustomMaterial& m, gfx::Handle<gfx::RenderImage> overlay, float mix) {
  // Slot 1 has to exist before it is assigned; slot 0, the picture, keeps its handle.
  if (m.images.size() < 2) m.images.resize(2);
  m.images[1] = std::move(overlay);
  put_mix(m, mix);
}

void set_output_mix(gfx::CustomMaterial& m, float mix) { put_mix(m, mix); }

float output_mix(const gfx::CustomMaterial& m) {
  float v = 0.0f;
  if (m.uniforms.size() >= sizeof v) std::memcpy(&v, m.uniforms.data(), sizeof v);
  return v;
}

gfx::Mesh output_quad() {
  gfx::Mesh mesh;
  mesh.topology = gfx::Topology::Triangles;
  mesh.set(gfx::attr::kPosition,
           std::vector<glm::vec3>{{1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}});
  mesh.set(gfx::attr::kUv0, std::vector<glm::vec2>{{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}});
  mesh.set(gfx::attr::kNormal, std::vector<glm::vec3>(4, glm::vec3(0.0f, 0.0f, 1.0f)));
  mesh.indices = std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3};
  return mesh;
}

std::uint32_t output_side(double v) {
  const double r = std::round(v);
  // Written as a negation so that NaN also gives 16. The cap at 16384 keeps the cast in range:
  // 20000.4 gives 16384.
  if (!(r > 16.0)) return 16;
  return static_cast<std::uint32_t>(std::min(r, 16384.0));
}

}  // namespace live
