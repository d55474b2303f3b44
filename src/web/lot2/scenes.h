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
#include <cstdint>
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

}  // namespace web::lot2
