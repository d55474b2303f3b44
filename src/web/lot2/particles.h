#pragma once
// The second set's kinds of glowing particles, each drawn as billboards
// (and "flux" with its trails as lines): smoke, a flow, a vortex,
// fireflies, a fire, golden-angle dots and falling code.
//
//   std::optional<web::AnimBox> a = web::lot2::build_particle_kind("feu", ctx);  // none for other ids
//
// Counts are read no higher than the catalogue's max and divisors no lower
// than its min; a step that would leave a particle not finite (a stored
// value past every range) leaves it where it was.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "web/lot2/mesh.h"
#include "web/lot2/noise.h"
#include "web/scene.h"

namespace web::lot2 {

// The arm of one of this file's kinds, or none for any other id.
std::optional<AnimBox> build_particle_kind(std::string_view id, BuildCtx& ctx);

// "fumee": a column of smoke reborn at its source.
struct SmokeParticle {
  glm::vec3 position{0.0f};
  float age = 0.0f;
  float life = 5.0f;
};
struct FumeeState final : SceneAnim {
  std::vector<SmokeParticle> particles;
  DynMesh dots;
  FlowField flow;
  std::vector<glm::vec3> flow_at, flow_out;  // this frame's points and their flow
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_fumee(BuildCtx& ctx);
void animate_fumee(FumeeState& state, const FrameCtx& frame, AnimWorld& world);
// Where particle i is reborn: source 1 a line, 2 a circle, other a point.
glm::vec3 smoke_source(std::uint64_t source, std::size_t i);

// "flux": particles carried by the flow field, each listening to a band.
struct FluxAnim final : SceneAnim {
  std::vector<glm::vec3> positions;
  std::vector<std::uint64_t> bands;  // 0 to 59
  DynMesh points;
  DynMesh lines;
  FlowField flow;
  std::vector<glm::vec3> velocities;  // this frame's flow at each particle
  float boost = 0.0f;
  float last_beat = 0.0f;
  std::vector<Billboard> billboards;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_flux(BuildCtx& ctx);
void animate_flux(FluxAnim& state, const FrameCtx& frame, AnimWorld& world);

// "vortex": dots spiralling down a funnel.
struct VortexParticle {
  float radius = 1.0f;
  float angle = 0.0f;
  float height = 0.0f;
  std::size_t band = 0;
};
struct VortexAnim final : SceneAnim {
  std::vector<VortexParticle> particles;
  DynMesh mesh;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_vortex(BuildCtx& ctx);
void animate_vortex(VortexAnim& state, const FrameCtx& frame, AnimWorld& world);

// "lucioles": fireflies blinking on their own cycles, pulled together by
// strong beats.
struct LuciolesAnim final : SceneAnim {
  std::vector<glm::vec3> positions;
  std::vector<float> phases;  // in [0, 1)
  DynMesh mesh;
  float last_beat = 0.0f;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_lucioles(BuildCtx& ctx);
void animate_lucioles(LuciolesAnim& state, const FrameCtx& frame, AnimWorld& world);

// "feu": flames rising from a hearth at a rate that follows the bass, and
// sparks thrown by the treble.
struct FireParticle {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float age = 0.0f;
  bool spark = false;
};
struct FeuAnim final : SceneAnim {
  std::vector<FireParticle> particles;  // never more than capacity
  DynMesh mesh;
  std::size_t capacity = 10;
  float accumulator = 0.0f;  // the fraction of a particle still to emit, in [0, 1)
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_feu(BuildCtx& ctx);
void animate_feu(FeuAnim& state, const FrameCtx& frame, AnimWorld& world);

// "fibonacci": dots by the golden-angle rule on a sphere, disc or cone.
struct FibonacciAnim final : SceneAnim {
  bool beat_seen = false;
  std::uint32_t last_beats = 0;
  DynMesh points;
  std::size_t count = 10;
  float opening = 0.0f;
  float last_beat_env = 0.0f;
  float random_angle = 0.0f;  // degrees, 0 until drawn
  float angle = 0.0f;         // degrees, 0 until set
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_fibonacci(BuildCtx& ctx);
void animate_fibonacci(FibonacciAnim& state, const FrameCtx& frame, AnimWorld& world);

// "pluie-code": falling columns of dot glyphs with a bright head.
struct CodeColumn {
  std::size_t length = 8;  // 8 to 25 glyphs
  float x = 0.0f;
  float y = 0.0f;  // height of the head glyph
  std::uint32_t seed = 0;
};
struct PluieCodeAnim final : SceneAnim {
  std::vector<CodeColumn> columns;
  DynMesh points;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_pluie_code(BuildCtx& ctx);
void animate_pluie_code(PluieCodeAnim& state, const FrameCtx& frame, AnimWorld& world);
// The bits of glyph j of a column (0, 3, 6 and 9 are used).
std::uint32_t code_glyph(std::uint32_t seed, std::uint32_t j, std::uint32_t clock);

}  // namespace web::lot2
