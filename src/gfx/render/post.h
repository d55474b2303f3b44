#pragma once
// The slot where full-screen passes run on a camera's picture after tone
// mapping (the effects pass registers here), and the pieces such passes use:
// the view's two ping-pong colour textures, history texture pairs that
// survive from frame to frame, and a full-screen triangle.
//
//   renderer.add_post_pass("effets", [](ecs::World& w, gfx::PostView& view) {
//     gfx::PostWrite io = view.write();      // source = current picture
//     glBindFramebuffer(GL_FRAMEBUFFER, io.framebuffer);   // the other texture
//     glViewport(0, 0, view.size().width, view.size().height);
//     glBindTextureUnit(0, io.source);
//     glUseProgram(program); gfx::draw_fullscreen_triangle();
//     // the destination is now the view's current picture
//   });
//
// A pass that draws nothing leaves the picture as it is. Passes run in the
// order they were added, once per camera and frame, after tone mapping and
// before presentation. GL state on entry: no blending, no depth test, no
// culling, the scissor test off; a pass may change state (the renderer sets
// what it needs again afterwards) but must leave GL_FRAMEBUFFER_SRGB off.
//
// Per-view resources: what a pass keeps from frame to frame for one camera
// belongs to that camera's view. view.history(key) gives the pass's pair
// under that key for this view (flipped once a frame, made at the view's
// size times `scale`); view.scratch(key, scale) a texture with a
// framebuffer for this frame's work (half-size buffers, a blur chain).
// Both are resized with the view and freed with it (a camera that stops
// drawing or is despawned); keys are the pass's own (two passes may use the
// same key). view.history_reset() is true on the frame the view's
// targets were made anew (a new camera, a resize): every history of the
// view starts transparent black then. view.depth() is the view's depth as
// a texture (resolved when multisampled), view.hdr() its HDR picture after
// bloom, before tone mapping.
//
//   renderer.add_post_pass("trace", pass, gfx::PostPassOptions{
//       .cameras = gfx::cameras_with<MyMarker>(),     // only those cameras
//       .view_released = [](ecs::Entity cam) { ... }, // forget what is kept for it
//   });
//
// A pass may still own HistoryPair values itself (keyed by camera or
// more); it then frees them in view_released.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ecs/entity.h"
#include "ecs/world.h"
#include "gfx/render/gl.h"
#include "gfx/window.h"

namespace gfx {

// Format of the view's colour textures: linear RGBA16F.
inline constexpr std::uint32_t kPostFormat = 0x881A;  // GL_RGBA16F

struct PostWrite {
  std::uint32_t source = 0;       // texture holding the current picture
  std::uint32_t framebuffer = 0;  // draws into the other texture
  std::uint32_t destination = 0;  // that texture
};

// Two textures that take turns: one holds what a pass kept last frame, the
// other receives this frame's. Textures are made only when the size or
// format changes (they start transparent black).
class HistoryPair {
public:
  // Makes the pair anew when size or format differ (then empty() is true
  // for this frame), else flips it. Sizes of 0 count as 1.
  void prepare(Size size, std::uint32_t format = kPostFormat);
  bool empty() const { return empty_; }
  Size size() const { return size_; }
  std::uint32_t format() const { return format_; }
  // What was written last frame.
  std::uint32_t previous() const { return textures_[index_].id(); }
  // Where this frame's history goes.
  std::uint32_t next() const { return textures_[1 - index_].id(); }
  std::uint32_t next_framebuffer() const { return framebuffers_[1 - index_].id(); }
  int index() const { return index_; }

private:
  gl::Object textures_[2];
  gl::Object framebuffers_[2];
  int index_ = 0;
  bool empty_ = true;
  Size size_;
  std::uint32_t format_ = 0;
};

// A texture of the view's own with a framebuffer drawing into it (its
// content is undefined at the start of a frame).
struct ScratchTarget {
  std::uint32_t texture = 0;
  std::uint32_t framebuffer = 0;
  Size size;
  std::uint32_t format = kPostFormat;
};

// What the renderer gives a view's passes (see the usage note above).
class ViewResources {
public:
  virtual ~ViewResources() = default;
  virtual HistoryPair& history(std::string_view key, float scale, std::uint32_t format) = 0;
  virtual ScratchTarget scratch(std::string_view key, float scale, std::uint32_t format) = 0;
  virtual bool reset() const = 0;
  virtual std::uint32_t depth() = 0;
  virtual std::uint32_t hdr() const = 0;
};

class PostView {
public:
  // `resources`: the renderer's, for views it runs passes on; a view made
  // without them has no histories or scratch targets of its own (history()
  // then gives one shared pair, scratch() nothing).
  PostView(ecs::Entity camera, std::int32_t order, Size size, std::uint32_t textures[2],
           std::uint32_t framebuffers[2], int* current, ViewResources* resources = nullptr)
      : camera_(camera), order_(order), size_(size), textures_(textures), framebuffers_(framebuffers),
        current_(current), resources_(resources) {}

