/*
 * Registers the renderer's asset stores, resources and messages with the app, then adds one window
 * pass that does the drawing. Nothing is drawn during build. The pass looks the Renderer up in the
 * world on each run, so it does nothing once that resource is removed.
 */
#include "gfx/render/render_plugin.h"

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "gfx/assets/asset_plugin.h"
#include "gfx/render/camera.h"
#include "gfx/render/diagnostics.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "gfx/render/readback.h"
#include "gfx/render/texture.h"
#include "gfx/window_plugin.h"

namespace gfx {

void RenderPlugin::build(ecs::App& app) {
  add_asset_store<Mesh>(app, "mesh");
  add_asset_store<Texture>(app, "texture");
  add_asset_store<StandardMaterial>(app, "standard_material");
  add_asset_store<CustomMaterial>(app, "custom_material");
  add_asset_store<RenderImage>(app, "render_image");
  ecs::World& world = app.world();
  world.init_resource<AmbientLight>();
  world.init_resource<RenderDiagnostics>();
  world.messages<ReadbackComplete>();
  world.messages<ReadbackLost>();
  world.messages<RenderImageRemade>();
  Renderer& r = world.emplace_resource<Renderer>(shader_dir.empty() ? default_shader_dir() : shader_dir);
  // Only the variable's presence is tested, so even "0" turns the timings on.
  r.set_gpu_timings(gpu_timings || std::getenv("TIRLUNE_MESURE") != nullptr);
  if (const Display* d = world.res<Display>(); d && d->is_open()) {
    const GlInfo& gi = d->info();
    // Matched as substrings, since the driver's renderer string can carry more than the
    // rasteriser's name.
    const bool software = gi.renderer.find("llvmpipe") != std::string::npos ||
                          gi.renderer.find("softpipe") != std::string::npos ||
                          gi.renderer.find("SwiftShader") != std::string::npos;
    world.insert_resource(RenderAdapter{gi.renderer, gi.vendor, gi.version, software});
  }
  WindowPasses& passes = world.init_resource<WindowPasses>();
  passes.add("gfx::cameras", [](ecs::World& w) {
    // Drawing must not mark the Renderer resource as changed on each frame.
    if (auto m = w.res_mut<Renderer>()) m.bypass_change_detection().render(w);
  });
}

}  // namespace gfx
