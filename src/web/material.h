#pragma once
// The one material of every library mesh (both sets of kinds): web::WebMat,
// its 1568-byte uniform block drawn by assets/shaders/web.glsl, and the
// spec a builder asks for.
//
//   gfx::Handle<web::WebMat> m = web::add_material(ctx, {.mode = 1, .flags = 2, .fog = true});
//   if (web::WebMat* w = world.mats.get_mut(m)) w->scene_values[4].z = 0.5f;  // marks it modified
//
// A WebMat keeps named fields; the renderer draws its gpu material
// (gfx::CustomMaterial), into whose block the fields are packed once a frame
// when the WebMat was modified (web::pack_materials). Packing writes 0 in
// place of any value that is not finite, so nothing non-finite reaches the
// GPU.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/assets/assets.h"
#include "gfx/render/material.h"

namespace web {

struct BuildCtx;

// Flag bits of WebMat::flags. Builders choose kFlagSoft, kFlagGlow and
// kFlagSoftParticle for the shader (see web.glsl); add_material adds the
// others.
inline constexpr std::uint32_t kFlagSoft = 1;           // round, soft-edged points
inline constexpr std::uint32_t kFlagGlow = 2;           // brightened by the bass and the beat
inline constexpr std::uint32_t kFlagFog = 4;            // faded out between beat.z and beat.w
inline constexpr std::uint32_t kFlagAdditive = 8;       // output added as light
inline constexpr std::uint32_t kFlagSoftParticle = 16;  // second set: gaussian particle
inline constexpr std::uint32_t kFlagAlpha = 32;         // output blended by alpha

inline constexpr std::size_t kWebMatBytes = 1568;
inline constexpr const char* kWebShader = "web.glsl";

struct WebMat {
  glm::vec4 frame{0.0f};  // scene clock, bass, mid, treble
  glm::vec4 beat{0.0f, 1.0f, 0.0f, 0.0f};  // beat x pulse, reactivity, fog near, fog far
  std::uint32_t mode = 0;   // shading mode of web.glsl
  std::uint32_t flags = 0;  // bits above
  float size = 1.0f;        // size factor of points and lines
  float opacity = 1.0f;
  std::array<glm::vec4, 13> scene_values{};
  std::array<float, 64> spectrum{};
  std::array<glm::vec4, 32> slots_a{};  // the kind's animator's own values
  std::array<glm::vec4, 32> slots_b{};
  glm::vec4 output_a{0.0f};  // framing of the stream output (x, y, w, h in 0..1)
  glm::vec4 output_b{0.0f};  // (view aspect of the stream output, 0, 0, 0)
  gfx::AlphaMode alpha_mode = gfx::AlphaMode::Opaque;  // Opaque, Blend or Additive
  gfx::Handle<gfx::CustomMaterial> gpu;                // what the renderer draws

  // Byte offsets of the block (shared with web.glsl).
  static constexpr std::size_t kFrame = 0, kBeat = 16, kExtra = 32, kSceneValues = 48, kSpectrum = 256,
                               kSlotsA = 512, kSlotsB = 1024, kOutputA = 1536, kOutputB = 1552;
};

// What a builder asks for. Unnamed fields: opacity and size 1, pair (1, 0),
// colour white, flags and params 0, opaque, no fog.
struct MatSpec {
  glm::vec4 params{0.0f};  // initial scene_values[5]
  std::uint32_t mode = 0;
  glm::vec3 colour{1.0f};  // initial scene_values[3]
  float opacity = 1.0f;
  glm::vec2 pair{1.0f, 0.0f};  // initial scene_values[4].xy
  std::uint32_t flags = 0;     // kFlagSoft, kFlagGlow, kFlagSoftParticle
  float size = 1.0f;
  std::uint8_t blend = 0;  // 0 opaque, 1 alpha, 2 additive, 3 by the first palette colour
  bool fog = false;        // use the build's fog range when it has one
};

// The 1568 bytes of the block, fields in order; non-finite values as 0.
std::vector<std::uint8_t> pack(const WebMat& m);
// The same into a buffer of kWebMatBytes (reused by the packing system).
void pack_into(const WebMat& m, std::vector<std::uint8_t>& out);

// The vertex layout of every library mesh: position 0, normal 1, uv 2,
// uv_1 3, colour 4.
std::vector<gfx::VertexInput> web_vertex_layout();

// The renderer's material for a WebMat: web.glsl for both stages, its block,
// its alpha mode, no face culling, the five attributes.
gfx::CustomMaterial gpu_material(const WebMat& m);

// Blending chosen by a spec: alpha mode and the flag it adds.
struct Blending {
  gfx::AlphaMode mode = gfx::AlphaMode::Opaque;
  std::uint32_t flag = 0;
};
Blending blending(std::uint8_t blend, const glm::vec4& first_colour);

// Adds a WebMat (and its gpu material) made from the spec, the build's
// palette and fog range, to the build's stores and to its material list.
gfx::Handle<WebMat> add_material(BuildCtx& ctx, const MatSpec& spec);

}  // namespace web
