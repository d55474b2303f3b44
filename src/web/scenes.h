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
#include <span>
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

// "constellation": points on a sphere, torus or cube breathing with the
// bands; links between near points in wire looks.
struct Constellation final : SceneAnim {
  std::vector<glm::vec3> points;  // base positions, radius about 1
  std::vector<float> phases;      // |y| of each point: picks its band
  std::vector<glm::vec3> drawn;   // this frame's points, storage reused
  gfx::Handle<gfx::Mesh> point_mesh;
  gfx::Handle<WebMat> point_material;
  std::optional<gfx::Handle<gfx::Mesh>> link_mesh;  // wire looks only
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_constellation(BuildCtx& ctx);
// Index pairs (i, k), i < k, of the points closer than the square root of
// `limit` (squared distance strictly below it), i then k ascending.
std::vector<std::uint32_t> near_pairs(std::span<const glm::vec3> points, float limit);
void animate_constellation(Constellation& state, const FrameCtx& frame, AnimWorld& world);

// "eclats": shards thrown out from a turning core.
struct Eclats final : SceneAnim {
  struct Shard {
    std::uint32_t band = 0;  // 0 to 59
    glm::vec3 direction{0.0f, 1.0f, 0.0f};  // unit
    float distance = 1.3f;
    glm::vec3 axis{0.0f, 1.0f, 0.0f};  // unit
    float spin = 0.0f;  // rad/s
    float size = 0.25f;
  };
  std::vector<Shard> shards;  // in build order
  ShapeBatch shard_batch;
  ShapeBatch core_batch;
  float angle_x = 0.0f, angle_y = 0.0f;  // the core's angles
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_eclats(BuildCtx& ctx);
void animate_eclats(Eclats& state, const FrameCtx& frame, AnimWorld& world);

// "essaim": a swarm drifting in a flow field about a surface.
struct Essaim final : SceneAnim {
  std::vector<glm::vec3> positions;   // one per individual
  std::vector<glm::vec3> velocities;  // zero at build
  std::vector<std::uint32_t> bands;   // 0 to 59
  ShapeBatch batch;                   // one shape: the individual
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_essaim(BuildCtx& ctx);
void animate_essaim(Essaim& state, const FrameCtx& frame, AnimWorld& world);

// "geode": crystals on the inside of a sphere of radius 6.
struct Geode final : SceneAnim {
  struct Crystal {
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};  // takes -Y to the outward direction
    glm::mat3 axes{1.0f};                            // its matrix, made at build
    std::uint32_t band = 0;                          // 0 to 59
    glm::vec3 position{0.0f};
    float length = 1.0f;  // length factor
    float width = 1.0f;   // width factor
  };
  std::vector<Crystal> crystals;  // in build order
  ShapeBatch batch;               // one shape: the crystal
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_geode(BuildCtx& ctx);
void animate_geode(Geode& state, const FrameCtx& frame, AnimWorld& world);

// The straight prism of the regular n-gon of circumradius r between z -0.5
// and 0.5 (n at least 1): per side its face (4 vertices) and its two cap
// triangles (3 each, the centre repeated), 10 vertices and 12 indices.
Shape polygon_tile(float r, std::uint32_t n);

// "mur": a wall of prisms pushed out by the spectrum and a beat ring.
struct Mur final : SceneAnim {
  std::vector<glm::vec2> cells;  // tile centres, in build order
  ShapeBatch batch;              // one shape: the tile
  glm::vec2 origin{0.0f};        // of the bands and of the beat ring
  float last_beat = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_mur(BuildCtx& ctx);
void animate_mur(Mur& state, const FrameCtx& frame, AnimWorld& world);

// "systeme": a sun, planets, moons, trails and a belt.
struct Systeme final : SceneAnim {
  struct Planet {
    std::uint32_t band = 0;  // 7 i for planet i
    float orbit = 1.0f;      // R
    float phase = 0.0f;      // radians
    float spin = 0.0f;       // seconds
    float omega = 0.0f;      // rad/s
  };
  glm::quat tilt{0.9971888f, 0.0749297f, 0.0f, 0.0f};  // 0.15 rad about X
  ShapeBatch sun;
  ShapeBatch planets;  // shape i: planet i; the last shape: the moon
  ShapeBatch ring;
  std::vector<Planet> orbits;  // in planet order
  gfx::Handle<gfx::Mesh> trail_mesh;
  std::vector<glm::vec3> trail_points;   // storage reused frame to frame
  std::vector<glm::vec4> trail_colours;
  ecs::Entity belt;
  float belt_angle = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_systeme(BuildCtx& ctx);
void animate_systeme(Systeme& state, const FrameCtx& frame, AnimWorld& world);

// "gyroide": a flight through a periodic surface drawn by shading mode 8
// on one quad.
struct Gyroide final : SceneAnim {
  gfx::Handle<WebMat> material;
  float position = 0.0f;  // travel position: starts at 0 and only decreases
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_gyroide(BuildCtx& ctx);
void animate_gyroide(Gyroide& state, const FrameCtx& frame, AnimWorld& world);

// "champ": a square grid of points lifted into waves by shading mode 6.
struct Champ final : SceneAnim {
  gfx::Handle<WebMat> material;
  float phase = 0.0f;       // wave phase: starts at 0 and only grows
  std::uint32_t side = 0;   // points per side of the grid
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
// Points per side for a density choice: 140, 240, then 340 from 2 on.
std::uint32_t champ_side(std::uint64_t density);
AnimBox build_champ(BuildCtx& ctx);
void animate_champ(Champ& state, const FrameCtx& frame, AnimWorld& world);

// "ocean": a water plane (shading mode 4) under a sky dome (mode 5).
struct Ocean final : SceneAnim {
  gfx::Handle<WebMat> water;
  gfx::Handle<WebMat> sky;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_ocean(BuildCtx& ctx);
void animate_ocean(Ocean& state, const FrameCtx& frame, AnimWorld& world);

// "relief": a scrolling landscape of the spectrum (terrain mode 3) before
// a backdrop (mode 7).
struct Relief final : SceneAnim {
  std::vector<float> heights;     // m o, row by row, m per row; row 0 farthest
  std::vector<glm::vec3> base;    // the grid's own positions (z 0)
  std::vector<float> row;         // the row being made, storage reused
  gfx::Handle<gfx::Mesh> terrain_mesh;
  gfx::Handle<WebMat> terrain_material;
  gfx::Handle<WebMat> backdrop_material;
  std::uint32_t m = 0, o = 0;  // columns and rows of vertices
  float acc = 0.0f;            // scaled time not yet turned into rows
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
// Columns and rows for a resolution choice: 55 x 35, 110 x 70, then
// 165 x 105 from 2 on.
glm::uvec2 relief_grid(std::uint64_t res);
// The height of column k of m of a new row, before "hauteur".
float relief_height(std::uint32_t k, std::uint32_t m, std::uint64_t style, const std::array<float, 64>& spectrum,
                    float time, float reactivity);
AnimBox build_relief(BuildCtx& ctx);
void animate_relief(Relief& state, const FrameCtx& frame, AnimWorld& world);

// "hyperespace": stars rushing along Z before a nebula backdrop (mode 7).
struct Hyperespace final : SceneAnim {
  struct Star {
    std::uint32_t band = 0;  // 0 to 59
    float x = 0.0f, y = 0.0f;
    float z = 0.0f;  // grows as the star comes near; from -80 to 3
  };
  std::vector<Star> stars;  // in build order
  ShapeBatch batch;         // one shape: the star
  gfx::Handle<WebMat> backdrop;
  bool streaks = true;  // the streak of "forme" 0, stretched along Z
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_hyperespace(BuildCtx& ctx);
void animate_hyperespace(Hyperespace& state, const FrameCtx& frame, AnimWorld& world);

// "trou-noir": a black horizon with a ring facing the camera, a disk and a
// halo of particles placed by shading mode 9 from their seeds, and two
// jets along the disk's axis.
struct TrouNoir final : SceneAnim {
  gfx::Handle<WebMat> ring_material;
  gfx::Handle<WebMat> disk_material;
  gfx::Handle<WebMat> halo_material;
  ecs::Entity disk, halo, ring, horizon, jets;
  float spin = 0.0f;  // the jets' turn, radians: grows without bound
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_trou_noir(BuildCtx& ctx);
void animate_trou_noir(TrouNoir& state, const FrameCtx& frame, AnimWorld& world);

// "meduse": jellyfish (a dome of shading mode 10 and a fringe of line
// tentacles each) in a cloud of turning dust.
struct Meduse final : SceneAnim {
  struct Jellyfish {
    gfx::Handle<gfx::Mesh> tentacle_mesh;  // T x 60 line vertices
    ecs::Entity group;                     // parent of the dome and the tentacles
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float phase = 0.0f;
    float scale = 1.0f;
  };
  struct Tentacle {
    std::uint32_t band = 0;  // 0 to 59
    float angle = 0.0f;      // about the dome's axis
    float reach = 1.0f;
    float length = 2.5f;
    float offset = 0.0f;     // wave phase
    float angle_c = 1.0f, angle_s = 0.0f;  // cos and sin of the angle, made at build
  };
  std::vector<Jellyfish> jellyfish;  // in build order
  std::vector<Tentacle> tentacles;   // shared by every jellyfish
  gfx::Handle<WebMat> bell_material;
  ecs::Entity dust;
  float dust_angle = 0.0f;
  std::vector<glm::vec3> points;   // one jellyfish's tentacle lines, storage reused
  std::vector<glm::vec4> colours;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_meduse(BuildCtx& ctx);
void animate_meduse(Meduse& state, const FrameCtx& frame, AnimWorld& world);

}  // namespace scenes

}  // namespace web
