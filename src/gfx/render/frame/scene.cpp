#include "gfx/render/frame/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "core/num.h"
#include "ecs/time.h"
#include "ecs/world.h"
#include "gfx/render/frame/gather.h"
#include "gfx/render/frame/uploads.h"
#include "gfx/render/pick.h"
#include "gfx/render/tonemap.h"

namespace gfx::stage {

namespace {

bool transparent_std(const GpuStd& g) { return g.alpha == AlphaMode::Blend || g.alpha == AlphaMode::Additive; }

void set_blend(AlphaMode mode) {
  switch (mode) {
    case AlphaMode::Blend:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case AlphaMode::Additive:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
    default:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
  }
}

void set_cull(bool cull) {
  if (cull) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

enum class Drawn : std::uint8_t { Yes, OtherPass, No };

// Draws one item of this pass.
Drawn draw_item(FrameCtx& f, const DrawItem& it, bool transparent_pass) {
  Renderer::State& s = f.s;
  if (!f.meshes) return Drawn::No;
  GpuMesh* g = mesh_for(s, *f.meshes, it.mesh);
  if (!g) return Drawn::No;
  GLuint program = 0;
  GLuint vao = 0;
  AlphaMode mode = AlphaMode::Opaque;
  bool cull = true;
  if (it.custom) {
    GpuCustom* c = custom_for(f.r, s, f.custom_store, it.material);
    if (!c) return Drawn::No;
    const CustomMaterial* m = f.custom_store->get(it.material);
    mode = m->alpha_mode == AlphaMode::Mask ? AlphaMode::Opaque : m->alpha_mode;
    const bool transparent = mode == AlphaMode::Blend || mode == AlphaMode::Additive;
    if (transparent != transparent_pass) return Drawn::OtherPass;
    for (const VertexInput& in : m->layout)
      if (!g->attr(in.attribute) || in.location >= 16) {
        // Said once per mesh, material and attribute; the key is a hash so
        // that a frame that skips the mesh again builds no text.
        std::uint64_t key = std::hash<std::string_view>{}(in.attribute);
        for (std::uint64_t v : {std::uint64_t{it.mesh.index}, std::uint64_t{it.mesh.generation},
                                std::uint64_t{it.material.index}, std::uint64_t{it.material.generation}})
          key = (key ^ v) * 1099511628211ull;
        if (s.logged_keys.insert(key).second)
          s.log_once("attr/" + std::to_string(key),
                   "rendu : maillage sans l'attribut " + in.attribute + " (ou trop court) demandé par le matériau (" +
                       m->vertex_shader + "), non dessiné");
        return Drawn::No;
      }
    program = c->program;
    vao = vao_for(*g, c->layout_key, &m->layout);
    cull = m->cull == CullMode::Back;
    if (c->ubo_size > 0)
      glBindBufferRange(GL_UNIFORM_BUFFER, kMaterialBinding, c->ubo.id(), 0, static_cast<GLsizeiptr>(c->ubo_size));
    std::size_t unit = 0;
    for (std::size_t i = 0; i < m->textures.size() && unit < kMorphTextureUnit; ++i, ++unit)
      glBindTextureUnit(static_cast<GLuint>(unit), texture_for(s, f.textures, m->textures[i]));
    for (std::size_t i = 0; i < m->images.size() && unit < kMorphTextureUnit; ++i, ++unit) {
      GpuImage* gi = image_for(s, f.images, m->images[i].id());
      glBindTextureUnit(static_cast<GLuint>(unit), gi ? gi->tex.id() : s.white.id());
    }
  } else {
    GpuStd* m = std_for(s, f.std_store, it.material);
    if (!m) return Drawn::No;
    if (transparent_std(*m) != transparent_pass) return Drawn::OtherPass;
    const StandardMaterial* sm = f.std_store ? f.std_store->get(it.material) : nullptr;
    static const StandardMaterial kDefault{};
    if (!sm) sm = &kDefault;
    program = s.pbr;
    vao = vao_for(*g, 0, nullptr);
    mode = m->alpha;
    cull = !m->double_sided;
    glBindBufferBase(GL_UNIFORM_BUFFER, kMaterialBinding, m->ubo.id());
    glBindTextureUnit(0, texture_for(s, f.textures, sm->base_colour_texture.texture));
    glBindTextureUnit(1, texture_for(s, f.textures, sm->metallic_roughness_texture.texture));
    glBindTextureUnit(2, texture_for(s, f.textures, sm->normal_texture.texture));
    glBindTextureUnit(3, texture_for(s, f.textures, sm->occlusion_texture.texture));
    glBindTextureUnit(4, texture_for(s, f.textures, sm->emissive_texture.texture));
    // Inputs the mesh lacks read these values.
    glVertexAttrib3f(kStdLocNormal, 0.0f, 0.0f, 1.0f);
    glVertexAttrib2f(kStdLocUv0, 0.0f, 0.0f);
    glVertexAttrib2f(kStdLocUv1, 0.0f, 0.0f);
    glVertexAttrib4f(kStdLocTangent, 1.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(kStdLocColour, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttribI4ui(kStdLocJoints, 0, 0, 0, 0);
    glVertexAttrib4f(kStdLocWeights, 1.0f, 0.0f, 0.0f, 0.0f);
  }
  if (!program) return Drawn::No;

  const bool skinned = it.skinned;
  const std::uint32_t morphs = it.morph_count;
  glBindBufferRange(GL_UNIFORM_BUFFER, kDrawBinding, s.draw_ubo.id(), it.draw_offset, sizeof(DrawUniforms));
  if (skinned && it.joints_offset >= 0)
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kJointsBinding, s.joints_ssbo.id(), it.joints_offset, it.joints_bytes);
  if (morphs > 0 && it.morph_offset >= 0) {
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kMorphWeightsBinding, s.morph_ssbo.id(), it.morph_offset, it.morph_bytes);
    glBindTextureUnit(kMorphTextureUnit, g->morph_tex.id());
  } else {
    glBindTextureUnit(kMorphTextureUnit, s.empty_tbo.id());
  }

  glUseProgram(program);
  glBindVertexArray(vao);
  set_blend(mode);
  set_cull(cull);
  if (g->index_count > 0)
    glDrawElements(g->mode, static_cast<GLsizei>(g->index_count), g->index_type, nullptr);
  else
    glDrawArrays(g->mode, 0, static_cast<GLsizei>(g->vertex_count));
  ++s.stats.draws;
  return Drawn::Yes;
}


}  // namespace

void draw_scene(FrameCtx& f, const CamItem& ci, ViewTargets& t) {
  Renderer::State& s = f.s;
  const Camera& cam = ci.camera;
  const Size size = t.size;
  const GLsizei w = static_cast<GLsizei>(size.width), h = static_cast<GLsizei>(size.height);

  // View block.
  ViewUniforms v;
  v.projection = projection_matrix(cam, size);
  const auto [near, far] = depth_range(cam);
  v.inverse_view = ci.world;
  v.view = glm::inverse(ci.world);
  v.view_projection = v.projection * v.view;
  v.camera_position = glm::vec4(glm::vec3(ci.world[3]), 1.0f);
  v.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
  v.exposure = glm::vec4(exposure_scale(cam.exposure_ev100), cam.exposure_ev100, near, far);
  if (const ecs::Time* time = f.world.res<ecs::Time>())
    v.time = glm::vec4(time->elapsed(), time->delta(), static_cast<float>(time->frame()), 0.0f);
  v.ambient = glm::vec4(f.ambient, 0.0f);
  // Each camera is lit only by the lights of its render layers: a scene on
  // another layer (the outgoing one of a cross-fade) keeps its lights to itself.
  std::uint32_t local_lights = 0, dir_lights = 0;
  bind_lights_for(f, ci.layers, local_lights, dir_lights);
  v.counts = glm::uvec4(local_lights, dir_lights, ci.layers, 0u);
  glNamedBufferSubData(s.view_ubo.id(), 0, sizeof v, &v);
  glBindBufferBase(GL_UNIFORM_BUFFER, kViewBinding, s.view_ubo.id());

  // Scene.
  const GLuint scene_fbo = t.samples > 1 ? t.msaa_fbo.id() : t.hdr_fbo.id();
  glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
  glViewport(0, 0, w, h);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const glm::vec4 clear = cam.clear_colour.value_or(glm::vec4(0.0f));
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);

