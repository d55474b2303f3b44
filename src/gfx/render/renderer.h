#pragma once
// The renderer: keeps the GPU copies of meshes, textures and materials and
// the per-camera targets, and draws every active camera each frame (see
// render_plugin.h for where it runs).
//
// Per camera, in order (lowest Camera::order first, equal orders in entity
// order): the scene into an RGBA16F target with depth (multisampled when
// msaa_samples > 1, then resolved), opaque and masked draws first, then
// blended and additive draws from back to front by their entity's position
// (neither writes depth); bloom; tone mapping into the view's colour
// textures; the post passes (post.h); presentation into the camera's window
// or RenderImage. Standard meshes wholly outside the view are skipped
// (components.h, NoFrustumCulling). Targets of cameras that did not draw
// this frame are freed. Meshes, textures and materials are uploaded on
// first use and again whenever their revision in their store changes
// (buffers keep their storage while the size allows); GPU copies of assets
// that left their store are dropped. A static scene allocates nothing per
// frame.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/image.h"
#include "gfx/render/camera.h"
#include "gfx/render/post.h"
#include "gfx/render/shader_loader.h"

namespace ecs {
class World;
}

namespace gfx {

// The graphics adapter the renderer draws with (a resource).
struct RenderAdapter {
  std::string name;    // GL_RENDERER
  std::string vendor;  // GL_VENDOR
  std::string version;
  bool software = false;  // a software rasteriser (llvmpipe, softpipe, ...)
};

// Sent when a RenderImage's GL texture was made anew (resized, another
// format): names from Renderer::image_texture for it are stale.
struct RenderImageRemade {
  AssetId image;
};

struct RenderStats {
  std::uint64_t frames = 0;
  std::uint32_t cameras = 0;        // drawn last frame
  std::uint32_t draws = 0;          // draw calls of scene objects last frame
  std::uint32_t skipped = 0;        // scene objects not drawn last frame (missing attribute, bad shader...)
  std::uint32_t culled = 0;         // scene objects outside a camera's view last frame (once per camera)
  std::uint64_t mesh_uploads = 0;   // meshes uploaded (first or again), ever
  std::uint64_t upload_bytes = 0;   // bytes of vertex and index data uploaded, ever
  std::uint64_t allocations = 0;    // GPU buffers and textures given new storage, ever
  std::uint64_t streamed_uploads = 0;  // texture updates through the pixel-buffer ring, ever
};

class Renderer {
public:
  explicit Renderer(std::filesystem::path shader_dir);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws every active camera (the shared context current on the main window).
  void render(ecs::World& world);

  // --- pictures ------------------------------------------------------------
  // The GL texture of a RenderImage (made on first use, 0 when the image
  // does not exist or has size 0); for the GUI to show it. Sampling it gives
  // the picture's display bytes (for an sRGB image, a view that does not
  // decode them), which the GUI writes into its window as they are; an
  // RGBA16F image gives its linear values. Custom materials that sample a
  // camera picture (CustomMaterial::images) get linear values instead.
  // The name stays valid until the image is resized or given another
  // format: its texture is then made anew and a RenderImageRemade message
  // says so (ask again each frame, or on that message).
  std::uint32_t image_texture(ecs::World& world, AssetId image);
  // What the camera presented in its last frame, as 8-bit RGBA (top row
  // first), sRGB-encoded like a window's bytes: the image's own bytes for an
  // 8-bit image target (an RGBA16F image's values encoded), the picture it
  // laid over its window otherwise.
  core::Result<Image> read_camera(ecs::Entity camera) const;
  // The camera's HDR picture after bloom, before tone mapping (linear floats).
  core::Result<FloatImage> read_camera_hdr(ecs::Entity camera) const;
  // Replaces the camera's HDR picture before its next frame's bloom (tests
  // that need a given value in the target, NaN included): the pixels are
  // written after the scene is drawn.
  void inject_hdr(ecs::Entity camera, FloatImage pixels);

  // --- the post slot ---------------------------------------------------------
  void add_post_pass(std::string name, PostPass pass);
  // The same, limited to some cameras and told when a view is freed (post.h).
  void add_post_pass(std::string name, PostPass pass, PostPassOptions options);

  // One-pixel placeholders for passes that bind a picture they do not have
  // (0 before the first frame): a white 2D texture, and a one-layer 2D
  // array texture holding transparent black.
  std::uint32_t white_texture() const;
  std::uint32_t placeholder_array_texture() const;

  // --- programs for passes and materials --------------------------------------
  const ShaderLoader& shaders() const { return loader_; }
  // A program built from two shader files (cached by files and defines);
  // 0 when it cannot be built (logged once).
  std::uint32_t program(const std::string& vertex, const std::string& fragment,
                        const std::vector<std::string>& defines = {});

  // --- state ---------------------------------------------------------------------
  bool has_targets(ecs::Entity camera) const;
  // The size in pixels of what the camera drew last frame (its viewport
  // clipped to its target, else its whole target); none when it did not draw.
  std::optional<Size> view_size(ecs::Entity camera) const;
  std::size_t target_count() const;
  const RenderStats& stats() const;
  void set_gpu_timings(bool on);
  bool gpu_timings() const;

  struct State;

private:
  ShaderLoader loader_;
  std::unique_ptr<State> s_;
};

}  // namespace gfx
