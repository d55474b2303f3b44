#pragma once
// Rendering one frame headless and reading a camera's picture back, for
// tests of any module (run them with SDL_VIDEODRIVER=offscreen):
//
//   gfx::testing::Headless h;                       // hidden window + renderer
//   auto img = h.image({32, 32});                   // an offscreen target
//   ecs::Entity cam = h.camera(img, {0, 0, 5});     // looks down -Z
//   h.spawn_mesh(gfx::shapes::sphere(1), gfx::StandardMaterial{});
//   h.frame();                                      // one whole frame
//   gfx::Image pic = *h.read(cam);                  // 8-bit RGBA, top row first
//
// The shader folder is the one of KELVARO_TEST_ASSETS (set by kelvaro_test),
// else gfx::default_shader_dir().
#include <cstdint>
#include <filesystem>

#include <glm/glm.hpp>

#include "core/result.h"
#include "ecs/app.h"
#include "gfx/image.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "gfx/render/renderer.h"

namespace gfx::testing {

class Headless {
public:
  explicit Headless(Size window = {32, 32});

  ecs::App& app() { return app_; }
  ecs::World& world() { return app_.world(); }
  Renderer& renderer();
  bool ok() const { return ok_; }

  // An offscreen picture (sRGB bytes unless told otherwise).
  Handle<RenderImage> image(Size size, TargetFormat format = TargetFormat::Srgb8Alpha8);
  // A camera at `position` looking at `target` (+Y up) into the image.
  ecs::Entity camera(Handle<RenderImage> target, glm::vec3 position, glm::vec3 look_at = glm::vec3(0.0f),
                     Camera settings = plain_camera());
  // An entity drawing the mesh with the material at `position`.
  ecs::Entity spawn_mesh(Mesh mesh, StandardMaterial material, glm::vec3 position = glm::vec3(0.0f));
  ecs::Entity spawn_mesh(Mesh mesh, CustomMaterial material, glm::vec3 position = glm::vec3(0.0f));

  // Runs n whole frames (schedules, render, present).
  void frame(int n = 1);

  core::Result<Image> read(ecs::Entity camera) const;
  core::Result<FloatImage> read_hdr(ecs::Entity camera) const;

  // A camera with no bloom, no tone mapping, exposure EV100 0 and no
  // multisampling: what a material writes reaches the picture unchanged
  // (clamped to 0..1).
  static Camera plain_camera();

private:
  ecs::App app_;
  bool ok_ = false;
};

// The renderer's test scene (render_probe, bench/render): five PBR spheres
// from rough dielectric to polished metal on a grey floor, a warm
// directional light, a cool point light and a pink spot light, an emissive
// cube above the row that blooms, a transparent blue pane in front of it.
void spawn_test_scene(Headless& scene);
// Its camera: the start-up cameras' picture settings (HDR, EV100 9.7,
// filmic, bloom, MSAA 4), a dark blue background; and where it stands.
Camera test_scene_camera();
ecs::Transform test_scene_view();

// The shader folder of the tests: KELVARO_TEST_ASSETS's "shaders" when it is
// set (kelvaro_test sets it to the checkout's assets), else
// gfx::default_shader_dir().
std::filesystem::path shader_dir();

// The transform of an entity at `position` looking at `target` (+Y up).
ecs::Transform looking_at(glm::vec3 position, glm::vec3 target, glm::vec3 up = glm::vec3(0, 1, 0));

}  // namespace gfx::testing
