// render_probe: draws the renderer's test scene headless and writes it as a
// PNG file (default "render_probe.png"):
//   render_probe [FILE.png] [WIDTHxHEIGHT]
// Five PBR spheres from rough dielectric to polished metal on a grey floor,
// lit by a warm directional light, a cool point light and a spot light; a
// glowing emissive cube above them that blooms; a transparent blue pane in
// front of the row. The camera has the start-up cameras' picture settings
// (HDR, EV100 9.7, filmic, bloom 0.25, MSAA). Run it with
// SDL_VIDEODRIVER=offscreen on a machine without a display.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/image.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "render_probe.png";
  unsigned w = 960, h = 540;
  if (argc > 2 && std::sscanf(argv[2], "%ux%u", &w, &h) != 2) {
    std::fprintf(stderr, "taille illisible : %s (attendu LARGEURxHAUTEUR)\n", argv[2]);
    return 2;
  }
  if (w == 0 || h == 0 || w > 8192 || h > 8192) {
    std::fprintf(stderr, "taille refusée : %ux%u\n", w, h);
    return 2;
  }
  gfx::testing::Headless scene({64, 64});
  if (!scene.ok()) {
    std::fprintf(stderr, "pas d'affichage OpenGL 4.5\n");
    return 1;
  }
  auto img = scene.image({w, h});
  gfx::Camera cam;  // HDR, EV100 9.7, filmic, bloom, MSAA 4
  cam.bloom = gfx::Bloom{};
  cam.clear_colour = glm::vec4(0.012f, 0.016f, 0.03f, 1.0f);
  cam.projection.fov_y = 0.75f;
  auto camera = scene.camera(img, {0.0f, 2.3f, 7.5f}, {0.0f, 0.55f, 0.0f}, cam);

  gfx::StandardMaterial floor;
  floor.base_colour = glm::vec4(0.3f, 0.3f, 0.32f, 1.0f);
  floor.roughness = 0.85f;
  gfx::Mesh ground = gfx::shapes::cube(1.0f);
  for (glm::vec3& p : *ground.values_mut<glm::vec3>(gfx::attr::kPosition)) p *= glm::vec3(14.0f, 0.2f, 10.0f);
  scene.spawn_mesh(std::move(ground), floor, {0.0f, -0.1f, 0.0f});

  const glm::vec3 colours[5] = {{0.8f, 0.1f, 0.08f}, {0.9f, 0.55f, 0.1f}, {0.2f, 0.75f, 0.25f},
                                {0.95f, 0.93f, 0.88f}, {1.0f, 0.78f, 0.34f}};
  for (int i = 0; i < 5; ++i) {
    gfx::StandardMaterial m;
    m.base_colour = glm::vec4(colours[i], 1.0f);
    m.metallic = i / 4.0f;
    m.roughness = 0.9f - 0.2f * static_cast<float>(i);
    scene.spawn_mesh(gfx::shapes::sphere(0.55f, 48, 24), m, {-2.6f + 1.3f * static_cast<float>(i), 0.55f, 0.0f});
  }

  gfx::StandardMaterial glow;
  glow.base_colour = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f);
  glow.emissive = glm::vec3(1.0f, 0.55f, 0.15f);
  glow.emissive_strength = 6.0f;
  scene.spawn_mesh(gfx::shapes::cube(0.45f), glow, {0.0f, 2.0f, -0.6f});

  gfx::StandardMaterial pane;
  pane.base_colour = glm::vec4(0.25f, 0.55f, 1.0f, 0.3f);
  pane.alpha_mode = gfx::AlphaMode::Blend;
  pane.double_sided = true;
  pane.roughness = 0.1f;
  scene.spawn_mesh(gfx::shapes::quad(2.4f, 1.5f), pane, {-1.3f, 0.75f, 1.3f});

  ecs::World& world = scene.world();
  gfx::DirectionalLight sun;
  sun.colour = glm::vec3(1.0f, 0.93f, 0.82f);
  sun.illuminance = 1400.0f;
  world.spawn(sun, gfx::testing::looking_at({-3.0f, 5.0f, 4.0f}, {0, 0, 0}), ecs::GlobalTransform{});
  gfx::PointLight point;
  point.colour = glm::vec3(0.55f, 0.7f, 1.0f);
  point.intensity = 180000.0f;
  point.range = 30.0f;
  world.spawn(point, ecs::Transform::from_translation({3.0f, 2.5f, 2.0f}), ecs::GlobalTransform{});
  gfx::SpotLight spot;
  spot.colour = glm::vec3(1.0f, 0.4f, 0.8f);
  spot.intensity = 400000.0f;
  spot.outer_angle = 0.45f;
  spot.inner_angle = 0.3f;
  world.spawn(spot, gfx::testing::looking_at({1.3f, 4.0f, 1.0f}, {1.3f, 0.0f, 0.0f}), ecs::GlobalTransform{});

  scene.frame(2);
  auto pic = scene.read(camera);
  if (!pic) {
    std::fprintf(stderr, "lecture impossible : %s\n", pic.error().c_str());
    return 1;
  }
  if (auto st = gfx::write_png(out, *pic); !st) {
    std::fprintf(stderr, "écriture impossible : %s\n", st.error().c_str());
    return 1;
  }
  std::printf("%s (%ux%u)\n", out.c_str(), w, h);
  return 0;
}
