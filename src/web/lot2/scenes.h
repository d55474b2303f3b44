#pragma once
// The second set's kinds: the dispatch of web::lot2::build and, per kind,
// the state its animator keeps between frames.
//
//   std::optional<web::AnimBox> a = web::lot2::build("cordes", ctx);  // none for an id it does not build
//
// Every arm reads its counts no higher than the catalogue's max (after the
// kind's own floor), so a stored 1e9 builds the largest scene, and reads a
// number it divides by no lower than the catalogue's min; stored values are
// never changed.
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "web/lot2/mesh.h"
#include "web/scene.h"

namespace web::lot2 {

// The row of web::lot2::KINDS with exactly that id (case and length
// included), or none.
std::optional<std::size_t> kind_row(std::string_view id);
// The fly-through index of a row (rows 44 to 53 are the ten "esp-" kinds),
// or none for the other rows.
std::optional<float> fly_index(std::size_t row);

// The spectrum read at a fractional band u (0 to 63), linear between the
// two neighbouring bands, the upper one capped at 63; u outside the range
// (or not a number) reads the nearest end.
inline float spectrum_at(const std::array<float, 64>& spectrum, float u) {
  if (!(u > 0.0f)) return spectrum[0];
  if (!(u < 63.0f)) return spectrum[63];
  const float fl = std::floor(u);
  const std::size_t i = static_cast<std::size_t>(fl);
  const float t = u - fl;
  return spectrum[i] * (1.0f - t) + spectrum[i + 1] * t;
}

// A beat onset: the envelope above the threshold after a frame at or below
// it. `last` takes the new value in every case.
inline bool rising(float& last, float beat, float threshold) {
  const bool up = beat > threshold && last <= threshold;
  last = beat;
  return up;
}

// "cordes": vibrating strings, each loud with its own part of the spectrum.
struct CordesState final : SceneAnim {
  std::array<float, 64> levels{};  // smoothed loudness per string
  DynMesh lines;
  std::uint32_t count = 2;        // strings, 2 to 64
  std::uint64_t orientation = 0;  // 0 vertical, 1 horizontal, 2 rays, other vertical
  float kick = 0.0f;
  float last_beat = 0.0f;
  std::vector<Segment> segments;  // this frame's, storage kept
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_cordes(BuildCtx& ctx);
void animate_cordes(CordesState& state, const FrameCtx& frame, AnimWorld& world);

// Frequency ratios (x, y, z) of the Lissajous figures, in turn.
inline constexpr std::array<glm::vec3, 6> FIGURES{{{3, 2, 1}, {5, 4, 3}, {3, 4, 5}, {1, 2, 3}, {5, 6, 4}, {2, 3, 7}}};

// "lissajous": 3D Lissajous curves as fading trails or dots; the figure
// moves on with the beat.
struct LissajousState final : SceneAnim {
  DynMesh lines;
  DynMesh dots;
  std::uint32_t count = 1;  // curves, 1 to 6
  std::uint32_t figure = 0;
  float morph = 1.0f;
  float last_beat = 0.0f;
  std::vector<Segment> segments;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_lissajous(BuildCtx& ctx);
void animate_lissajous(LissajousState& state, const FrameCtx& frame, AnimWorld& world);

// "rubans": twisting ribbons along a calm, nervous or spiral path.
struct RubansState final : SceneAnim {
  DynMesh surfaces;  // spawn_preset 0
  DynMesh edges;     // spawn_lines
  std::uint32_t count = 1;  // ribbons, 1 to 8
  std::vector<ColoredPoint> points, row_a, row_b;
  std::vector<std::uint32_t> indices;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_rubans(BuildCtx& ctx);
void animate_rubans(RubansState& state, const FrameCtx& frame, AnimWorld& world);

// "aurore": curtains of northern light waving in depth, a light wave
// crossing them on each beat, an optional reflection, stars behind.
struct AuroreState final : SceneAnim {
  std::vector<glm::vec3> stars;  // 500
  DynMesh curtains;              // spawn_preset 0
  DynMesh dots;                  // spawn_mesh 0.05, marked
  std::uint32_t count = 1;       // curtains, 1 to 6
  float wave = 0.0f;
  float last_beat = 0.0f;
  std::vector<ColoredPoint> points, bottom, top, mirror_bottom, mirror_top;
  std::vector<std::uint32_t> indices;
  std::vector<Billboard> billboards;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_aurore(BuildCtx& ctx);
void animate_aurore(AuroreState& state, const FrameCtx& frame, AnimWorld& world);

struct Bubble {
  glm::vec3 position{0.0f};
  float radius = 0.1f;
  float phase = 0.0f;
};
struct Spark {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float life = 0.0f;  // seconds left
};

// "bulles": soap bubbles blown by the bass, rising, bursting on beats.
struct BullesAnim final : SceneAnim {
  std::vector<Bubble> bubbles;  // never more than max_bubbles
  std::vector<Spark> sparks;
  DynMesh outlines;    // spawn_lines
  DynMesh spark_mesh;  // spawn_mesh 0.05, marked
  DynMesh fill_mesh;   // spawn_mesh 1, marked
  std::size_t max_bubbles = 1;  // 1 to 300
  float last_beat = 0.0f;
  std::vector<Segment> segments;
  std::vector<Billboard> fills, spark_dots;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_bulles(BuildCtx& ctx);
void animate_bulles(BullesAnim& state, const FrameCtx& frame, AnimWorld& world);

// "mandala": rings of petals, each listening to its part of the spectrum.
struct MandalaAnim final : SceneAnim {
  DynMesh lines;
  std::size_t branches = 3;  // 3 to 16
  std::size_t rings = 1;     // 1 to 8
  float open = 0.0f;
  float last_beat = 0.0f;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_mandala(BuildCtx& ctx);
void animate_mandala(MandalaAnim& state, const FrameCtx& frame, AnimWorld& world);

// "retroaction": spectrum snapshots drawn as nested, twisting rings.
struct RetroactionAnim final : SceneAnim {
  std::deque<std::array<float, 64>> history;  // newest first, at most 60
  DynMesh lines;
  float tick = 0.0f;
  float direction = 1.0f;
  float last_beat = 0.0f;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_retroaction(BuildCtx& ctx);
void animate_retroaction(RetroactionAnim& state, const FrameCtx& frame, AnimWorld& world);

// "oscilloscope": a curve of spectrum-weighted harmonics every frame, the
// last ones kept as fading trails.
struct OscilloscopeAnim final : SceneAnim {
  std::deque<std::vector<glm::vec3>> history;  // newest first, 513 points each, at most 24
  DynMesh lines;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_oscilloscope(BuildCtx& ctx);
void animate_oscilloscope(OscilloscopeAnim& state, const FrameCtx& frame, AnimWorld& world);
// Point i (0 to 512) of this frame's curve: mode 1 a trace along x, 2 polar,
// any other a figure about a circle of radius 0.6.
glm::vec3 oscilloscope_point(const FrameCtx& frame, std::uint64_t mode, float amp, std::uint32_t i);

// "cretes": ridge lines one behind the other, new rows at the front.
struct CretesAnim final : SceneAnim {
  std::deque<std::array<float, 64>> rows;  // newest first, 4 to 80, fixed at build
  DynMesh fill;   // spawn_preset 1: the curtains
  DynMesh lines;  // spawn_lines: the ridges
  float tick = 0.0f;
  std::vector<ColoredPoint> points, top, bottom;
  std::vector<std::uint32_t> indices;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_cretes(BuildCtx& ctx);
void animate_cretes(CretesAnim& state, const FrameCtx& frame, AnimWorld& world);

// "eclairs": branching bolts on strong beats, a sky flash, rain.
struct Bolt {
  std::vector<std::pair<glm::vec3, glm::vec3>> segments;
  float life = 0.35f;
};
struct EclairsAnim final : SceneAnim {
  static constexpr std::size_t kMaxBolts = 32;  // the oldest leave first
  std::vector<Bolt> bolts;
  std::vector<glm::vec3> drops;  // 600
  DynMesh lines;
  DynMesh flash_mesh;
  float flash = 0.0f;
  float last_beat = 0.0f;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_eclairs(BuildCtx& ctx);
void animate_eclairs(EclairsAnim& state, const FrameCtx& frame, AnimWorld& world);
// Appends the jagged path from a to b (2^depth segments, depth first) and,
// from depth 4 up, side branches with probability `branching`.
void lightning_branch(Rng& rng, const glm::vec3& a, const glm::vec3& b, float spread,
                      std::vector<std::pair<glm::vec3, glm::vec3>>& out, std::uint32_t depth, float branching);

// "grille": a floor grid with waves running out on each beat.
struct GrilleAnim final : SceneAnim {
  static constexpr std::size_t kMaxWaves = 128;  // the oldest leave first
  std::vector<float> waves;  // radii, oldest first
  DynMesh lines;
  std::size_t resolution = 24;  // cells per side: 12, 24 or 40
  float last_beat_env = 0.0f;
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_grille(BuildCtx& ctx);
void animate_grille(GrilleAnim& state, const FrameCtx& frame, AnimWorld& world);

// "tesseract": nested 4D objects turning in 4D, drawn as thick lines.
struct TesseractAnim final : SceneAnim {
  DynMesh edges;     // spawn_ribbon_mesh
  DynMesh vertices;  // spawn_mesh 0.1, marked
  std::size_t count = 1;  // objects, 1 to 4
  std::vector<Segment> segments;
  std::vector<Billboard> dots;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_tesseract(BuildCtx& ctx);
void animate_tesseract(TesseractAnim& state, const FrameCtx& frame, AnimWorld& world);

// "couloir": outlined frames rushing toward the camera along a winding path.
struct CouloirAnim final : SceneAnim {
  std::vector<float> depths;  // z of each frame
  std::optional<std::uint32_t> last_beats;
  DynMesh lines;  // spawn_ribbon_mesh
  std::size_t shape = 0;  // 0 rectangle, 1 arch, other triangle
  std::vector<Segment> segments;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_couloir(BuildCtx& ctx);
void animate_couloir(CouloirAnim& state, const FrameCtx& frame, AnimWorld& world);

}  // namespace web::lot2
