// render_probe: draws the renderer's test scene headless and writes it as a
// PNG file (default "render_probe.png"):
//   render_probe [FILE.png] [WIDTHxHEIGHT] [--temps]
// With --temps it draws 12 more frames and prints each pass's GPU time.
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
#include "gfx/render/diagnostics.h"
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
  gfx::Camera cam = gfx::testing::test_scene_camera();
  cam.target = img;
  auto camera = scene.world().spawn(cam, gfx::testing::test_scene_view(), ecs::GlobalTransform{});

  gfx::testing::spawn_test_scene(scene);
  const bool timings = argc > 3 && std::string(argv[3]) == "--temps";
  scene.renderer().set_gpu_timings(timings);
  scene.frame(timings ? 14 : 2);
  if (timings)
    if (const auto* d = scene.world().res<gfx::RenderDiagnostics>())
      for (const auto& [path, history] : d->paths) {
        double sum = 0;
        for (const auto& m : history) sum += m.value;
        std::printf("%-36s %8.3f ms\n", path.c_str(), history.empty() ? 0.0 : sum / static_cast<double>(history.size()));
      }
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
