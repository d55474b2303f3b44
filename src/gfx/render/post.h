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
#include <cstdint>
#include <functional>
#include <string>

#include "ecs/entity.h"
#include "gfx/render/gl.h"
#include "gfx/window.h"

namespace ecs {
class World;
}

namespace gfx {

// Format of the view's colour textures: linear RGBA16F.
inline constexpr std::uint32_t kPostFormat = 0x881A;  // GL_RGBA16F

struct PostWrite {
  std::uint32_t source = 0;       // texture holding the current picture
  std::uint32_t framebuffer = 0;  // draws into the other texture
  std::uint32_t destination = 0;  // that texture
};

class PostView {
public:
  PostView(ecs::Entity camera, std::int32_t order, Size size, std::uint32_t textures[2],
           std::uint32_t framebuffers[2], int* current)
      : camera_(camera), order_(order), size_(size), textures_(textures), framebuffers_(framebuffers),
        current_(current) {}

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

private:
  ecs::Entity camera_;
  std::int32_t order_ = 0;
  Size size_;
  std::uint32_t* textures_;
  std::uint32_t* framebuffers_;
  int* current_;
};

using PostPass = std::function<void(ecs::World&, PostView&)>;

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

// Draws one triangle covering the viewport (a vertex shader such as
// assets/shaders/plein_ecran.glsl places it), with the renderer's empty
// vertex array (nothing is drawn without a renderer).
void draw_fullscreen_triangle();
namespace detail {
extern std::uint32_t g_fullscreen_vao;
}

}  // namespace gfx