  // Frustum planes (Gribb-Hartmann), normals pointing inwards: the ones a
  // system set on the camera, else its own view's.
  const std::array<glm::vec4, 6> planes = ci.cull ? *ci.cull : frustum_planes(v.view_projection);
  auto outside = [&](const DrawItem& it) {
    if (it.radius < 0.0f) return false;
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), it.centre) + p.w < -it.radius) return true;
    return false;
  };

  s.timers.begin(&s.n_opaque);
  s.sorted.clear();
  for (std::uint32_t i = 0; i < s.items.size(); ++i) {
    const DrawItem& it = s.items[i];
    if ((it.layers & ci.layers) == 0) continue;
    if (outside(it)) {
      ++s.stats.culled;
      continue;
    }
    const Drawn d = draw_item(f, it, false);
    if (d == Drawn::No) ++s.stats.skipped;
    if (d != Drawn::OtherPass) continue;
    const glm::vec4 pv = v.view * glm::vec4(it.position, 1.0f);
    s.sorted.emplace_back(pv.z, i);
  }
  s.timers.end();
  // Back to front: the most negative view depth is the farthest.
  std::sort(s.sorted.begin(), s.sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
  s.timers.begin(&s.n_transparent);
  for (const auto& [z, i] : s.sorted)
    if (draw_item(f, s.items[i], true) == Drawn::No) ++s.stats.skipped;
  s.timers.end();
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);

  if (t.samples > 1)
    glBlitNamedFramebuffer(t.msaa_fbo.id(), t.hdr_fbo.id(), 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);

  if (t.inject) {
    FloatImage& img = *t.inject;
    if (img.width == size.width && img.height == size.height && img.valid()) {
      const std::size_t row = std::size_t{img.width} * 4;
      s.scratch_floats.resize(img.rgba.size());
      for (std::uint32_t y = 0; y < img.height; ++y)
        std::memcpy(s.scratch_floats.data() + (img.height - 1 - y) * row, img.rgba.data() + y * row, row * sizeof(float));
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTextureSubImage2D(t.hdr_tex.id(), 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, s.scratch_floats.data());
    }
    t.inject.reset();
  }

}

}  // namespace gfx::stage
