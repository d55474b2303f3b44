#pragma once
// The per-frame effects update: every camera gets the chunks of the chain it
// shows, darkened by the live mode's fades.
//
// Three chains at most a frame:
//   - the live chain (the live scene's own style, then the playlist's style,
//     then the test effects of TestFx), on every camera that is neither the
//     studio camera nor an outgoing camera;
//   - the edit chain (the style open in the styles workshop, else the studio
//     scene's style), on the studio camera;
//   - the outgoing chain, during a cross-fade, on the outgoing cameras; it
//     starts from the copy of the live chain kept here (transition::begin).
// Each is packed once (effects::pack_chain); the camera loop only copies
// chunks, adding the view, the aspect and (live camera) the output framing.
// Effects a chain leaves out because of the limits stay in their style and
// are logged once each time their count changes.
//
//   app.add_systems(Update, ecs::system(effects::kUpdateName, effects::update));
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/pack.h"
#include "effects/uniform.h"
#include "gfx/window.h"
#include "project/project.h"
#include "project/style.h"

namespace audio {
struct Tap;
}
namespace gfx {
struct Viewport;
}
namespace live {
struct Live;
}
namespace ui {
struct UiState;
}
namespace ecs {
class SystemContext;
}

namespace effects {

inline constexpr const char* kUpdateName = "effects::update";

// The chain of a scene that leaves during a cross-fade.
struct OutgoingChain {
  std::vector<project::EffectDef> effects;
  ChainState state;  // the live chain's state when the change began
  std::optional<std::string> scene;
  float time = 0.0f;  // that scene's clock, run on from the live clock
};

// What the effects carry from frame to frame (a resource).
struct FxRuntime {
  std::vector<float> wave;               // the 1024 newest sound samples (scratch)
  std::vector<FxUniform> live_chunks;    // the live chain's chunks as packed last frame
  std::vector<project::EffectDef> live_effects;  // a copy of the live chain
  ChainState live_state;
  ChainState edit_state;
  std::optional<OutgoingChain> outgoing;
  std::map<std::string, std::vector<float>> layer_states;  // dressing layers' reaction smoothing
  // Effects the limits left out, per chain (live, edit, outgoing), as last logged.
  std::array<std::uint32_t, 3> left_out{};
  // Scratch chains, reused from frame to frame.
  std::vector<project::EffectDef> live_chain, edit_chain;
};

// Effect ids joined by "+", forced onto the live picture by the test runs.
struct TestFx {
  std::optional<std::string> ids;
};

// The test effects: `ids` cut at every "+" (empty pieces too), each a new
// effect of that id.
std::vector<project::EffectDef> test_effects(std::string_view ids);

// The live chain: the live scene's own style (unless cut), the playlist's
// style (unless cut), then the test effects.
void live_chain(std::vector<project::EffectDef>& out, const project::Project& project,
                const std::optional<std::string>& live_scene, const std::optional<std::string>& playlist,
                const std::optional<std::string>& test_ids, const std::array<bool, 3>& cuts);
// The edit chain: the style open in the styles workshop (none when it is
// cut), else the studio scene's style.
void edit_chain(std::vector<project::EffectDef>& out, const project::Project& project,
                const std::optional<std::string>& workshop_style, bool style_cut,
                const std::optional<std::string>& studio_scene);

// Darkening of the live mode's fades: 1 - clamp(dim) x k, k = clamp(fade)
// when fading through black or in the warm-up tour, else 1.
float darkening(float dim, float fade_level, bool through_black, std::uint8_t phase);
float darkening(const live::Live& live);

// The 1024 newest samples of the tap's ring, oldest first (taken under its
// lock); positions never written read as the ring's zeros.
void copy_recent(const audio::Tap& tap, std::vector<float>& out);

// A camera's view rectangle and aspect from its target's physical size
// (none: unknown) and its viewport.
struct ViewGeometry {
  Vec4 view{0.0f, 0.0f, 1.0f, 1.0f};
  float aspect = 16.0f / 9.0f;
};
ViewGeometry view_geometry(std::optional<gfx::Size> target, const std::optional<gfx::Viewport>& viewport);

// Whether two chains are the same (floats compared as numbers: NaN differs).
bool same_chain(std::span<const project::EffectDef> a, std::span<const project::EffectDef> b);

// The log line for effects a chain left out.
std::string left_out_line(std::uint32_t n);

// The system.
void update(ecs::SystemContext& ctx);

}  // namespace effects
