// Built library scenes moved by the music every frame.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "analysis/analysis.h"
#include "ecs/query.h"
#include "ecs/transform.h"
#include "gfx/render/camera.h"
#include "gfx/render/mesh.h"
#include "model/view.h"
#include "procedural/views.h"
#include "project/project.h"
#include "transition/cross.h"
#include "web/scene.h"
#include "web/systems/systems.h"

namespace web {

namespace {

// The stream output's start value, until the stream output exists: the
// first format, centred, whole, a 16:9 picture.
constexpr unsigned kStreamFormat = 0;
// With these values output_framing returns the whole picture: the aspect equals 1920/1080, so w
// and h are both 1 and no free space is left to place the rectangle in.
constexpr float kStreamX = 0.5f, kStreamY = 0.5f, kStreamSize = 1.0f, kStreamAspect = 1.7777778f;

// The pointer aims into p.scenes, so it holds only while that list is unchanged; null means no
// scene has the id.
const project::SceneDef* find_scene(const project::Project& p, const std::string& id) {
  for (const project::SceneDef& s : p.scenes)
    if (s.id == id) return &s;
  return nullptr;
}

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The rotation of a camera's world placement (its axes, scale taken out).
glm::quat rotation_of(const glm::mat4& m) {
  glm::mat3 r(m);
  for (int i = 0; i < 3; ++i) {
    const float len = glm::length(r[i]);
    // quat_cast expects unit axes, hence the division. An axis of length 0 is left as it is, since
    // dividing by it would fill the matrix with NaN.
    if (len > 0.0f && std::isfinite(len)) r[i] /= len;
  }
  const glm::quat q = glm::quat_cast(r);
  const bool sane = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  // A camera matrix holding NaN or infinity gives the identity rotation, so pieces that face the
  // camera still get a usable one.
  return sane ? glm::normalize(q) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

// Fits the format's shape inside a picture of the given aspect, in fractions of that picture. For
// format 3 (1:1) and aspect 1.7777778, sx is 0.5625 and sy 1; at size 1 and x 0.5 the rectangle
// starts at 0.5 * (1 - 0.5625) = 0.21875.
std::pair<glm::vec4, glm::vec4> output_framing(unsigned format, float x, float y, float size, float aspect) {
  static constexpr float kSizes[4][2] = {{1920, 1080}, {1280, 720}, {1080, 1920}, {1080, 1080}};
  const unsigned f = std::min(format, 3u);
  const float fa = kSizes[f][0] / std::fmax(kSizes[f][1], 1.0f);
  // fmax also turns a NaN aspect into 0.01, so the divisions below have a positive divisor.
  const float a = std::fmax(aspect, 0.01f);
  float sx = 1.0f, sy = 1.0f;
  if (a > fa)
    sx = fa / a;
  else
    sy = a / fa;
  // finite_or has to come first, because std::clamp hands a NaN straight back.
  const float s = std::clamp(finite_or(size, 1.0f), 0.15f, 1.0f);
  const float w = s * sx;
  const float h = s * sy;
  // x is a share of the free space, not of the picture: 0 touches one side and 1 the other, so px
  // + w stays within 1.
  const float px = std::clamp(finite_or(x, 0.5f), 0.0f, 1.0f) * (1.0f - w);
  const float py = std::clamp(finite_or(y, 0.5f), 0.0f, 1.0f) * (1.0f - h);
  return {glm::vec4(px, py, w, h), glm::vec4(aspect, 0.0f, 0.0f, 0.0f)};
}

void animate(ecs::SystemContext& ctx) {
  const procedural::SceneViews views = procedural::scene_views(ctx);
  if (views.live_cameras == 0) return;
  const bool live_shown = views.live_shown;

  const analysis::Bands no_bands{};
  const analysis::Settings no_settings{};
  const analysis::Bands& bands = ctx.res<analysis::Bands>() ? *ctx.res<analysis::Bands>() : no_bands;
  const analysis::Settings& settings =
      ctx.res<analysis::Settings>() ? *ctx.res<analysis::Settings>() : no_settings;
  const model::ModelState no_view{};
  const model::ModelState* live_view = ctx.res<model::ModelState>();
  const model::Edit* edit_view = ctx.res<model::Edit>();
  const project::Project* project = ctx.res<project::Project>();
  auto meshes = ctx.res_mut<gfx::Assets<gfx::Mesh>>();
  auto mats = ctx.res_mut<gfx::Assets<WebMat>>();
  // Returning here leaves every scene's clock, spin and random generator untouched.
  if (!meshes || !mats) return;
  gfx::Assets<gfx::Mesh>& mesh_store = *meshes;
  gfx::Assets<WebMat>& mat_store = *mats;

  std::array<float, 64> spectrum{};
  for (std::size_t i = 0; i < spectrum.size(); ++i) spectrum[i] = bands.spec[i];
  const auto [output_a, output_b] = output_framing(kStreamFormat, kStreamX, kStreamY, kStreamSize, kStreamAspect);
  const float delta = ctx.time().delta();

  // A scene's root is the child entity made by build, while WebRoot sits on its parent; that is
  // why r.root can still be found through a query that excludes WebRoot.
  SceneTransforms transforms = ctx.query<ecs::Mut<ecs::Transform>, ecs::Without<WebRoot>, ecs::Without<gfx::Camera>>();
  for (auto [web_root, in_edit, outgoing] :
       ctx.query<ecs::Mut<WebRoot>, ecs::Opt<model::InEdit>, ecs::Opt<transition::Outgoing>>()) {
    const bool studio = in_edit != nullptr;
    if (!studio && !live_shown) continue;
    const std::optional<glm::mat4>& cam = studio ? views.studio : views.live;
    // A scene without its camera is skipped whole, so its clock stands still and later goes on
    // from the same time.
    if (!cam) continue;
    WebRoot& r = *web_root;
    const model::ModelState& view =
        studio ? (edit_view ? edit_view->view() : no_view) : (live_view ? *live_view : no_view);
    const float dt = procedural::scene_step(delta, view.paused);
    // A scene on its way out follows the speed and intensity stored in its Outgoing component, not
    // those of the view.
    const float speed = outgoing ? outgoing->speed : view.speed;
    const float intensity = outgoing ? outgoing->intensity : view.intensity;
    const float reactivity = intensity * settings.amp;

    // Only the look is swapped and nothing is rebuilt here: values read by animators change at
    // once, while those read by a builder, such as the particle count of trou-noir, do not. A
    // scene whose id is no longer in the project keeps its last look.
    if (r.scene_id && project)
      if (const project::SceneDef* s = find_scene(*project, *r.scene_id); s && !(s->look == r.look)) r.look = s->look;
    const project::Look& look = r.look;

    // A step that would make the clock or the spin non-finite is left out,
    // so the scene goes on once the values are sane again.
    const float time = r.time + dt * speed * (1.0f + 0.4f * bands.mid);
    if (std::isfinite(time)) r.time = time;
    // angleAxis takes r.angle in radians, so look.rotation is radians per unit of dt. Unlike the
    // clock, the spin is not scaled by speed.
    const float angle = r.angle + look.rotation * dt * (1.0f + 0.5f * bands.bass);
    if (std::isfinite(angle)) r.angle = angle;

    const float pulse = bands.beat * look.pulse;
    const float p = std::isfinite(pulse) ? pulse : 0.0f;
    // Both numbers are drawn even when p is 0, so the beat does not change how far the generator
    // advances. With p 1, a draw of 0.75 shifts the root by 0.25 * 0.06 = 0.015.
    const float u1 = r.rng.next_f32();
    const float u2 = r.rng.next_f32();
    const glm::vec2 shake(p * (u1 - 0.5f) * 0.06f, p * (u2 - 0.5f) * 0.06f);

    if (auto item = transforms.get(r.root)) {
      ecs::Mut<ecs::Transform>& t = std::get<0>(*item);
      // With any other spin_axis the root keeps its rotation, though r.angle goes on growing.
      if (r.spin_axis == 1) t->rotation = glm::angleAxis(r.angle, glm::vec3(0.0f, 1.0f, 0.0f));
      if (r.spin_axis == 2) t->rotation = glm::angleAxis(r.angle, glm::vec3(0.0f, 0.0f, 1.0f));
      // Assigned rather than added, so shakes do not pile up from frame to frame.
      t->translation = glm::vec3(shake, 0.0f);
      t->scale = glm::vec3(1.0f + 0.04f * p);
    }

    if (r.anim) {
      // beat and pulse are passed as they are, without the finite check made for p; an animator
      // that accumulates them needs its own, as animate_trou_noir has for its spin.
      const FrameCtx frame{.look = look,
                           .kind = r.kind,
                           .spectrum = spectrum,
                           .palette = r.palette,
                           .time = r.time,
                           .dt = dt,
                           .bass = bands.bass,
                           .mid = bands.mid,
                           .treble = bands.high,
                           .beat = bands.beat,
                           .beats = bands.beats,
                           .reactivity = reactivity,
                           .speed = speed,
                           .pulse = look.pulse};
      AnimWorld world{.camera_rotation = rotation_of(*cam),
                      .root = r.root,
                      .meshes = mesh_store,
                      .mats = mat_store,
                      .transforms = transforms,
                      .env = r.env,
                      .rng = r.rng};
      r.anim->animate(frame, world);
    }

    const SceneEnv& env = r.env;
    for (const gfx::Handle<WebMat>& h : r.materials) {
      WebMat* m = mat_store.get_mut(h);
      if (!m || h.is_placeholder()) continue;
      m->frame = glm::vec4(r.time, bands.bass, bands.mid, bands.high);
      m->beat.x = p;
      m->beat.y = reactivity;
      m->spectrum = spectrum;
      m->output_a = output_a;
      m->output_b = output_b;
      // Row i goes to slot 6 + i, which leaves the lower slots to animators (trou-noir writes 3
      // and 5). A sixth row would land in slot 11, used just below.
      for (std::size_t i = 0; i < env.rows.size(); ++i) m->scene_values[6 + i] = glm::vec4(env.rows[i], 0.0f);
      if (env.on & 1u) {
        m->scene_values[11] = glm::vec4(env.sv11, env.sv11_w);
        // The gain scales only the first three components; sv12_w goes through unchanged.
        m->scene_values[12] = glm::vec4(env.sv12 * env.sv12_gain, env.sv12_w);
      } else {
        m->scene_values[12] = glm::vec4(0.0f);
      }
    }
  }
}

}  // namespace web
