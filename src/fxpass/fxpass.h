#pragma once
// The effects pass: once per camera and frame, after tone mapping, one
// full-screen pass per chunk of the camera's effect chain (its FxUniform,
// then the chunks of its FxExtra), each reading the picture the last one
// wrote. A chunk holding an effect that looks at earlier frames also reads
// its history (what it wrote the frame before) and writes the next one.
//
//   app.add_plugin(fxpass::FxPassPlugin{});   // after the renderer's plug-in
//   if (fxpass::EFFECTS_READY) ...            // the effects can be drawn
//
// The pass reads the main world's components directly (the renderer runs on
// the main thread). Its programs come from "effets.glsl" of the shader folder,
// built in the background: while they build, or while the file is missing,
// every camera with an FxUniform shows transparent black; once they are ready
// EFFECTS_READY is raised (and "effets prêts en N s" logged once); a file
// that does not compile raises EFFECTS_FAILED ("passe des effets impossible
// à préparer : " and GL's text, once) and the pictures pass unchanged.
//
// Those first two programs hold no kind (they prove the file compiles). A
// chunk is drawn by a program built for the kinds it holds, in their slots'
// order (one per sequence of kinds, history use and image layers, kept for
// later frames), so a pixel runs no other kind's code and no loop: on
// software renderers a branch on a uniform kind still costs every kind's
// work, a loop over the slots costs its own bookkeeping and reads of the
// block by a varying index, and the layers' code behind a uniform test
// costs half the time of a chunk of simple kinds. While a chunk's own
// program builds (a few frames, in the background), the chunk is left out.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ecs/app.h"
#include "effects/uniform.h"
#include "gfx/render/async_program.h"
#include "gfx/render/gl.h"
#include "gfx/render/post.h"

namespace fxpass {

// Raised once the effects programs are ready; never lowered.
inline std::atomic<bool> EFFECTS_READY{false};
// Raised once an effects program failed for good; never lowered.
inline std::atomic<bool> EFFECTS_FAILED{false};

inline constexpr const char* kPassName = "effets";
inline constexpr const char* kPrepareName = "fxpass::prepare";
inline constexpr const char* kShaderFile = "effets.glsl";

// Whether the pass draws a chunk: it has effects, image layers or darkening.
bool draws(const effects::FxUniform& chunk);
// Whether a chunk needs a history: one of its used slots holds a kind that
// reads earlier frames.
bool needs_history(const effects::FxUniform& chunk);
// The shader kind of slot j (its first lane, rounded, at least 0).
std::uint32_t slot_kind(const effects::FxUniform& chunk, std::size_t j);
// The table's shader kinds held by a chunk's used slots, ascending, once each
// (numbers the table does not know are left out: they draw nothing).
std::vector<std::uint32_t> kinds_of(const effects::FxUniform& chunk);
// The defines of the program for a set of kinds: FX_K<kind> for each,
// FX_WARPS when one of them is a warp, FX_COLOURS when one is not,
// FX_HISTORY and FX_LAYERS (the dressing's image layers) when asked.
std::vector<std::string> kind_defines(const std::vector<std::uint32_t>& kinds, bool history, bool layers = false);
// The shader kind of each used slot of a chunk, in slot order, 0 for a
// number the table does not know (such a slot draws nothing).
std::vector<std::uint32_t> sequence_of(const effects::FxUniform& chunk);
// The defines of the program that draws a chunk of that sequence: those of
// its kinds, then FX_SEQ and FX_S<j>=<kind> for each slot j of a known kind
// (the program runs those kinds, in that order, on those slots' values).
std::vector<std::string> sequence_defines(const std::vector<std::uint32_t>& sequence, bool history,
                                          bool layers = false);

// How many slots' first, second and third vectors a sequence program takes
// through flat inputs when `vectors` of them are free for the slots
// (FX_NA, FX_NB, FX_NC): the first vectors of all twelve slots first, then
// the second ones of eight, then the third ones of seven.
std::array<int, 3> flat_slots(int vectors);
// The vectors the driver's flat inputs leave the slots: its least limit of
// vertex outputs, fragment inputs and varyings, less the pass's own five
// (`uv` and four of the block's values) and one for a driver that counts
// gl_Position among them. Needs the GL context.
int flat_vectors_for_slots();

// A GL sampler object, clamped to the edge, nearest or linear.
struct Sampler {
  std::uint32_t id = 0;
  Sampler() = default;
  Sampler(Sampler&& o) noexcept : id(std::exchange(o.id, 0)) {}
  Sampler& operator=(Sampler&& o) noexcept {
    if (this != &o) {
      reset();
      id = std::exchange(o.id, 0);
    }
    return *this;
  }
  ~Sampler() { reset(); }
  void make(bool linear);
  void reset();
};

// A program built for one set of kinds.
struct Variant {
  gfx::AsyncProgram program;
  std::uint64_t used = 0;  // the frame it was last asked for
  bool reported = false;   // its failure was logged
};

// The pass's GL state, a resource (dropped before the renderer's context).
struct FxPassState {
  using Key = std::pair<ecs::Entity, std::uint32_t>;  // camera, chunk index
  using VariantKey = std::tuple<std::vector<std::uint32_t>, bool, bool>;  // sequence, history, layers
  // Programs kept at most; the one unused the longest goes first.
  static constexpr std::size_t kMaxVariants = 64;
  gfx::AsyncProgram plain;    // no kind, one colour target
  gfx::AsyncProgram history;  // no kind, two: the picture and the chunk's next history
  gfx::ShaderLoader loader;
  std::vector<std::string> defines;  // added to every program (tests: FX_NO_GUARD)
  std::map<VariantKey, Variant> variants;
  std::uint64_t frames = 0;          // prepare calls
  int flat_vectors = -1;             // flat_vectors_for_slots(), asked once
  std::uint64_t left_while_building = 0;  // chunks left out while their program built (tests)
  // Whether a chunk's program is still building.
  bool building() const;
  gfx::gl::Object chunks;     // the uniform buffer of a camera's chunks
  std::size_t chunks_size = 0;
  gfx::gl::Object framebuffer;  // picture and history targets of a history chunk
  Sampler nearest, linear;
  std::map<Key, gfx::HistoryPair> histories;
  std::set<Key> seen;  // histories used since the last prepare
  std::uint64_t passes = 0;  // chunks drawn, ever (tests)
  std::uint64_t swaps = 0;   // view textures swapped, ever (tests)
};

// Frees the histories no pass used since the last call (run once a frame,
// before the cameras draw).
void prepare(ecs::World& world);

struct FxPassPlugin {
  std::filesystem::path shader_dir;  // empty: the renderer's shader folder
  std::vector<std::string> defines;  // added to every program (tests build with FX_NO_GUARD)
  void build(ecs::App& app);
};

}  // namespace fxpass
