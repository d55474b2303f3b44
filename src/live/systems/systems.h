#pragma once
// The live mode's systems, each in the main update chain at its step:
//   live::startup_scene  starts the show from its list when `restart` is set
//   live::preload        keeps the list's glTF models loaded
//   live::tick           the show automaton (detector, tempo, phases)
//   live::camera_fade    the fade and silence darkening on the main camera's
//                        bloom, and its exposure pinned
// Their logic lives in live/show.h and live/detector.h.
#include <map>
#include <string>
#include <vector>

#include "ecs/system.h"

namespace project {
struct Project;
}  // namespace project

namespace live {

inline constexpr const char* kStartupScene = "live::startup_scene";
inline constexpr const char* kPreload = "live::preload";
inline constexpr const char* kTick = "live::tick";
inline constexpr const char* kCameraFade = "live::camera_fade";

void startup_scene(ecs::SystemContext& ctx);
void preload(ecs::SystemContext& ctx);
void tick(ecs::SystemContext& ctx);
void camera_fade(ecs::SystemContext& ctx);

// The model files of a scene list, in list order, each once: "scene:" keys
// through the project's scenes (skipped when the scene does not exist),
// procedural, video, camera, screen and window sources left out.
std::vector<std::string> model_paths(const std::vector<std::string>& scenes, const project::Project& project);

// The environment switches of the automaton, read once.
struct Switches {
  bool test_detect = false;   // TIRLUNE_TEST_DETECT
  bool debug_detect = false;  // TIRLUNE_DEBUG_DETECT
  bool debug_bpm = false;     // TIRLUNE_DEBUG_BPM
};
const Switches& switches();

}  // namespace live
