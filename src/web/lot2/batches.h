#pragma once
// The second set's kinds made of many copies of small solids, each drawn as
// one web::ShapeBatch (flat in mode 1, or lit by the scene's lights in mode
// 0), and the state each animator keeps between frames.
//
//   std::optional<web::AnimBox> a = web::lot2::build_batch_kind("cristaux", ctx);  // none for other ids
//
// Counts are read no higher than the catalogue's max; lists that grow with
// the beats (flashes, shards, meteors) have a bound of their own, so that
// beats while paused, which add but never age, cannot grow them for ever.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "web/batch.h"
#include "web/lot2/mesh.h"
#include "web/scene.h"

namespace web::lot2 {

// The arm of one of this file's kinds, or none for any other id.
std::optional<AnimBox> build_batch_kind(std::string_view id, BuildCtx& ctx);

// The shape moved by `by` (normals and indices as they are).
Shape shifted(Shape shape, const glm::vec3& by);

// "polyedres": up to five nested regular solids turning at their own rates,
// springing apart on the beat.
struct PolyedresState final : SceneAnim {
  ShapeBatch batch;
  std::size_t count = 1;  // 1 to 5
  float unfold = 0.0f;
  float last_beat = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_polyedres(BuildCtx& ctx);
void animate_polyedres(PolyedresState& state, const FrameCtx& frame, AnimWorld& world);
// The five solids of one order (reversed: the small ones outside), the
// tetrahedron, cube, icosahedra and dodecahedron.
std::vector<Shape> polyedres_shapes(bool reversed);

// "lasers": thin beams from a rig above the scene in four patterns, over a
// drifting haze.
struct LasersAnim final : SceneAnim {
  std::vector<glm::vec3> haze;  // 600, fixed at build
  ShapeBatch beams;
  DynMesh haze_mesh;
  std::size_t count = 1;     // beams, 1 to 32
  std::uint64_t pattern = 0;  // 0 fan, 1 crossing, 2 tunnel, 3 sweep
  float last_beat = 0.0f;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_lasers(BuildCtx& ctx);
void animate_lasers(LasersAnim& state, const FrameCtx& frame, AnimWorld& world);

// "strobo": circles, squares or triangles flashing out from the centre on
// the beats.
struct Flash {
  std::uint64_t shape = 0;  // 0 circle, 1 square, 2 triangle
  float size = 0.05f;
  bool side = true;  // colour A, else colour B
};
struct StroboAnim final : SceneAnim {
  static constexpr std::size_t kMaxFlashes = 256;  // the oldest leave first
  std::vector<Flash> flashes;
  ShapeBatch batch;
  std::uint64_t mode = 3;  // a shape index, or 3 for the mix
  std::uint64_t beat_count = 0;
  float last_beat = 0.0f;
  bool filled = false;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_strobo(BuildCtx& ctx);
void animate_strobo(StroboAnim& state, const FrameCtx& frame, AnimWorld& world);

// "cristaux": crystals growing with their bands; after a calm passage a
// strong beat makes them collapse and throw shards.
struct Crystal {
  glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 position{0.0f};
  std::uint64_t band = 0;  // 0 to 59
};
struct Shard {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
};
struct CristauxAnim final : SceneAnim {
  std::vector<Crystal> crystals;
  std::vector<float> heights;
  std::vector<Shard> shards;  // at most 16 per crystal, the oldest leave first
  ShapeBatch batch;
  DynMesh shard_mesh;
  float flash = 0.0f;
  float last_beat = 0.0f;
  float calm = 0.0f;
  std::vector<Billboard> billboards;
  std::size_t max_shards() const { return 16 * crystals.size(); }
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_cristaux(BuildCtx& ctx);
void animate_cristaux(CristauxAnim& state, const FrameCtx& frame, AnimWorld& world);

// "egaliseur": a spectrogram of bars, new rows in front, older rows
// receding and fading.
struct EgaliseurAnim final : SceneAnim {
  std::vector<float> history;  // depth rows of bar_count values, a ring from `head`
  std::size_t head = 0;        // where row 0 (the newest) starts, in rows
  std::size_t depth = 4;       // rows, 4 to 60
  ShapeBatch batch;
  std::size_t bar_count = 4;  // 4 to 64
  float accumulator = 0.0f;
  float flash = 0.0f;
  float last_beat = 0.0f;
  bool points = false;
  std::vector<float> fresh;  // this frame's new row
  // Row k (0 the newest), bar_count values.
  const float* row(std::size_t k) const { return history.data() + ((head + k) % depth) * bar_count; }
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_egaliseur(BuildCtx& ctx);
void animate_egaliseur(EgaliseurAnim& state, const FrameCtx& frame, AnimWorld& world);
// A closed cylinder of radius 0.5 from y = 0 to 1: per segment a side quad
// and one triangle of each cap.
Shape closed_cylinder(std::uint32_t segments);

// "verre": translucent glass pieces floating and turning, each swelling with
// its band.
struct GlassPiece {
  std::uint64_t band = 0;
  glm::vec3 position{0.0f};
  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  float speed = 0.3f;
};
struct VerreAnim final : SceneAnim {
  std::vector<GlassPiece> pieces;
  ShapeBatch batch;
  gfx::Handle<WebMat> material;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_verre(BuildCtx& ctx);
void animate_verre(VerreAnim& state, const FrameCtx& frame, AnimWorld& world);

// "glitch-3d": a shell of small cubes whose horizontal slices jump sideways
// on the beats.
struct Glitch3dAnim final : SceneAnim {
  std::vector<glm::vec3> cubes;
  std::array<float, 40> slices{};
  ShapeBatch batch;
  float last_beat = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_glitch_3d(BuildCtx& ctx);
void animate_glitch_3d(Glitch3dAnim& state, const FrameCtx& frame, AnimWorld& world);
// The lattice points of a shape (0 sphere, 1 cube, other torus) for a cube
// size (0 big, 1 medium, 2 fine, other medium), and the lattice step.
std::vector<glm::vec3> glitch_lattice(std::uint64_t shape, std::uint64_t size, float& step);
// The slice of a height: slices 0.1 high from y = -2, those below in slice
// 0, those from 1.9 up in slice 39 (not a number: 0).
std::size_t glitch_slice(float y);

// "meteores": streaks shooting diagonally across the picture.
struct Meteor {
  glm::vec3 position{0.0f};
  glm::vec2 signs{1.0f, -1.0f};  // directions of travel along x and y
};
struct MeteoresAnim final : SceneAnim {
  std::vector<Meteor> meteors;
  ShapeBatch batch;
  std::size_t capacity = 2;  // 2 to 300
  float accumulator = 0.0f;  // meteors owed
  float last_beat = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_meteores(BuildCtx& ctx);
void animate_meteores(MeteoresAnim& state, const FrameCtx& frame, AnimWorld& world);

// "petales": petals, leaves or confetti falling and fluttering.
struct Petal {
  glm::vec3 position{0.0f};
  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  float spin = 0.0f;
};
struct PetalesAnim final : SceneAnim {
  std::vector<Petal> petals;
  ShapeBatch batch;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_petales(BuildCtx& ctx);
void animate_petales(PetalesAnim& state, const FrameCtx& frame, AnimWorld& world);

// "boule": a turning mirror ball throwing light spots, with optional beams.
struct BouleAnim final : SceneAnim {
  std::vector<glm::vec3> tiles;  // unit directions
  std::vector<glm::vec3> stars;  // unit directions of the spots
  ShapeBatch batch;
  bool beat_seen = false;
  std::uint32_t last_beats = 0;
  DynMesh points;
  DynMesh lines;
  float spin = 0.0f;
  float flash = 0.0f;
  std::vector<Billboard> dots;
  std::vector<Segment> beams;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_boule(BuildCtx& ctx);
void animate_boule(BouleAnim& state, const FrameCtx& frame, AnimWorld& world);

// "pixels": a scrolling pixel-art landscape under a sun or a moon.
struct PixelsAnim final : SceneAnim {
  ShapeBatch batch;
  std::uint64_t pixels = 1;  // 0 big, 1 medium, 2 fine (and above)
  float flash = 0.0f;
  float last_beat_env = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_pixels(BuildCtx& ctx);
void animate_pixels(PixelsAnim& state, const FrameCtx& frame, AnimWorld& world);
// Columns and rows of the grid for a pixel size (0 40 x 23, 1 64 x 36, 2 and
// above 96 x 54).
glm::uvec2 pixels_grid(std::uint64_t pixels);
// The column scrolled by `scroll`, in wrapping 32-bit arithmetic.
inline std::int32_t scrolled_column(std::int32_t column, std::int32_t scroll) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(column) + static_cast<std::uint32_t>(scroll));
}

}  // namespace web::lot2
