/*
 * Opens and closes the output window and keeps its picture matched to the main view. The window's
 * id in Live drives it all: output_image sizes an image from that window, points the output camera
 * at it and shows it through a 2D camera and a quad. What it builds is recorded in OutputImage, so
 * a later run can tell whether anything changed and take it down. The output camera is not in that
 * record; it is found by its OutputCam mark, survives rebuilds and is removed by sync_output once
 * the window is gone.
 */
#include "live/systems/output.h"

#include <spdlog/spdlog.h>

#include "ecs/name.h"
#include "ecs/transform.h"
#include "effects/uniform.h"
#include "gfx/render/components.h"
#include "live/output.h"
#include "media/systems/systems.h"
#include "model/view.h"
#include "stream/stream.h"

namespace live {

// Works as a toggle on output_window. When opening fails the id stays empty, so the next call
// tries to open again.
void open_output_window(Live& live, gfx::Display& display) {
  if (live.output_window) {
    display.close_window(*std::exchange(live.output_window, std::nullopt));
    return;
  }
  gfx::WindowDesc desc;
  desc.title = kOutputTitle;
  desc.width = 1280;
  desc.height = 720;
  desc.fullscreen_desktop = true;
  // With no display chosen, the window goes to the one that holds the main window.
  desc.display = live.output_monitor ? live.output_monitor : display.display_index(display.main_window());
  auto id = display.open_window(desc);
  if (!id) {
    spdlog::warn("sortie : fenêtre non ouverte ({})", id.error());
    return;
  }
  live.output_window = *id;
}

namespace {

// The window's size when it can show a picture.
std::optional<gfx::Size> valid_window(const Live& live, const gfx::Display* display) {
  // The id can outlive its window until sync_output clears it, so its existence is checked before
  // the window is asked for anything.
  if (!live.output_window || !display || !display->has_window(*live.output_window)) return std::nullopt;
  if (display->minimised(*live.output_window)) return std::nullopt;
  const gfx::Size s = display->drawable_size(*live.output_window);
  if (s.width == 0 || s.height == 0) return std::nullopt;
  return s;
}

gfx::Camera output_camera(gfx::Handle<gfx::RenderImage> image) {
  gfx::Camera cam;
  cam.order = 2;
  cam.hdr = true;
  cam.target = std::move(image);
  cam.bloom = gfx::Bloom{};
  // A starting value; sync_output copies the main camera's exposure, bloom strength, field of view
  // and transform over it.
  cam.exposure_ev100 = 9.7f;
  return cam;
}

// The window's 2D camera: the quad's picture as it is, nothing added.
gfx::Camera window_camera(gfx::WindowId window) {
  gfx::Camera cam;
  cam.order = 10;
  cam.hdr = false;
  cam.target = gfx::WindowTarget{window};
  cam.clear_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  cam.tonemapping = gfx::Tonemapping::None;
  cam.bloom.reset();
  cam.exposure_ev100 = 0.0f;
  cam.msaa_samples = 1;
  return cam;
}

}  // namespace

// Rebuilds when the wanted size differs from the recorded one or no image exists, and otherwise
// leaves all in place. Teardown and building share one path, so a resize never leaves two quads
// recorded.
void output_image(ecs::SystemContext& ctx) {
  const Live* live = ctx.res<Live>();
  auto out = ctx.res_mut<OutputImage>();
  if (!live || !out) return;
  const std::optional<gfx::Size> win = valid_window(*live, ctx.res<gfx::Display>());
  std::uint32_t w = 0, h = 0;
  if (win) {
    const double d = live->definition;
    // The definition scales both sides: a 1920 x 1080 window at 0.5 gets a 960 x 540 image.
    w = output_side(static_cast<double>(win->width) * d);
    h = output_side(static_cast<double>(win->height) * d);
    if (w == out.read().width && h == out.read().height && out.read().image) return;
  } else if (out.read().spawned.empty() && !out.read().image && !out.read().material) {
    return;  // nothing to tear down
  }
  // Torn down (the output camera stays).
  ecs::Commands& commands = ctx.commands();
  for (const ecs::Entity e : out->spawned) commands.despawn(e);
  out->spawned.clear();
  out->image.reset();
  out->material.reset();
  // With the record emptied, a return further down, for want of the asset stores, leads to a new
  // attempt on the next run.
  out->width = 0;
  out->height = 0;
  if (!win) return;
  auto images = ctx.res_mut<gfx::Assets<gfx::RenderImage>>();
  auto materials = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();
  auto meshes = ctx.res_mut<gfx::Assets<gfx::Mesh>>();
  if (!images || !materials || !meshes) return;
  gfx::Handle<gfx::RenderImage> image = images->add(gfx::RenderImage{{w, h}, gfx::TargetFormat::Srgb8Alpha8});
  bool retargeted = false;
  // The first camera already marked is given the new image; one is spawned only when there is
  // none, so resizing does not pile up output cameras.
  ctx.query<ecs::Mut<gfx::Camera>, ecs::With<OutputCam>>().each([&](ecs::Mut<gfx::Camera> cam) {
    if (retargeted) return;
    cam->target = image;
    retargeted = true;
  });
  if (!retargeted)
    commands.spawn(ecs::Name{"caméra de sortie"}, output_camera(image), ecs::Transform{}, ecs::GlobalTransform{},
                   effects::FxUniform{}, OutputCam{});
  const ecs::Entity cam2d = commands.spawn(ecs::Name{"caméra de la fenêtre de sortie"},
                                           window_camera(*live->output_window), ecs::Transform{},
                                           ecs::GlobalTransform{}, gfx::RenderLayers::layer(OUTPUT_LAYER),
                                           media::FlatCamera{});  // shows the output image as it is
  // The image fills both slots, so the overlay has a valid picture before a cross-fade supplies
  // its own; its weight is 0 until then.
  gfx::Handle<gfx::CustomMaterial> material = materials->add(output_mat(image, image, 0.0f));
  gfx::Handle<gfx::Mesh> quad = meshes->add(output_quad());
  const ecs::Entity q = commands.spawn(ecs::Name{"image de sortie"}, gfx::Mesh3d{quad}, gfx::CustomMaterial3d{material},
                                       gfx::NoFrustumCulling{}, gfx::RenderLayers::layer(OUTPUT_LAYER),
                                       ecs::Transform{}, ecs::GlobalTransform{});
  out->spawned = {cam2d, q};
  out->image = std::move(image);
  out->material = std::move(material);
  out->width = w;
  out->height = h;
}

void sync_output(ecs::SystemContext& ctx) {
  auto live = ctx.res_mut<Live>();
  if (!live) return;
  auto one = ctx.single<const gfx::Camera, const ecs::Transform, ecs::With<model::MainCam>, ecs::Without<OutputCam>,
                        ecs::Without<stream::StreamCam>>();
  if (!one) return;
  const auto& [main, transform] = *one;
  const gfx::Display* display = ctx.res<gfx::Display>();
  // Catches a window that was closed by other means than the toggle. This comes before `open` is
  // read, so the output camera goes in the same run.
  if (live.read().output_window && (!display || !display->has_window(*live.read().output_window)))
    live->output_window.reset();
  const bool open = live.read().output_window.has_value();
  // Copied first, because the query below hands out cameras for writing and its filter-free match
  // takes in the main one too.
  const gfx::Camera main_cam = main;
  const ecs::Transform main_transform = transform;
  ctx.query<ecs::Entity, ecs::Mut<gfx::Camera>, ecs::Mut<ecs::Transform>, ecs::Opt<OutputCam>,
            ecs::Opt<stream::StreamCam>>()
      .each([&](ecs::Entity e, ecs::Mut<gfx::Camera> cam, ecs::Mut<ecs::Transform> t, const OutputCam* oc,
                const stream::StreamCam* sc) {
        // The marks are optional in the query, so cameras with neither, the main one included, are
        // passed over here.
        if (!oc && !sc) return;
        // The stream camera does not depend on the window: it stays and keeps following when the
        // window is closed.
        if (!open && !sc) {
          ctx.commands().despawn(e);
          return;
        }
        *t = main_transform;
        cam->projection.fov_y = main_cam.projection.fov_y;
        // A main camera without bloom gives strength 0; the bloom itself is kept on the following
        // cameras.
        const float intensity = main_cam.bloom ? main_cam.bloom->intensity : 0.0f;
        if (!cam->bloom) cam->bloom = gfx::Bloom{};
        cam->bloom->intensity = intensity;
        cam->exposure_ev100 = main_cam.exposure_ev100;
      });
}

}  // namespace live
