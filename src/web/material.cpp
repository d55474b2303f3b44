// The library material's block, its gpu copy and its creation from a spec.
#include "web/material.h"

#include <cmath>
#include <cstring>

#include "gfx/render/mesh.h"
#include "web/scene.h"

namespace web {

namespace {

// Turns a material into the fixed byte block its shader reads, and creates new materials from a
// spec. Each float goes through one filter that replaces NaN and infinity with zero, so bad sound
// or time values do not reach the block. add_material fills the WebMat first, then packs it into a
// gpu material, and finally stores it with the handle of that copy.
float safe(float v) { return std::isfinite(v) ? v : 0.0f; }

// The bytes are copied with memcpy because the buffer is plain bytes and a float pointer into it
// would break the aliasing rules.
void put(std::uint8_t* out, std::size_t offset, float v) {
  const float s = safe(v);
  std::memcpy(out + offset, &s, sizeof s);
}
void put(std::uint8_t* out, std::size_t offset, const glm::vec4& v) {
  for (int i = 0; i < 4; ++i) put(out, offset + 4 * static_cast<std::size_t>(i), v[i]);
}
void put_u32(std::uint8_t* out, std::size_t offset, std::uint32_t v) { std::memcpy(out + offset, &v, sizeof v); }

}  // namespace

void pack_into(const WebMat& m, std::vector<std::uint8_t>& bytes) {
  // Clearing first leaves zeros in any gap between fields. A vector passed in again keeps its
  // storage, so repacking need not allocate.
  bytes.assign(kWebMatBytes, 0);
  std::uint8_t* out = bytes.data();
  put(out, WebMat::kFrame, m.frame);
  put(out, WebMat::kBeat, m.beat);
  put_u32(out, WebMat::kExtra, m.mode);
  put_u32(out, WebMat::kExtra + 4, m.flags);
  put(out, WebMat::kExtra + 8, m.size);
  put(out, WebMat::kExtra + 12, m.opacity);
  // Vectors are 16 bytes apart, while the spectrum is packed as bare floats: its value 5 sits 20
  // bytes in.
  for (std::size_t i = 0; i < m.scene_values.size(); ++i) put(out, WebMat::kSceneValues + 16 * i, m.scene_values[i]);
  for (std::size_t i = 0; i < m.spectrum.size(); ++i) put(out, WebMat::kSpectrum + 4 * i, m.spectrum[i]);
  for (std::size_t i = 0; i < m.slots_a.size(); ++i) put(out, WebMat::kSlotsA + 16 * i, m.slots_a[i]);
  for (std::size_t i = 0; i < m.slots_b.size(); ++i) put(out, WebMat::kSlotsB + 16 * i, m.slots_b[i]);
  put(out, WebMat::kOutputA, m.output_a);
  put(out, WebMat::kOutputB, m.output_b);
}

std::vector<std::uint8_t> pack(const WebMat& m) {
  std::vector<std::uint8_t> out;
  pack_into(m, out);
  return out;
}

std::vector<gfx::VertexInput> web_vertex_layout() {
  return {{std::string(gfx::attr::kPosition), 0},
          {std::string(gfx::attr::kNormal), 1},
          {std::string(gfx::attr::kUv0), 2},
          {std::string(gfx::attr::kUv1), 3},
          {std::string(gfx::attr::kColour), 4}};
}

gfx::CustomMaterial gpu_material(const WebMat& m) {
  gfx::CustomMaterial c;
  c.vertex_shader = kWebShader;
  c.fragment_shader = kWebShader;
  c.uniforms = pack(m);
  c.alpha_mode = m.alpha_mode;
  // Both sides of every triangle are drawn.
  c.cull = gfx::CullMode::None;
  c.layout = web_vertex_layout();
  return c;
}

// The alpha mode and the shader flag are returned together so that they cannot disagree.
Blending blending(std::uint8_t blend, const glm::vec4& first_colour) {
  switch (blend) {
    case 1:
      return {gfx::AlphaMode::Blend, kFlagAlpha};
    case 2:
      return {gfx::AlphaMode::Additive, kFlagAdditive};
    case 3: {
      // A bright first colour gets alpha blending and a dark one additive: a mean of 0.5 blends,
      // 0.2 adds.
      const float mean = (first_colour.r + first_colour.g + first_colour.b) / 3.0f;
      if (mean > 0.45f) return {gfx::AlphaMode::Blend, kFlagAlpha};
      return {gfx::AlphaMode::Additive, kFlagAdditive};
    }
    default:
      return {gfx::AlphaMode::Opaque, 0};
  }
}

gfx::Handle<WebMat> add_material(BuildCtx& ctx, const MatSpec& spec) {
  const Blending b = blending(spec.blend, ctx.palette[0]);
  WebMat m;
  m.alpha_mode = b.mode;
  std::uint32_t flags = spec.flags | b.flag;
  float near = 0.0f, far = 0.0f;
  // The fog flag is set only along with real distances; otherwise near and far stay 0.
  if (ctx.fog && spec.fog) {
    near = ctx.fog->first;
    far = ctx.fog->second;
    flags |= kFlagFog;
  }
  m.beat = glm::vec4(0.0f, 1.0f, near, far);
  m.mode = spec.mode;
  m.flags = flags;
  m.size = spec.size;
  m.opacity = spec.opacity;
  // The palette order changes here: slots 0, 1 and 2 take colours 1, 2 and 0.
  m.scene_values[0] = glm::vec4(glm::vec3(ctx.palette[1]), 1.0f);
  m.scene_values[1] = glm::vec4(glm::vec3(ctx.palette[2]), 1.0f);
  m.scene_values[2] = glm::vec4(glm::vec3(ctx.palette[0]), 1.0f);
  m.scene_values[3] = glm::vec4(spec.colour, 1.0f);
  m.scene_values[4] = glm::vec4(spec.pair, 0.0f, 0.0f);
  m.scene_values[5] = spec.params;
  // The uniforms are packed at this point, so every field has to be set before it; the move comes
  // last because it empties m.
  m.gpu = ctx.gpu.add(gpu_material(m));
  gfx::Handle<WebMat> h = ctx.mats.add(std::move(m));
  ctx.materials.push_back(h);
  return h;
}

}  // namespace web
