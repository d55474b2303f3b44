#pragma once
// The renderer in the frame loop. RenderPlugin (added after
// gfx::WindowPlugin):
//   - adds the asset stores of Mesh, Texture, StandardMaterial,
//     CustomMaterial and RenderImage (gfx::add_asset_store), and the
//     resources AmbientLight, Renderer, RenderDiagnostics and (when the
//     display is open) RenderAdapter, and the messages ReadbackComplete, ReadbackLost and
//     RenderImageRemade;
//   - draws every active Camera (by order) inside the Render step
//     "gfx::clear_windows", right after the windows are cleared, so every
//     system ordered after that step (the GUI) draws over the cameras;
//   - with gpu_timings (or the environment variable TIRLUNE_MESURE set),
//     times each pass on the GPU into gfx::RenderDiagnostics.
// The GUI shows a camera's RenderImage with Renderer::image_texture.
#include <filesystem>

#include "ecs/app.h"
#include "gfx/render/renderer.h"

namespace gfx {

struct RenderPlugin {
  std::filesystem::path shader_dir;  // empty: gfx::default_shader_dir()
  bool gpu_timings = false;
  void build(ecs::App& app);
};

}  // namespace gfx