  ecs::Entity camera() const { return camera_; }
  std::int32_t order() const { return order_; }
  Size size() const { return size_; }
  std::uint32_t format() const { return kPostFormat; }
  // The texture that holds the picture now.
  std::uint32_t current() const { return textures_[*current_]; }
  // Source and destination of one pass; the destination becomes current.
  PostWrite write() {
    const int src = *current_;
    *current_ = 1 - src;
    return PostWrite{textures_[src], framebuffers_[1 - src], textures_[1 - src]};
  }

  // The pass's history pair under `key` for this view, prepared for this
  // frame: previous() holds what it wrote last frame (transparent black on
  // the first frame, after a resize or a reset: empty() is then true).
  HistoryPair& history(std::string_view key, float scale = 1.0f, std::uint32_t format = kPostFormat);
  // The pass's scratch texture under `key`: the view's size times `scale`
  // (at least one pixel), in `format`.
  ScratchTarget scratch(std::string_view key, float scale = 1.0f, std::uint32_t format = kPostFormat);
  // True on the frame the view's targets were made anew (first frame, resize).
  bool history_reset() const { return resources_ ? resources_->reset() : true; }
  // The view's depth (GL_DEPTH_COMPONENT24, single-sampled; sample it
  // with texelFetch or a sampler without comparison), 0 without resources.
  std::uint32_t depth() { return resources_ ? resources_->depth() : 0; }
  // The view's HDR picture (linear RGBA16F) after bloom, before tone mapping.
  std::uint32_t hdr() const { return resources_ ? resources_->hdr() : 0; }

private:
  ecs::Entity camera_;
  std::int32_t order_ = 0;
  Size size_;
  std::uint32_t* textures_;
  std::uint32_t* framebuffers_;
  int* current_;
  ViewResources* resources_ = nullptr;
};

using PostPass = std::function<void(ecs::World&, PostView&)>;

// Which cameras a pass runs on (none: all of them).
using CameraFilter = std::function<bool(const ecs::World&, ecs::Entity camera)>;

struct PostPassOptions {
  CameraFilter cameras;
  // Called when a view this pass ran on is freed (its camera stopped
  // drawing or was despawned); the view's own histories are freed already.
  std::function<void(ecs::Entity camera)> view_released;
};

// A filter for the cameras that carry component C.
template <typename C>
CameraFilter cameras_with() {
  return [](const ecs::World& world, ecs::Entity camera) { return world.has<C>(camera); };
}

// Draws one triangle covering the viewport (a vertex shader such as
// assets/shaders/plein_ecran.glsl places it), with the renderer's empty
// vertex array (nothing is drawn without a renderer).
void draw_fullscreen_triangle();
namespace detail {
extern std::uint32_t g_fullscreen_vao;
}

}  // namespace gfx
