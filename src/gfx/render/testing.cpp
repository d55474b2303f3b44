#include "gfx/render/testing.h"

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "gfx/render/render_plugin.h"
#include "gfx/window_plugin.h"

namespace gfx::testing {

ecs::Transform looking_at(glm::vec3 position, glm::vec3 target, glm::vec3 up) {
  ecs::Transform t;
  t.translation = position;
  glm::vec3 f = target - position;
  if (glm::length(f) < 1e-6f) return t;
  f = glm::normalize(f);
  if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  const glm::mat4 view = glm::lookAt(position, target, up);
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

Headless::Headless(Size window) {
  WindowPlugin wp;
  wp.primary.title = "kelvaro test";
  wp.primary.width = window.width;
  wp.primary.height = window.height;
  wp.primary.hidden = true;
  wp.primary.high_dpi = false;
  app_.add_plugin(std::move(wp));
  const Display* d = app_.world().res<Display>();
  ok_ = d && d->is_open();
  RenderPlugin rp;
  if (const char* a = std::getenv("KELVARO_TEST_ASSETS"); a && *a) rp.shader_dir = std::filesystem::path(a) / "shaders";
  app_.add_plugin(std::move(rp));
}

Renderer& Headless::renderer() { return app_.world().res_mut<Renderer>().bypass_change_detection(); }

Handle<RenderImage> Headless::image(Size size, TargetFormat format) {
  return app_.world().res_mut<Assets<RenderImage>>()->add(RenderImage{size, format});
}

ecs::Entity Headless::camera(Handle<RenderImage> target, glm::vec3 position, glm::vec3 look_at, Camera settings) {
  settings.target = std::move(target);
  return app_.world().spawn(std::move(settings), looking_at(position, look_at), ecs::GlobalTransform{});
}

ecs::Entity Headless::spawn_mesh(Mesh mesh, StandardMaterial material, glm::vec3 position) {
  ecs::World& w = app_.world();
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

}  // namespace gfx::testing
