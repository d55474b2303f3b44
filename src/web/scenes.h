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

// "averse": a rain shower; landing drops leave growing rings.
struct Averse final : SceneAnim {
  struct Drop {
    float x = 0.0f, z = 0.0f;
    float height = 0.0f;  // above the ground
    float pace = 1.0f;    // own speed factor, 0.8 to 1.2
  };
  struct Splash {
    std::uint32_t band = 0;  // under the landing point
    float x = 0.0f, z = 0.0f;
    float age = 2.0f;  // grows by 1.6 a second; 1 and more draws nothing
  };
  std::vector<Drop> drops;        // in build order
  std::vector<Splash> splashes;   // fixed slots, reused in turn
  ShapeBatch drop_batch;          // one shape: the streak
  ShapeBatch splash_batch;        // one shape: the flat ring
  std::uint32_t next_splash = 0;  // the slot the next landing writes
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_averse(BuildCtx& ctx);
void animate_averse(Averse& state, const FrameCtx& frame, AnimWorld& world);

// "lanternes": glowing boxes rising from a disc, with their reflections.
struct Lanternes final : SceneAnim {
  struct Lantern {
    std::uint32_t band = 0;  // 0 to 59
    float x = 0.0f, z = 0.0f;
    float y = 0.0f;      // height
    float rise = 0.25f;  // climbing speed
    float phase = 0.0f;  // 0 to 6
  };
  std::vector<Lantern> lanterns;  // in build order
  ShapeBatch bodies;
  ShapeBatch reflections;  // mirrored below y = 0, written empty when off
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_lanternes(BuildCtx& ctx);
void animate_lanternes(Lanternes& state, const FrameCtx& frame, AnimWorld& world);

// "prairie": grass blades and flowers swaying in the wind, fireflies above.
struct Prairie final : SceneAnim {
  struct Blade {
    std::uint32_t band = 0;  // 0 to 59, outward from the centre
    float x = 0.0f, z = 0.0f;
    float height = 1.0f;  // height factor, 0.4 to 1
    float phase = 0.0f;   // 0 to 6, also the blade's turn about Y
    float turn_c = 1.0f, turn_s = 0.0f;  // cos and sin of the phase, made at build
  };
  struct Firefly {
    glm::vec3 rest{0.0f};
    float phase = 0.0f;
  };
  std::vector<Blade> blades;  // in build order
  ShapeBatch grass_batch;     // one shape: the blade
  std::vector<Firefly> fireflies;  // 300 rest positions
  std::vector<glm::vec3> firefly_points;  // this frame's positions, storage reused
  gfx::Handle<gfx::Mesh> firefly_mesh;
  gfx::Handle<WebMat> firefly_material;
  ecs::Entity firefly_entity;
  float gust = 0.0f;       // current gust strength
  float last_beat = 0.0f;  // beat envelope of the previous frame
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_prairie(BuildCtx& ctx);
void animate_prairie(Prairie& state, const FrameCtx& frame, AnimWorld& world);

// "tambour": 36 slices of radial bars holding the spectrum, flying toward
// the camera and refilled when they pass it.
struct Tambour final : SceneAnim {
  struct Slice {
    std::vector<float> heights;  // one per bar
    float z = 0.0f;
  };
  std::vector<Slice> slices;  // 36, in build order
  ShapeBatch batch;           // one shape: the bar
  std::uint32_t rings = 1;    // 1 to 3
  std::uint32_t bars = 4;     // per ring, at least 4
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_tambour(BuildCtx& ctx);
void animate_tambour(Tambour& state, const FrameCtx& frame, AnimWorld& world);

}  // namespace scenes

}  // namespace web
