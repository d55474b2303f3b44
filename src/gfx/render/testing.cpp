/*
 * Runs an app with a hidden window and the renderer, fills its world with cameras and meshes, and
 * reads pictures back. The constructor adds the plugins; image() makes a target, camera() and
 * spawn_mesh() create entities that refer to assets by handle, frame() advances the app, and
 * read() asks the renderer for a camera's result. The fixed test scene is built from the same
 * calls, with its camera settings and viewpoint handed out separately so that callers can choose
 * the target.
 */
#include "gfx/render/testing.h"

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "gfx/render/light.h"
#include "gfx/render/render_plugin.h"
#include "gfx/render/shader_loader.h"
#include "gfx/render/shapes.h"
#include "gfx/window_plugin.h"

namespace gfx::testing {

ecs::Transform looking_at(glm::vec3 position, glm::vec3 target, glm::vec3 up) {
  ecs::Transform t;
  t.translation = position;
  glm::vec3 f = target - position;
  // With the two points together there is no direction to normalize, so the rotation stays at its
  // default.
  if (glm::length(f) < 1e-6f) return t;
  f = glm::normalize(f);
  // Within about 0.8 degrees of `up` the view's sideways axis would vanish. Looking straight down
  // with +Y up therefore takes +Z as up instead.
  if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  const glm::mat4 view = glm::lookAt(position, target, up);
  // lookAt maps world to camera; an entity's rotation goes the other way, hence the inverse. The
  // 3x3 part leaves out the translation, which is already set.
  t.rotation = glm::quat_cast(glm::inverse(glm::mat3(view)));
  return t;
}

Camera Headless::plain_camera() {
  Camera c;
  c.hdr = true;
  c.bloom.reset();
  c.tonemapping = Tonemapping::None;
  c.exposure_ev100 = 0.0f;
  c.msaa_samples = 1;
  c.clear_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  return c;
}

// The window plugin goes first, since the Display resource is looked up right after it. ok_
// records whether that display opened; the render plugin is added either way, so callers check
// ok() before they draw.
Headless::Headless(Size window) {
  WindowPlugin wp;
  wp.primary.title = "kelvaro test";
  wp.primary.width = window.width;
  wp.primary.height = window.height;
  wp.primary.hidden = true;
  // Keeps the window at exactly the requested pixels, whatever the display's scaling.
  wp.primary.high_dpi = false;
  app_.add_plugin(std::move(wp));
  const Display* d = app_.world().res<Display>();
  ok_ = d && d->is_open();
  RenderPlugin rp;
  // Has to be set before the plugin is moved into the app.
  rp.shader_dir = shader_dir();
  app_.add_plugin(std::move(rp));
}

Renderer& Headless::renderer() { return app_.world().res_mut<Renderer>().bypass_change_detection(); }

Handle<RenderImage> Headless::image(Size size, TargetFormat format) {
  return app_.world().res_mut<Assets<RenderImage>>()->add(RenderImage{size, format});
}

ecs::Entity Headless::camera(Handle<RenderImage> target, glm::vec3 position, glm::vec3 look_at, Camera settings) {
  // Replaces any target already in `settings`; the image argument wins.
  settings.target = std::move(target);
  return app_.world().spawn(std::move(settings), looking_at(position, look_at), ecs::GlobalTransform{});
}

ecs::Entity Headless::spawn_mesh(Mesh mesh, StandardMaterial material, glm::vec3 position) {
  ecs::World& w = app_.world();
  // Each call adds a new mesh and a new material to the stores, even for equal values; nothing is
  // shared between entities.
  Handle<Mesh> m = w.res_mut<Assets<Mesh>>()->add(std::move(mesh));
  Handle<StandardMaterial> mat = w.res_mut<Assets<StandardMaterial>>()->add(std::move(material));
  return w.spawn(Mesh3d{m}, StandardMaterial3d{mat}, ecs::Transform::from_translation(position), ecs::GlobalTransform{});
}

ecs::Entity Headless::spawn_mesh(Mesh mesh, CustomMaterial material, glm::vec3 position) {
  ecs::World& w = app_.world();
  Handle<Mesh> m = w.res_mut<Assets<Mesh>>()->add(std::move(mesh));
  Handle<CustomMaterial> mat = w.res_mut<Assets<CustomMaterial>>()->add(std::move(material));
  return w.spawn(Mesh3d{m}, CustomMaterial3d{mat}, ecs::Transform::from_translation(position), ecs::GlobalTransform{});
}

void Headless::frame(int n) {
  // Zero or a negative n runs no frame.
  for (int i = 0; i < n; ++i) (void)run_frame(app_);
}

core::Result<Image> Headless::read(ecs::Entity camera) const {
  const Renderer* r = app_.world().res<Renderer>();
  if (!r) return core::err("pas de moteur de rendu");
  return r->read_camera(camera);
}

core::Result<FloatImage> Headless::read_hdr(ecs::Entity camera) const {
  const Renderer* r = app_.world().res<Renderer>();
  if (!r) return core::err("pas de moteur de rendu");
  return r->read_camera_hdr(camera);
}

void spawn_test_scene(Headless& scene) {
  StandardMaterial floor;
  floor.base_colour = glm::vec4(0.3f, 0.3f, 0.32f, 1.0f);
  floor.roughness = 0.85f;
  Mesh ground = shapes::cube(1.0f);
  // The unit cube spans -0.5 to 0.5, so this gives a 14 x 0.2 x 10 slab. Its normals stay right
  // because the scaling is along the axes and positive. Placed at y = -0.1, its top lies at y = 0.
  for (glm::vec3& p : *ground.values_mut<glm::vec3>(attr::kPosition)) p *= glm::vec3(14.0f, 0.2f, 10.0f);
  scene.spawn_mesh(std::move(ground), floor, {0.0f, -0.1f, 0.0f});

  const glm::vec3 colours[5] = {{0.8f, 0.1f, 0.08f}, {0.9f, 0.55f, 0.1f}, {0.2f, 0.75f, 0.25f},
                                {0.95f, 0.93f, 0.88f}, {1.0f, 0.78f, 0.34f}};
  for (int i = 0; i < 5; ++i) {
    StandardMaterial m;
    m.base_colour = glm::vec4(colours[i], 1.0f);
    // From i = 0 to 4 metallic goes 0, 0.25, 0.5, 0.75, 1 while roughness falls 0.9, 0.7, 0.5,
    // 0.3, 0.1.
    m.metallic = i / 4.0f;
    m.roughness = 0.9f - 0.2f * static_cast<float>(i);
    // The centre height equals the radius, so the spheres rest on the floor, at x = -2.6 to 2.6 in
    // steps of 1.3.
    scene.spawn_mesh(shapes::sphere(0.55f, 48, 24), m, {-2.6f + 1.3f * static_cast<float>(i), 0.55f, 0.0f});
  }

  StandardMaterial glow;
  glow.base_colour = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f);
  glow.emissive = glm::vec3(1.0f, 0.55f, 0.15f);
  glow.emissive_strength = 6.0f;
  scene.spawn_mesh(shapes::cube(0.45f), glow, {0.0f, 2.0f, -0.6f});

