// The galaxy material's block and its fixed second-galaxy placement.
#include "procedural/galaxy_mat.h"

#include <cmath>
#include <cstring>

#include "gfx/render/mesh.h"

namespace procedural {

namespace {

// Copies raw bytes, since the vector holds no float objects; the caller must keep offset + 4n
// within the buffer.
void put(std::vector<std::uint8_t>& out, std::size_t offset, const float* v, std::size_t n) {
  std::memcpy(out.data() + offset, v, n * sizeof(float));
}
void put(std::vector<std::uint8_t>& out, std::size_t offset, const glm::vec4& v) { put(out, offset, &v.x, 4); }

glm::vec4 take(const std::vector<std::uint8_t>& in, std::size_t offset) {
  glm::vec4 v;
  std::memcpy(&v.x, in.data() + offset, sizeof v);
  return v;
}

}  // namespace

std::vector<std::uint8_t> galaxy_uniform_buffer(const GalaxyMat& m) {
  std::vector<std::uint8_t> out(GalaxyMat::kUniformBytes, 0);
  put(out, GalaxyMat::kMotion, m.motion);
  put(out, GalaxyMat::kShape, m.shape);
  put(out, GalaxyMat::kOptions, m.options);
  put(out, GalaxyMat::kCamRight, m.cam_right);
  put(out, GalaxyMat::kCamUp, m.cam_up);
  put(out, GalaxyMat::kColourA, m.colour_a);
  put(out, GalaxyMat::kColourB, m.colour_b);
  // Columns go in order from byte 112, the move last at 160, and end at 176 where the spectrum
  // starts.
  for (int c = 0; c < 4; ++c) put(out, GalaxyMat::kCompanion + 16 * c, m.companion[c]);
  // Band 5 sits in spectrum[1].y and lands at byte 176 + 16 + 4 = 196; band 63 ends at 432.
  for (std::size_t i = 0; i < m.spectrum.size(); ++i) put(out, GalaxyMat::kSpectrum + 16 * i, m.spectrum[i]);
  return out;
}

std::optional<GalaxyMat> GalaxyMat::read(const gfx::CustomMaterial& mat) {
  const std::vector<std::uint8_t>& in = mat.uniforms;
  // This exact size check is what keeps every take below inside the buffer.
  if (in.size() != kUniformBytes) return std::nullopt;
  GalaxyMat m;
  m.motion = take(in, kMotion);
  m.shape = take(in, kShape);
  m.options = take(in, kOptions);
  m.cam_right = take(in, kCamRight);
  m.cam_up = take(in, kCamUp);
  m.colour_a = take(in, kColourA);
  m.colour_b = take(in, kColourB);
  for (int c = 0; c < 4; ++c) m.companion[c] = take(in, kCompanion + 16 * c);
  for (std::size_t i = 0; i < m.spectrum.size(); ++i) m.spectrum[i] = take(in, kSpectrum + 16 * i);
  // Blending comes from the material, not from the flag in options.z, and a mode other than
  // Additive reads as Blend.
  m.alpha_mode = mat.alpha_mode == gfx::AlphaMode::Additive ? gfx::AlphaMode::Additive : gfx::AlphaMode::Blend;
  return m;
}

std::vector<gfx::VertexInput> galaxy_vertex_layout() {
  return {{std::string(gfx::attr::kPosition), 0}, {std::string(gfx::attr::kUv0), 1}, {std::string(gfx::attr::kUv1), 2}};
}

gfx::CustomMaterial GalaxyMat::material() const {
  gfx::CustomMaterial m;
  m.vertex_shader = "galaxie.glsl";
  m.fragment_shader = "galaxie.glsl";
  // The block is a snapshot: later changes to the fields need a new buffer put in uniforms, as
  // animate_galaxy does.
  m.uniforms = galaxy_uniform_buffer(*this);
  m.alpha_mode = alpha_mode;
  // Stars are flat quads turned to the camera: both faces are drawn.
  m.cull = gfx::CullMode::None;
  m.layout = galaxy_vertex_layout();
  return m;
}

glm::mat4 companion_matrix() {
  // Rotation as the quaternion (about X) x (about Z), turned into axes and
  // scaled; written out so that the single-precision result is the same on
  // every build.
  const float hx = 0.9f * 0.5f;
  const float hz = 0.4f * 0.5f;
  const float ax = std::sin(hx), aw = std::cos(hx);
  const float cz = std::sin(hz), cw = std::cos(hz);
  // Hamilton product of (ax, 0, 0, aw) and (0, 0, cz, cw).
  const float x = aw * 0.0f + ax * cw + 0.0f * cz - 0.0f * 0.0f;
  // With the zero terms gone the product is (ax cw, -ax cz, aw cz, aw cw), of unit length because
  // both factors are; the matrix formula below relies on that.
  const float y = aw * 0.0f - ax * cz + 0.0f * cw + 0.0f * 0.0f;
  const float z = aw * cz + ax * 0.0f - 0.0f * 0.0f + 0.0f * cw;
  const float w = aw * cw - ax * 0.0f - 0.0f * 0.0f - 0.0f * cz;
  const float x2 = x + x, y2 = y + y, z2 = z + z;
  const float xx = x * x2, xy = x * y2, xz = x * z2;
  const float yy = y * y2, yz = y * z2, zz = z * z2;
  const float wx = w * x2, wy = w * y2, wz = w * z2;
  const float s = 0.55f;
  glm::mat4 m(1.0f);
  // Each of the first three columns is the image of one axis, shrunk to 0.55. The move in the last
  // column is not scaled, so the second galaxy's centre lands at (4.5, 0.8, -2.5).
  m[0] = glm::vec4((1.0f - (yy + zz)) * s, (xy + wz) * s, (xz - wy) * s, 0.0f);
  m[1] = glm::vec4((xy - wz) * s, (1.0f - (xx + zz)) * s, (yz + wx) * s, 0.0f);
  m[2] = glm::vec4((xz + wy) * s, (yz - wx) * s, (1.0f - (xx + yy)) * s, 0.0f);
  m[3] = glm::vec4(4.5f, 0.8f, -2.5f, 1.0f);
  return m;
}

gfx::AlphaMode galaxy_alpha_mode(const glm::vec4& c) {
  const float mean = (c.r + c.g + c.b) / 3.0f;
  // A colour of (0.3, 0.1, 0.1) has a mean of about 0.17 and adds light; (0.6, 0.3, 0) has 0.3 and
  // blends. Alpha plays no part.
  return mean > 0.2f ? gfx::AlphaMode::Blend : gfx::AlphaMode::Additive;
}

GalaxyMat new_galaxy_mat(const glm::vec4& first_colour) {
  GalaxyMat m;
  m.alpha_mode = galaxy_alpha_mode(first_colour);
  // The block does not hold alpha_mode, so this flag carries the choice to the shader and the two
  // must agree.
  m.options.z = m.alpha_mode == gfx::AlphaMode::Additive ? 1.0f : 0.0f;
  m.companion = glm::mat4(1.0f);
  return m;
}

}  // namespace procedural
