/*
 * Connects the show automaton to the world. startup_scene starts the scene list, tick gathers the
 * frame's inputs into a Stage and runs the automaton, and camera_fade turns the resulting levels
 * into the main camera's bloom. They share Live, and scene keys leave through the LoadRequest
 * slot. Beside them, preload holds handles to the model files of the listed scenes, so that these
 * are requested before their turn comes.
 */
#include "live/systems/systems.h"

#include <algorithm>
#include <cstdlib>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "gfx/assets/asset_server.h"
#include "gfx/gltf/gltf.h"
#include "gfx/render/camera.h"
#include "live/live.h"
#include "live/show.h"
#include "media/source_key.h"
#include "model/view.h"
#include "project/project.h"
#include "transition/cross.h"
#include "thumbs/thumbs.h"

namespace live {

namespace {

// Being present is enough: a variable set to 0 or to nothing counts as set.
bool env_set(const char* name) { return std::getenv(name) != nullptr; }

constexpr std::string_view SCENE_PREFIX = "scene:";
constexpr std::string_view PROC_PREFIX = "proc:";

// The preload's memory: the inputs it last worked from, so that a frame
// whose list and project scenes did not change parses no key again.
struct PreloadSeen {
  bool ran = false;
  std::vector<std::string> scenes;
  std::vector<std::pair<std::string, project::SceneSource>> sources;  // the project's scenes
  std::vector<std::string> paths;
};

// Compares place by place, so scenes that only changed order count as different.
bool same_sources(const std::vector<std::pair<std::string, project::SceneSource>>& seen,
                  const std::vector<project::SceneDef>& scenes) {
  if (seen.size() != scenes.size()) return false;
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (seen[i].first != scenes[i].id || !(seen[i].second == scenes[i].source)) return false;
  return true;
}

}  // namespace

// The environment is read on the first call and kept; a variable changed later has no effect.
const Switches& switches() {
  static const Switches s{env_set("TIRLUNE_TEST_DETECT"), env_set("TIRLUNE_DEBUG_DETECT"), env_set("TIRLUNE_DEBUG_BPM")};
  return s;
}

void startup_scene(ecs::SystemContext& ctx) {
  auto live = ctx.res_mut<Live>();
  auto request = ctx.res_mut<model::LoadRequest>();
  // The flag is tested through read(), and start_show clears it, so the list starts once each time
  // `restart` is raised.
  if (!live || !request || !live.read().restart) return;
  start_show(*live, request->request, env_set("TIRLUNE_MODEL"));
}

// Lists the model files behind the scene keys, each path once, in order of first use. A "scene:"
// key is looked up by id in the project and an unknown id adds nothing; a "proc:" key is passed
// over; other keys are parsed as sources.
std::vector<std::string> model_paths(const std::vector<std::string>& scenes, const project::Project& project) {
  std::vector<std::string> out;
  const auto add = [&](const project::SceneSource& source) {
    const auto* model = std::get_if<project::repr::Blender>(&source);
    if (!model) return;
    std::string path = model->fichier;
    // Done before the search for duplicates, so that a\b.glb and a/b.glb count as one file.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
  };
  for (const std::string& key : scenes) {
    const std::string_view k = key;
    if (k.starts_with(SCENE_PREFIX)) {
      const std::string_view id = k.substr(SCENE_PREFIX.size());
      auto it = std::find_if(project.scenes.begin(), project.scenes.end(),
                             [&](const project::SceneDef& s) { return s.id == id; });
      if (it != project.scenes.end()) add(it->source);
    } else if (!k.starts_with(PROC_PREFIX)) {
      add(media::parse_source_key(k));
    }
  }
  return out;
}

// Three tests go from cheap to costly: the change marks, then the lists, then the paths built from
// them. Live changes for many reasons beside its list, so the mark alone would parse the keys far
// too often.
void preload(ecs::SystemContext& ctx) {
  PreloadSeen& seen = ctx.local<PreloadSeen>();
  if (seen.ran && !ctx.resource_changed<Live>() && !ctx.resource_changed<project::Project>()) return;
  auto live = ctx.res_mut<Live>();
  const project::Project* project = ctx.res<project::Project>();
  if (!live || !project) return;
  const std::vector<std::string>& scenes = live.read().scenes;
  if (seen.ran && scenes == seen.scenes && same_sources(seen.sources, project->scenes)) return;
  seen.scenes = scenes;
  seen.sources.clear();
  for (const project::SceneDef& d : project->scenes) seen.sources.emplace_back(d.id, d.source);
  std::vector<std::string> paths = model_paths(scenes, *project);
  if (seen.ran && paths == seen.paths) return;
  seen.ran = true;
  // This write is kept out of change detection; otherwise preload would mark Live as changed by
  // its own work.
  Live& l = live.bypass_change_detection();
  // Handles of files that no scene uses now are let go; those still wanted stay and are not
  // requested again below.
  std::erase_if(l.preloaded, [&](const auto& entry) {
    return std::find(paths.begin(), paths.end(), entry.first) == paths.end();
  });
  auto server = ctx.res_mut<gfx::AssetServer>();
  if (server) {
    gfx::AssetServer& s = server.bypass_change_detection();
    for (const std::string& p : paths)
      if (!l.preloaded.count(p)) l.preloaded.emplace(p, s.load<gltf::Gltf>(gfx::AssetPath{p}));
  }
  seen.paths = std::move(paths);
}

// An absent resource leaves its Stage fields at their defaults. Without a ModelState, for example,
// scene_ready stays false, so the tour and the waiting phase hold still.
void tick(ecs::SystemContext& ctx) {
  auto live = ctx.res_mut<Live>();
  auto request = ctx.res_mut<model::LoadRequest>();
  if (!live || !request) return;
  Stage stage;
  stage.dt = ctx.time().delta();
  if (const analysis::Bands* bands = ctx.res<analysis::Bands>()) {
    stage.ears.bass_raw = bands->bass_raw;
    stage.ears.mid_raw = bands->mid_raw;
    stage.ears.high_raw = bands->high_raw;
  }
  if (const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>()) {
    stage.ears.live_audio = engine->live && engine->live->load(std::memory_order_relaxed);
    stage.ears.tap = engine->tap.get();
    if (engine->transport) {
      const double rate = static_cast<double>(engine->transport->rate.load(std::memory_order_relaxed));
      // Position over rate gives seconds: 96000 at a rate of 48000 is 2.0. The floor of 1 avoids a
      // division by zero while the rate is still 0.
      stage.ears.position = engine->transport->position.load(std::memory_order_relaxed) / std::max(rate, 1.0);
    }
  }
  const Switches& sw = switches();
  stage.ears.debug_detect = sw.debug_detect;
  stage.ears.debug_bpm = sw.debug_bpm;
  stage.detect_over_breaks = sw.test_detect;
  if (const model::ModelState* view = ctx.res<model::ModelState>()) {
    stage.scene_ready = view->ready;
    stage.load_failed = view->failed;
  }
  if (const transition::Cross* cross = ctx.res<transition::Cross>()) stage.cross_busy = cross->busy();
  // A thumbnail run shows its sources one after the other: no automatic change meanwhile.
  if (const thumbs::Thumbs* thumbs = ctx.res<thumbs::Thumbs>()) stage.thumbs_busy = thumbs->running();
  // The request slot is written only when a key goes in.
  std::optional<std::string> slot = request.read().request;
  const std::optional<std::string> before = slot;
  // The automaton works on a copy of the slot. Comparing it with the state before shows whether a
  // key went in, and the resource is touched only then.
  run_show(*live, slot, stage);
  if (slot != before) request->request = std::move(slot);
}

void camera_fade(ecs::SystemContext& ctx) {
  const Live* live = ctx.res<Live>();
  if (!live) return;
  auto one = ctx.single<ecs::Entity, ecs::With<model::MainCam>, ecs::With<gfx::Camera>>();
  if (!one) return;
  const analysis::Settings* settings = ctx.res<analysis::Settings>();
  // Without a Settings resource the type's own default bloom applies.
  const float scene_bloom = settings ? settings->bloom : analysis::Settings{}.bloom;
  auto cam = ctx.get_mut<gfx::Camera>(std::get<0>(*one));
  if (!cam) return;
  // The bloom is created when missing, so there is a strength to set even after something removed
  // it. sync_output reads the result from this camera, which is how the fade reaches the output
  // and stream cameras.
  if (!cam->bloom) cam->bloom = gfx::Bloom{};
  cam->bloom->intensity = faded_bloom(*live, scene_bloom);
  cam->exposure_ev100 = 9.7f;
}

}  // namespace live
