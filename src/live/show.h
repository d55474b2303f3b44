#pragma once
// The show automaton and the start of the show, as plain functions on
// live::Live; the systems of live/systems/ call them once a frame with what
// they read of the world.
//
//   live::Stage stage;                     // this frame's inputs
//   stage.dt = dt; stage.ears = ...; stage.scene_ready = view.ready; ...
//   live::run_show(live, request.request, stage);
//
// Phases: 0 warm-up tour, 1 show (the decision), 2 leaving the scene (fade
// to black, or a cross-fade asked through `cross_request`), 3 waiting for
// the new scene, 4 entering it. A request (live/live.h) sets phase 2.
#include <optional>
#include <string>

#include "live/detector.h"
#include "live/live.h"

namespace live {

struct Stage {
  float dt = 0.0f;  // the frame's delta time
  Ears ears;        // sound in (ears.dt is set from dt)
  bool scene_ready = false;  // the live view's scene is prepared (or failed)
  bool load_failed = false;  // its last load failed
  bool thumbs_busy = false;  // a thumbnail capture run is in progress
  bool cross_busy = false;   // a cross-fade is in progress
  // Set by the test runs: follow the detector even while a song's breaks are known.
  bool detect_over_breaks = false;
};

// One run of the automaton: the detector and tempo stages, the silence
// darkening, then the phase. `load_request` is the live view's request slot
// (only ever given a key here).
void run_show(Live& live, std::optional<std::string>& load_request, const Stage& stage);

// The decision of phase 1 (part of run_show).
void decide(Live& live, const Stage& stage);

// The silence darkening target for a silence mode: 1 keep, 0.3 darken, 0 black.
float silence_target(std::uint8_t mode);

// The text of the switch's log line.
std::string switch_log_line(const Live& live, std::size_t index);

// Starts the show from its list when `restart` is set: the warm-up tour at
// black, or an emptied view for an empty list. With `model_from_env` (a
// model named on start) the list is not started.
void start_show(Live& live, std::optional<std::string>& load_request, bool model_from_env);

// The fade factor of the live picture: 1, or `fade_level` in 0..1 (NaN 0)
// while the show goes through black or is on its warm-up tour. The one rule
// for both the picture's darkening (the effects update) and the bloom.
float fade_factor(float fade_level, bool through_black, std::uint8_t phase);
float fade_factor(const Live& live);
// The main camera's bloom intensity for a scene bloom strength.
float faded_bloom(const Live& live, float scene_bloom);

}  // namespace live