  StandardMaterial pane;
  pane.base_colour = glm::vec4(0.25f, 0.55f, 1.0f, 0.3f);
  pane.alpha_mode = AlphaMode::Blend;
  pane.double_sided = true;
  pane.roughness = 0.1f;
  // Half the height is 0.75, so the lower edge touches the floor; z = 1.3 is clear of the spheres,
  // which reach z = 0.55.
  scene.spawn_mesh(shapes::quad(2.4f, 1.5f), pane, {-1.3f, 0.75f, 1.3f});

  ecs::World& world = scene.world();
  DirectionalLight sun;
  sun.colour = glm::vec3(1.0f, 0.93f, 0.82f);
  sun.illuminance = 1400.0f;
  world.spawn(sun, looking_at({-3.0f, 5.0f, 4.0f}, {0, 0, 0}), ecs::GlobalTransform{});
  PointLight point;
  point.colour = glm::vec3(0.55f, 0.7f, 1.0f);
  point.intensity = 180000.0f;
  point.range = 30.0f;
  world.spawn(point, ecs::Transform::from_translation({3.0f, 2.5f, 2.0f}), ecs::GlobalTransform{});
  SpotLight spot;
  spot.colour = glm::vec3(1.0f, 0.4f, 0.8f);
  spot.intensity = 400000.0f;
  spot.outer_angle = 0.45f;
  spot.inner_angle = 0.3f;
  // Aimed at the floor point under the fourth sphere, x = 1.3.
  world.spawn(spot, looking_at({1.3f, 4.0f, 1.0f}, {1.3f, 0.0f, 0.0f}), ecs::GlobalTransform{});

}

// Leaves the target unset; the caller assigns one before spawning the camera.
Camera test_scene_camera() {
  Camera cam;  // HDR, EV100 9.7, filmic, MSAA 4
  cam.bloom = Bloom{};
  cam.bloom->intensity = 0.25f;  // the start-up cameras' (the type's default is 0.15)
  cam.clear_colour = glm::vec4(0.012f, 0.016f, 0.03f, 1.0f);
  cam.projection.fov_y = 0.75f;
  return cam;
}

ecs::Transform test_scene_view() { return looking_at({0.0f, 2.3f, 7.5f}, {0.0f, 0.55f, 0.0f}); }

std::filesystem::path shader_dir() {
  // A variable that is set but empty counts as unset.
  if (const char* a = std::getenv("KELVARO_TEST_ASSETS"); a && *a) return std::filesystem::path(a) / "shaders";
  return default_shader_dir();
}

}  // namespace gfx::testing
