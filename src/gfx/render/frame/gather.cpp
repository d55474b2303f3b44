#include "gfx/render/frame/gather.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/num.h"
#include "ecs/transform.h"
#include "ecs/world.h"
#include "gfx/render/components.h"
#include "gfx/render/frame/setup.h"
#include "gfx/render/frame/uploads.h"

namespace gfx::stage {

namespace {

void collect_items(Renderer::State& s, ecs::World& world, const Assets<Mesh>* meshes) {
  s.items.clear();
  s.joint_mats.clear();
  s.morph_weights.clear();
  s.draw_bytes.clear();
  const std::size_t stride = gl::align_up(sizeof(DrawUniforms), static_cast<std::size_t>(s.ubo_align));
  const std::size_t joint_align = std::max<std::size_t>(1, static_cast<std::size_t>(s.ssbo_align) / sizeof(glm::mat4));
  const std::size_t morph_align = std::max<std::size_t>(1, static_cast<std::size_t>(s.ssbo_align) / sizeof(float));
  world
      .query<ecs::Entity, const Mesh3d, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<StandardMaterial3d>,
             ecs::Opt<CustomMaterial3d>, ecs::Opt<RenderLayers>, ecs::Opt<ecs::InheritedVisible>, ecs::Opt<SkinnedMesh>,
             ecs::Opt<MorphWeights>, ecs::Opt<NoFrustumCulling>>()
      .each([&](ecs::Entity e, const Mesh3d& mesh, const ecs::GlobalTransform* gt, const StandardMaterial3d* sm,
                const CustomMaterial3d* cm, const RenderLayers* layers, const ecs::InheritedVisible* vis,
                const SkinnedMesh* skin, const MorphWeights* morph, const NoFrustumCulling* no_cull) {
        if (vis && !vis->visible) return;
        if (mesh.mesh.is_placeholder() || !meshes) return;
        const GpuMesh* g = mesh_for(s, *meshes, mesh.mesh.id());
        if (!g) {
          const Mesh* cpu = meshes->get(mesh.mesh.id());
          if (cpu && cpu->vertex_count() > 0) ++s.stats.skipped;  // there, but refused
          return;
        }
        DrawItem it;
        it.entity = e;
        it.mesh = mesh.mesh.id();
        it.custom = cm != nullptr && sm == nullptr;
        it.material = it.custom ? cm->material.id() : (sm ? sm->material.id() : AssetId{});
        it.layers = layers ? layers->mask : 1u;
        const glm::mat4 model = gt ? gt->matrix : glm::mat4(1.0f);
        it.position = glm::vec3(model[3]);
        DrawUniforms du;
        du.model = model;
        const glm::mat3 m3(model);
        const float det = glm::determinant(m3);
        // A flattened or broken transform keeps its own axes as normals
        // rather than infinities.
        du.normal_matrix = std::isfinite(det) && std::fabs(det) > 1e-12f ? glm::mat4(glm::transpose(glm::inverse(m3)))
                                                                        : glm::mat4(m3);
        if (skin && !skin->joints.empty() && !it.custom && g->has_joints && g->has_weights) {
          const std::size_t start = gl::align_up(s.joint_mats.size(), joint_align);
          s.joint_mats.resize(start, glm::mat4(1.0f));
          for (std::size_t j = 0; j < skin->joints.size(); ++j) {
            const ecs::GlobalTransform* jt = world.get<ecs::GlobalTransform>(skin->joints[j]);
            const glm::mat4 jm = jt ? jt->matrix : glm::mat4(1.0f);
            const glm::mat4 ib = j < skin->inverse_bind.size() ? skin->inverse_bind[j] : glm::mat4(1.0f);
            s.joint_mats.push_back(jm * ib);
          }
          it.skinned = true;
          it.joints_offset = static_cast<std::int64_t>(start * sizeof(glm::mat4));
          it.joints_bytes = static_cast<std::uint32_t>(skin->joints.size() * sizeof(glm::mat4));
          du.model = glm::mat4(1.0f);
        }
        if (morph && !morph->weights.empty() && g->morph_targets > 0) {
          const std::size_t start = gl::align_up(s.morph_weights.size(), morph_align);
          s.morph_weights.resize(start, 0.0f);
          for (float w : morph->weights) s.morph_weights.push_back(core::finite_or(w, 0.0f));
          it.morph_offset = static_cast<std::int64_t>(start * sizeof(float));
          it.morph_bytes = static_cast<std::uint32_t>(morph->weights.size() * sizeof(float));
          it.morph_count = static_cast<std::uint32_t>(std::min<std::size_t>(morph->weights.size(), g->morph_targets));
        }
        if (!it.custom && !it.skinned && it.morph_count == 0 && !no_cull) {
          const glm::vec3 c = 0.5f * (g->bounds_min + g->bounds_max);
          const float r = 0.5f * glm::length(g->bounds_max - g->bounds_min);
          const float scale = std::fmax(std::fmax(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1]))),
                                        glm::length(glm::vec3(model[2])));
          it.centre = glm::vec3(model * glm::vec4(c, 1.0f));
          it.radius = r * scale;
          if (!std::isfinite(it.radius) || !std::isfinite(it.centre.x + it.centre.y + it.centre.z)) it.radius = -1.0f;
        }
        du.flags = glm::uvec4((it.skinned ? 1u : 0u) | (g->has_tangent ? 2u : 0u) | (g->has_normal ? 4u : 0u),
                              it.morph_count, g->vertex_count, e.index);
        it.draw_offset = static_cast<std::uint32_t>(s.draw_bytes.size());
        s.draw_bytes.resize(s.draw_bytes.size() + stride);
        std::memcpy(s.draw_bytes.data() + it.draw_offset, &du, sizeof du);
        s.items.push_back(it);
      });
}

