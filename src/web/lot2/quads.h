#pragma once
// The second set's kinds painted by the web shader on one quad: the five
// patterns of mode 12 ("kaleidoscope", "op-art", "rayons", "cellules",
// "lave", told apart by scene_values[4].w 0 to 4) and the ten fly-through
// spaces of mode 13 ("esp-spheres" to "esp-rubans", index 0 to 9 in
// scene_values[4].w). Their animators only feed the quad's material
// numbers; assets/shaders/README.md says which value each one reads.
//
//   std::optional<web::AnimBox> a = web::lot2::build_quad_kind("rayons", ctx);  // none for other ids
//   web::AnimBox s = web::lot2::d::build_espace(ctx, 5.0f);                    // "esp-ondes"
//
// Every value written is finite: a step that would leave a number that is
// not (a stored 3.4e38 multiplied once too often) keeps the previous one.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "web/scene.h"

namespace web::lot2 {

// The arm of one of the five pattern kinds, or none for any other id.
std::optional<AnimBox> build_quad_kind(std::string_view id, BuildCtx& ctx);

// "kaleidoscope": mirrored faces over clouds, stripes or dots, a step round
// on every beat.
struct KaleidoscopeAnim final : SceneAnim {
  gfx::Handle<WebMat> material;
  float beat_turn = 0.0f;
  float last_beat = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_kaleidoscope(BuildCtx& ctx);
void animate_kaleidoscope(KaleidoscopeAnim& state, const FrameCtx& frame, AnimWorld& world);

// "op-art": a black-and-white pattern bulged by one to four moving bubbles.
struct OpArtAnim final : SceneAnim {
  gfx::Handle<WebMat> material;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_op_art(BuildCtx& ctx);
void animate_op_art(OpArtAnim& state, const FrameCtx& frame, AnimWorld& world);

// "rayons": rays turning about one of nine centres of the picture.
struct RayonsAnim final : SceneAnim {
  gfx::Handle<WebMat> material;
  float angle = 0.0f;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_rayons(BuildCtx& ctx);
void animate_rayons(RayonsAnim& state, const FrameCtx& frame, AnimWorld& world);

// "cellules": living cells about centres drifting inside the picture.
struct Cell {
  glm::vec2 position{0.0f};
  glm::vec2 velocity{0.0f};
  std::size_t band = 0;  // 0 to 59: the band that lights the cell
};
struct CellulesAnim final : SceneAnim {
  std::vector<Cell> cells;  // 3 to 60, fixed at build
  gfx::Handle<WebMat> material;
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_cellules(BuildCtx& ctx);
void animate_cellules(CellulesAnim& state, const FrameCtx& frame, AnimWorld& world);

// "lave": blobs rising and falling in a lava lamp.
struct LaveAnim final : SceneAnim {
  gfx::Handle<WebMat> material;
  std::size_t count = 2;  // blobs, 2 to 10
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_lave(BuildCtx& ctx);
void animate_lave(LaveAnim& state, const FrameCtx& frame, AnimWorld& world);

// Centres and their levels as the pattern programs read them: centre i in
// slots_a[i / 2] (x, y for an even i, z, w for an odd one), its level in
// element i of slots_b read as 128 floats. At most 64 are written.
inline constexpr std::size_t kMaxCentres = 64;
void write_centre(WebMat& m, std::size_t i, glm::vec2 centre, float level);

}  // namespace web::lot2

namespace web::lot2::d {

// The three own parameter keys of each fly-through space, by index.
inline constexpr std::array<std::array<std::string_view, 3>, 10> ESPACES{{
    {"taille", "ecart", "reflets"},          // "esp-spheres"
    {"epaisseur", "mailles", "lueur"},       // "esp-treillis"
    {"piliers", "torsion", "epaisseur"},     // "esp-colonnes"
    {"niveaux", "echelle", "creux"},         // "esp-fractale"
    {"alveoles", "epaisseur", "ondulation"}, // "esp-alveoles"
    {"vagues", "ecart", "filaire"},          // "esp-ondes"
    {"taille", "epaisseur", "rotation"},     // "esp-anneaux"
    {"densite", "contraste", "etoiles"},     // "esp-nebuleuse"
    {"symetries", "complexite", "rotation"}, // "esp-kaleido"
    {"epaisseur", "densite", "eclats"},      // "esp-rubans"
}};

// The flight shared by the ten spaces.
struct EspaceState final : SceneAnim {
  std::uint32_t seen = 0;  // a beat count was recorded
  std::uint32_t last_beats = 0;
  gfx::Handle<WebMat> material;
  float index = 0.0f;           // 0 to 9
  glm::vec2 travel{0.0f};       // x distance flown (decreasing), y slow drift
  glm::vec2 kick{0.0f};         // two beat envelopes
  float level = 0.0f;           // smoothed bass x reactivity
  void animate(const FrameCtx& frame, AnimWorld& world) override;
};
AnimBox build_espace(BuildCtx& ctx, float index);
void animate_espace(EspaceState& state, const FrameCtx& frame, AnimWorld& world);

}  // namespace web::lot2::d
