#pragma once
// The builders of the library's kinds and the animators they return.
//
//   web::AnimBox anim = web::lot2::build(kind, ctx).value_or(...);  // second set first
//   web::AnimBox anim = web::scenes::build(kind, ctx);               // then the first set
//
// web::scenes::build dispatches on the exact kind id (case, length and
// hyphens count); an id it does not know builds nothing and gets the shared
// no-op animator, which is never allocated.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "web/batch.h"
#include "web/scene.h"

namespace web {

namespace lot2 {
// The second set's builder: none for an id it does not build (it leaves
// the context untouched then).
std::optional<AnimBox> build(std::string_view kind, BuildCtx& ctx);
}  // namespace lot2

namespace scenes {

AnimBox build(std::string_view kind, BuildCtx& ctx);

// "tunnel": rings flying toward the camera along -Z.
struct Tunnel final : SceneAnim {
  std::vector<float> depths;  // z of each ring, in ring order
  ShapeBatch batch;           // one shape: the ring
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_tunnel(BuildCtx& ctx);
void animate_tunnel(Tunnel& state, const FrameCtx& frame, AnimWorld& world);

// "orbites": concentric rings rocking on waves.
struct Orbites final : SceneAnim {
  ShapeBatch batch;  // shape i is ring i, ring 0 innermost
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_orbites(BuildCtx& ctx);
void animate_orbites(Orbites& state, const FrameCtx& frame, AnimWorld& world);

// "asteroides": tumbling rocks streaming toward the camera.
struct Asteroides final : SceneAnim {
  struct Rock {
    std::uint32_t band = 0;  // 0 to 59
    glm::vec3 position{0.0f};
    float size = 1.0f;        // 0.1 to 1
    glm::vec3 axis{0.0f, 1.0f, 0.0f};  // unit length
    float rate = 0.0f;        // tumbling speed, 0 to 2 rad/s
  };
  std::vector<Rock> rocks;  // in build order
  ShapeBatch batch;         // one shape: the rock
  ecs::Entity stars;        // points of the star sphere
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_asteroides(BuildCtx& ctx);
void animate_asteroides(Asteroides& state, const FrameCtx& frame, AnimWorld& world);

}  // namespace scenes

}  // namespace web