// A light with a non-finite value would turn every surface it reaches into
// NaN (black once tone-mapped): it is left out instead. An infinite range
// is fine (no limit).
bool finite_light(const GpuLight& g) {
  const glm::vec3 p(g.position_range);
  const glm::vec4 sum = glm::vec4(p, 0.0f) + g.colour_intensity + g.direction_kind + g.spot;
  return std::isfinite(sum.x) && std::isfinite(sum.y) && std::isfinite(sum.z) && std::isfinite(sum.w) &&
         !std::isnan(g.position_range.w);
}

void collect_lights(Renderer::State& s, ecs::World& world) {
  s.lights.clear();
  s.light_layers.clear();
  auto keep = [&](const GpuLight& g, const RenderLayers* layers) {
    if (!finite_light(g)) return;
    s.lights.push_back(g);
    s.light_layers.push_back(layers ? layers->mask : 1u);
  };
  constexpr float kFourPi = 12.566370614f;
  world.query<const PointLight, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<ecs::InheritedVisible>, ecs::Opt<RenderLayers>>()
      .each([&](const PointLight& l, const ecs::GlobalTransform* gt, const ecs::InheritedVisible* vis,
                const RenderLayers* layers) {
        if (vis && !vis->visible) return;
        GpuLight g;
        g.position_range = glm::vec4(gt ? gt->translation() : glm::vec3(0.0f), l.range);
        g.colour_intensity = glm::vec4(l.colour * (l.intensity / kFourPi), 0.0f);
        g.direction_kind = glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
        g.spot = glm::vec4(0.0f, 0.0f, l.radius, 0.0f);
        keep(g, layers);
      });
  world.query<const SpotLight, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<ecs::InheritedVisible>, ecs::Opt<RenderLayers>>()
      .each([&](const SpotLight& l, const ecs::GlobalTransform* gt, const ecs::InheritedVisible* vis,
                const RenderLayers* layers) {
        if (vis && !vis->visible) return;
        GpuLight g;
        const glm::mat4 m = gt ? gt->matrix : glm::mat4(1.0f);
        g.position_range = glm::vec4(glm::vec3(m[3]), l.range);
        g.colour_intensity = glm::vec4(l.colour * (l.intensity / kFourPi), 0.0f);
        glm::vec3 dir = -glm::vec3(m[2]);
        dir = glm::length(dir) > 0.0f ? glm::normalize(dir) : glm::vec3(0, 0, -1);
        g.direction_kind = glm::vec4(dir, 1.0f);
        const float co = std::cos(l.outer_angle);
        const float ci = std::cos(std::fmin(l.inner_angle, l.outer_angle));
        g.spot = glm::vec4(co, 1.0f / std::fmax(ci - co, 1e-4f), l.radius, 0.0f);
        keep(g, layers);
      });
  const std::size_t local = s.lights.size();
  world.query<const DirectionalLight, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<ecs::InheritedVisible>, ecs::Opt<RenderLayers>>()
      .each([&](const DirectionalLight& l, const ecs::GlobalTransform* gt, const ecs::InheritedVisible* vis,
                const RenderLayers* layers) {
        if (vis && !vis->visible) return;
        GpuLight g;
        const glm::mat4 m = gt ? gt->matrix : glm::mat4(1.0f);
        glm::vec3 dir = -glm::vec3(m[2]);
        dir = glm::length(dir) > 0.0f ? glm::normalize(dir) : glm::vec3(0, 0, -1);
        g.colour_intensity = glm::vec4(l.colour * l.illuminance, 0.0f);
        g.direction_kind = glm::vec4(dir, 2.0f);
        keep(g, layers);
      });
  // Local lights first, then directional ones (counts in the view block).
  (void)local;
}

}  // namespace

