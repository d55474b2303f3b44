// The per-frame systems of procedural scenes: the views' clocks and the
// galaxies (time, spin with the bass, the material's block).
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "analysis/analysis.h"
#include "ecs/query.h"
#include "ecs/transform.h"
#include "gfx/render/camera.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"
#include "transition/cross.h"
#include "web/params.h"

namespace procedural {

namespace {

void advance(model::ModelState& v, float delta) {
  if (v.paused) return;
  const float dt = scene_step(delta, false);
  const float t = v.time + dt * v.speed;
  // A speed that is not a number must not stop the clock for good.
  if (std::isfinite(t)) v.time = t;
  v.elapsed += dt;
}

const project::SceneDef* find_scene(const project::Project& p, const std::string& id) {
  for (const project::SceneDef& s : p.scenes)
    if (s.id == id) return &s;
  return nullptr;
}

glm::vec3 unit_or(const glm::vec3& v, const glm::vec3& fallback) {
  const float len = glm::length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return fallback;
  return v / len;
}

float finite(float v, float fallback = 0.0f) { return std::isfinite(v) ? v : fallback; }

// A per-frame parameter of the galaxy: the catalogue default stands in for a
// stored value that is not a finite number.
float frame_param(const project::Look& look, std::string_view key) {
  const float v = web::param(look.params, kGalaxyKind, key);
  return std::isfinite(v) ? v : web::param({}, kGalaxyKind, key);
}

}  // namespace

void clock(ecs::SystemContext& ctx) {
  const float delta = ctx.time().delta();
  if (auto live = ctx.res_mut<model::ModelState>()) advance(*live, delta);
  if (auto edit = ctx.res_mut<model::Edit>()) advance(edit->view(), delta);
}

void animate_galaxy(ecs::SystemContext& ctx) {
  // Exactly one live camera, or nothing this frame.
  const SceneViews views = scene_views(ctx);
  if (views.live_cameras != 1) return;
  const bool live_shown = views.live_shown;

  const float delta = ctx.time().delta();
  const analysis::Bands no_bands{};
  const analysis::Settings no_settings{};
  const analysis::Bands* bands = ctx.res<analysis::Bands>();
  if (!bands) bands = &no_bands;
  const analysis::Settings* settings = ctx.res<analysis::Settings>();
  if (!settings) settings = &no_settings;
  const model::ModelState no_view{};
  const model::ModelState* live_view = ctx.res<model::ModelState>();
  const model::Edit* edit_view = ctx.res<model::Edit>();
  const project::Project* project = ctx.res<project::Project>();
  auto materials = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();

  for (auto [cloud, transform, in_edit, outgoing] :
       ctx.query<ecs::Mut<GalaxyCloud>, ecs::Mut<ecs::Transform>, ecs::Opt<model::InEdit>,
                 ecs::Opt<transition::Outgoing>>()) {
    const bool studio = in_edit != nullptr;
    if (!studio && !live_shown) continue;
    const std::optional<glm::mat4>& cam = studio ? views.studio : views.live;
    if (!cam) continue;
    const model::ModelState& view =
        studio ? (edit_view ? edit_view->view() : no_view) : (live_view ? *live_view : no_view);
    const float dt = scene_step(delta, view.paused);

    if (cloud->scene_id && project && !project->scenes.empty())
      if (const project::SceneDef* s = find_scene(*project, *cloud->scene_id)) cloud->look = s->look;
    const project::Look& look = cloud->look;

    // A galaxy leaving by cross-fade keeps the look it had.
    const float speed = outgoing ? outgoing->speed : view.speed;
    const float intensity = outgoing ? outgoing->intensity : view.intensity;

    const float new_time = cloud->time + (1.0f + 0.4f * bands->mid) * (speed * dt);
    if (std::isfinite(new_time)) cloud->time = new_time;

    const float angle = (1.0f + 0.5f * bands->bass) * (dt * look.rotation);
    if (std::isfinite(angle) && angle != 0.0f) {
      const glm::quat turn = glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f));
      transform->rotation = glm::normalize(turn * transform->rotation);
    }
    const glm::quat rotation = transform->rotation;

    // The placeholder id holds the store's default material, not a galaxy's.
    if (!materials || cloud->material.is_placeholder()) continue;
    gfx::CustomMaterial* mat = materials->get_mut(cloud->material);
    if (!mat) continue;

    const glm::quat inverse = glm::inverse(rotation);
    const glm::vec3 right = inverse * unit_or(glm::vec3((*cam)[0]), glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 up = inverse * unit_or(glm::vec3((*cam)[1]), glm::vec3(0.0f, 1.0f, 0.0f));

    GalaxyMat m;
    m.alpha_mode = mat->alpha_mode == gfx::AlphaMode::Additive ? gfx::AlphaMode::Additive : gfx::AlphaMode::Blend;
    for (std::size_t i = 0; i < 64; ++i) m.spectrum[i / 4][i % 4] = finite(bands->spec[i]);
    m.companion = companion_matrix();
    m.cam_right = glm::vec4(right, 0.0f);
    m.cam_up = glm::vec4(up, 0.0f);
    m.colour_a = glm::vec4(glm::vec3(cloud->palette[1]), 1.0f);
    m.colour_b = glm::vec4(glm::vec3(cloud->palette[2]), 1.0f);
    m.motion = glm::vec4(cloud->time, finite(intensity * settings->amp), finite(bands->bass), finite(bands->beat));
    m.shape = glm::vec4(finite(look.pulse * bands->beat / 0.6f), frame_param(look, "taille"),
                        frame_param(look, "bulbe"), frame_param(look, "poussiere"));
    const std::int64_t arms = web::param_count(web::param(look.params, kGalaxyKind, "bras"), 1, kMaxArms);
    // The additive flag stays what the spawn chose.
    m.options = glm::vec4(static_cast<float>(arms),
                          web::param(look.params, kGalaxyKind, "collision") >= 0.5f ? 1.0f : 0.0f,
                          m.alpha_mode == gfx::AlphaMode::Additive ? 1.0f : 0.0f, 0.0f);
    mat->uniforms = galaxy_uniform_buffer(m);
  }
}

void add_to_app(ecs::App& app) {
  // The stores belong to the renderer's plug-in (which also frees unheld
  // values each frame); holding them here lets the spawner run before it.
  app.world().init_resource<gfx::Assets<gfx::Mesh>>();
  app.world().init_resource<gfx::Assets<gfx::CustomMaterial>>();
  app.add_systems(ecs::Schedule::Update,
                  ecs::chain(ecs::system(kClockSystem, clock), ecs::system(kAnimateSystem, animate_galaxy)));
}

}  // namespace procedural
