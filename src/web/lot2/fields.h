#pragma once
// The second set's kinds that recompute a field or a fixed set of points
// every frame: a reaction-diffusion pattern and a drifting nebula shown as
// the vertex colours of a grid, a surface pushed out by the spectrum, a
// point cloud in a shape or taken from the user's picture, and the user's
// words in dot-matrix letters.
//
//   std::optional<web::AnimBox> a = web::lot2::build_field_kind("turing", ctx);  // none for other ids
//
// Counts are read no higher than the catalogue's max and divisors no lower
// than its min; a picture file is read only when it is a regular file of
// sane size, and a word is drawn up to its first 256 characters.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/image.h"
#include "web/batch.h"
#include "web/lot2/mesh.h"
#include "web/scene.h"

namespace web::lot2 {

// The arm of one of this file's kinds, or none for any other id.
std::optional<AnimBox> build_field_kind(std::string_view id, BuildCtx& ctx);

// NaN gives 0. A max then a min, one instruction each, so that the inner
// columns of a field vectorise (core::clamp01 goes through fmin and fmax,
// which keep NaN's own rules).
inline float clamp01(float x) {
  const float lo = x > 0.0f ? x : 0.0f;
  return lo < 1.0f ? lo : 1.0f;
}

// "turing": a Gray-Scott reaction on a wrapping 128 x 72 grid, shown as the
// colours of a 127 x 71 cell panel.
inline constexpr std::size_t kTuringCols = 128;
inline constexpr std::size_t kTuringRows = 72;
inline constexpr std::size_t kTuringCells = kTuringCols * kTuringRows;

namespace a {
// The nine-point Laplacian of g at (row, col) with its wrapped neighbour
// rows and columns: sides weigh 0.2, corners 0.05, the cell -1.
float laplacian(std::span<const float> g, std::size_t row, std::size_t col, std::size_t up, std::size_t down,
                std::size_t left, std::size_t right);
}  // namespace a

struct TuringAnim final : SceneAnim {
  std::vector<float> u, v;            // kTuringCells each, in [0, 1]
  std::vector<float> next_u, next_v;  // the step being computed, swapped in
  GridMesh grid;
  float last_beat = 0.0f;
  std::vector<glm::vec4> colours;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_turing(BuildCtx& ctx);
void animate_turing(TuringAnim& state, const FrameCtx& frame, AnimWorld& world);
// Sets v to 1 on the side x side block from (row, col), wrapping both ways.
void turing_drop(std::vector<float>& v, std::size_t row, std::size_t col, std::size_t side);
// One Jacobi step of both grids with feed f, kill k (K of the reaction:
// the kill plus the feed) and the two diffusion rates.
void turing_step(TuringAnim& state, float feed, float kill, float du, float dv);

// "nebuleuse": a domain-warped cloud of value noise over a 160 x 90 grid,
// and 400 twinkling stars in front.
struct NebuleuseAnim final : SceneAnim {
  std::vector<glm::vec3> stars;  // 400, fixed at build
  GridMesh grid;
  DynMesh star_mesh;
  std::vector<glm::vec4> colours;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_nebuleuse(BuildCtx& ctx);
void animate_nebuleuse(NebuleuseAnim& state, const FrameCtx& frame, AnimWorld& world);
// The three-octave sum 0.55 n(q) + 0.3 n(2.03 q + 7.1) + 0.15 n(4.1 q - 3.3).
float nebula_octaves(const glm::vec3& q);

// "sphere-pulsante": a sphere, rounded cube or torus whose vertices the
// spectrum pushes out along their normals.
struct SpherePulsanteAnim final : SceneAnim {
  Shape shape;   // at rest
  DynMesh surface;
  bool smooth = false;
  Geometry geometry;                   // smooth frames, storage kept
  std::vector<ColoredPoint> points;    // faceted frames
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_sphere_pulsante(BuildCtx& ctx);
void animate_sphere_pulsante(SpherePulsanteAnim& state, const FrameCtx& frame, AnimWorld& world);
// The spike of a vertex: the spectrum at its latitude times the moving
// noise, made sharper (3 h^3) when spiky.
float pulse_spike(const std::array<float, 64>& spectrum, const glm::vec3& normal, float e, bool spiky);

struct PointTint {
  std::uint32_t own = 0;  // 1: the point keeps its picture colour
  glm::vec3 colour{0.0f};
};

// "nuage": points in a shape, or sampled from the user's picture, blown out
// by the bass.
struct NuageAnim final : SceneAnim {
  std::vector<glm::vec3> home;
  std::vector<PointTint> tints;
  std::vector<glm::vec3> offsets;
  std::vector<glm::vec3> directions;
  DynMesh points;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_nuage(BuildCtx& ctx);
void animate_nuage(NuageAnim& state, const FrameCtx& frame, AnimWorld& world);

// The cloud's points sampled from a decoded picture (about 4 n pixels
// looked at): positions with the larger side 3.6 units, colours; empty when
// no pixel is kept (transparent, or opaque near-black).
struct Candidate {
  glm::vec3 position{0.0f};
  glm::vec3 colour{0.0f};
};
std::vector<Candidate> picture_candidates(const gfx::Image& picture, std::size_t n);

// "typo": the scene's words, one at a time, in 5 x 7 dot-matrix letters.
inline constexpr std::size_t kTypoMaxChars = 256;  // drawn of a word
inline constexpr std::array<std::string_view, 10> DEFAULT_WORDS{"BEAT", "DROP", "BASS", "LIVE", "LOUD",
                                                               "BOOM", "HIGH", "MOVE", "WOW",  "DANCE"};
// Seven planes of 188 row masks, for the codes 33 to 220 (bit 4 the
// leftmost of five columns).
extern const std::array<std::array<std::uint8_t, 188>, 7> GLYPHS;
// The seven rows of a code point's glyph; all 0 for one it has none of.
std::array<std::uint8_t, 7> glyph_rows(char32_t c);
// The words of a text: split at Unicode white space, upper-cased with full
// case mapping, each kept to its first kTypoMaxChars characters; the
// default words when there is none.
std::vector<std::u32string> typo_words(std::string_view text);

struct TypoAnim final : SceneAnim {
  ShapeBatch batch;  // shape 0 blocks, 1 points
  std::uint32_t word = 0;
  float hit = 0.0f;
  float typed = 0.0f;
  float last_beat = 0.0f;
  // The words of the text last seen, made again only when it changes.
  std::optional<std::string> text;
  std::vector<std::u32string> words;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_typo(BuildCtx& ctx);
void animate_typo(TypoAnim& state, const FrameCtx& frame, AnimWorld& world);

}  // namespace web::lot2