void collect_cameras(Renderer::State& s, ecs::World& world) {
  // Cameras, by order (equal orders in entity order). The sort runs on
  // light keys; the camera is copied once in place (a post pass may change
  // the world, and with it the component's storage, while it draws).
  s.cam_keys.clear();
  world.query<ecs::Entity, const Camera>().each([&](ecs::Entity e, const Camera& c) {
    if (c.active) s.cam_keys.push_back(CamKey{c.order, e});
  });
  std::sort(s.cam_keys.begin(), s.cam_keys.end(), [](const CamKey& a, const CamKey& b) {
    return a.order < b.order || (a.order == b.order && a.entity.index < b.entity.index);
  });
  s.cams.resize(s.cam_keys.size());
  for (std::size_t i = 0; i < s.cam_keys.size(); ++i) {
    const ecs::Entity e = s.cam_keys[i].entity;
    CamItem& ci = s.cams[i];
    ci.entity = e;
    ci.camera = *world.get<Camera>(e);
    const ecs::GlobalTransform* gt = world.get<ecs::GlobalTransform>(e);
    ci.world = gt ? gt->matrix : glm::mat4(1.0f);
    const RenderLayers* rl = world.get<RenderLayers>(e);
    ci.layers = rl ? rl->mask : 1u;
    const CullFrustum* cf = world.get<CullFrustum>(e);
    ci.cull = cf ? std::optional<std::array<glm::vec4, 6>>(cf->planes) : std::nullopt;
  }
}

void gather_frame(FrameCtx& f) {
  Renderer::State& s = f.s;
  collect_items(s, f.world, f.meshes);
  collect_lights(s, f.world);
  std::uint32_t dir = 0;
  for (const GpuLight& l : s.lights) dir += l.direction_kind.w > 1.5f ? 1u : 0u;
  f.dir_lights = dir;
  f.local_lights = static_cast<std::uint32_t>(s.lights.size()) - dir;
  if (const AmbientLight* a = f.world.res<AmbientLight>()) f.ambient = a->colour * a->brightness;
  else f.ambient = AmbientLight{}.colour * AmbientLight{}.brightness;

  // Frame buffers of the draw, light, joint and weight data.
  if (!s.draw_bytes.empty()) {
    ensure_capacity(s, s.draw_ubo, s.draw_capacity, s.draw_bytes.size());
    glInvalidateBufferData(s.draw_ubo.id());
    glNamedBufferSubData(s.draw_ubo.id(), 0, static_cast<GLsizeiptr>(s.draw_bytes.size()), s.draw_bytes.data());
  }
  const std::size_t light_bytes = std::max<std::size_t>(1, s.lights.size()) * sizeof(GpuLight);
  ensure_capacity(s, s.lights_ssbo, s.lights_capacity, light_bytes);
  if (!s.lights.empty())
    glNamedBufferSubData(s.lights_ssbo.id(), 0, static_cast<GLsizeiptr>(s.lights.size() * sizeof(GpuLight)),
                         s.lights.data());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kLightsBinding, s.lights_ssbo.id());
  s.lights_bound_for.reset();
  if (!s.joint_mats.empty()) {
    ensure_capacity(s, s.joints_ssbo, s.joints_capacity, s.joint_mats.size() * sizeof(glm::mat4));
    glNamedBufferSubData(s.joints_ssbo.id(), 0, static_cast<GLsizeiptr>(s.joint_mats.size() * sizeof(glm::mat4)),
                         s.joint_mats.data());
  }
  if (!s.morph_weights.empty()) {
    ensure_capacity(s, s.morph_ssbo, s.morph_capacity, s.morph_weights.size() * sizeof(float));
    glNamedBufferSubData(s.morph_ssbo.id(), 0, static_cast<GLsizeiptr>(s.morph_weights.size() * sizeof(float)),
                         s.morph_weights.data());
  }
  // Valid bindings for the shaders' storage blocks even when unused.
  ensure_capacity(s, s.joints_ssbo, s.joints_capacity, sizeof(glm::mat4));
  ensure_capacity(s, s.morph_ssbo, s.morph_capacity, sizeof(float));
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kJointsBinding, s.joints_ssbo.id());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kMorphWeightsBinding, s.morph_ssbo.id());
}

void bind_lights_for(FrameCtx& f, std::uint32_t layers, std::uint32_t& local, std::uint32_t& dir) {
  Renderer::State& s = f.s;
  bool all = true;
  for (const std::uint32_t m : s.light_layers) all = all && (m & layers) != 0;
  if (all && !s.lights_bound_for) {
    local = f.local_lights;
    dir = f.dir_lights;
    return;
  }
  if (!all && s.lights_bound_for && *s.lights_bound_for == layers) {
    local = s.bound_local;
    dir = s.bound_dir;
    return;
  }
  const std::vector<GpuLight>* list = &s.lights;
  if (!all) {
    // Local lights stay before directional ones: the order is kept.
    s.camera_lights.clear();
    for (std::size_t i = 0; i < s.lights.size(); ++i)
      if ((s.light_layers[i] & layers) != 0) s.camera_lights.push_back(s.lights[i]);
    list = &s.camera_lights;
  }
  std::uint32_t d = 0;
  for (const GpuLight& l : *list) d += l.direction_kind.w > 1.5f ? 1u : 0u;
  if (!list->empty())
    glNamedBufferSubData(s.lights_ssbo.id(), 0, static_cast<GLsizeiptr>(list->size() * sizeof(GpuLight)), list->data());
  if (all)
    s.lights_bound_for.reset();
  else
    s.lights_bound_for = layers;
  s.bound_local = static_cast<std::uint32_t>(list->size()) - d;
  s.bound_dir = d;
  local = s.bound_local;
  dir = s.bound_dir;
}

}  // namespace gfx::stage
