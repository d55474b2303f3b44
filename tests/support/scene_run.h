#pragma once
// kelvaro started for real, showing one scene (or several in turn) at a small
// size until its captures; for the end-to-end tests of the scene kinds. The including test
// target defines KELVARO_EXE (the program's path).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace testing_support {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// The program at 320 x 180 showing the picture alone, its data folder
// `name`'s own inside `dir`, its captures counted on the scenes' own
// (capped) clock, so a slow machine captures a scene as far along as a fast
// one; `extra` added to its environment (TIRLUNE_SOURCE for a sound file).
inline platform::SpawnOptions scene_run_options(const TempDir& dir, const std::string& name, const std::string& model,
                                                const std::string& shot, const EnvList& extra) {
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  app.env = {{"KELVARO_DONNEES", (dir.path() / ("donnees-" + name)).string()},
             {"SDL_VIDEODRIVER", "offscreen"}, {"KELVARO_TEST_IMAGE_SEULE", "1"},
             {"KELVARO_TEST_TEMPS_SCENES", "1"},
             {"TIRLUNE_MODEL", model},
             {"TIRLUNE_TAILLE", "320x180"},
             {"TIRLUNE_CAPTURE", shot}};
  for (const auto& e : extra) app.env.push_back(e);
  app.pipe_stdout = false;
  app.pipe_stderr = false;
  return app;
}

// Runs `app` within `limit` (far above a run's time on a loaded machine, for
// a run that hangs); whether it ended well, failures reported to the test.
inline bool scene_run_ended_well(const platform::SpawnOptions& app, std::chrono::seconds limit,
                                 const std::string& name) {
  auto out = platform::run(app, limit);
  if (!out) {
    ADD_FAILURE() << name << ": " << out.error();
    return false;
  }
  EXPECT_EQ(out->exit_code, 0) << name;
  return out->exit_code == 0;
}

// Runs the program with `model` as its live scene until its capture at `at`
// seconds of the scenes' clock; the picture, or nothing after a failure
// reported to the test. `name` names the picture and the run's own data
// folder inside `dir`.
inline std::optional<gfx::Image> capture_scene(const TempDir& dir, const std::string& name, const std::string& model,
                                               double at, const EnvList& extra = {}) {
  const std::string shot = (dir.path() / (name + ".png")).string();
  platform::SpawnOptions app = scene_run_options(dir, name, model, shot, extra);
  app.env.emplace_back("TIRLUNE_CAPTURE_AT", std::to_string(at));
  if (!scene_run_ended_well(app, std::chrono::seconds(240), name)) return std::nullopt;
  auto img = gfx::read_image(shot);
  if (!img) {
    ADD_FAILURE() << name << ": " << img.error();
    return std::nullopt;
  }
  return *img;
}

// One program start showing each of `models` in turn as its live scene (the
// program's scenes run), each captured at every one of `times` seconds of its
// own clock: pictures[scene][time], or nothing after a failure reported to
// the test.
inline std::optional<std::vector<std::vector<gfx::Image>>> capture_scenes(const TempDir& dir, const std::string& name,
                                                                          const std::vector<std::string>& models,
                                                                          const std::vector<double>& times,
                                                                          const EnvList& extra = {}) {
  if (models.empty() || times.empty()) return std::vector<std::vector<gfx::Image>>{};
  const std::string shot = (dir.path() / (name + ".png")).string();
  platform::SpawnOptions app = scene_run_options(dir, name, models.front(), shot, extra);
  std::string keys, at;
  for (const std::string& m : models) keys += (keys.empty() ? "" : ";") + m;
  for (const double t : times) at += (at.empty() ? "" : ";") + std::to_string(t);
  app.env.emplace_back("TIRLUNE_TEST_SCENES", keys);
  app.env.emplace_back("KELVARO_TEST_CAPTURES", at);
  const auto limit = std::chrono::seconds(120 + 120 * static_cast<long>(models.size()));
  if (!scene_run_ended_well(app, limit, name)) return std::nullopt;
  std::vector<std::vector<gfx::Image>> out(models.size());
  for (std::size_t s = 0; s < models.size(); ++s)
    for (std::size_t k = 0; k < times.size(); ++k) {
      const std::string file = (dir.path() / (name + "-" + std::to_string(s + 1) + "-" + std::to_string(k + 1) + ".png")).string();
      auto img = gfx::read_image(file);
      if (!img) {
        ADD_FAILURE() << name << " " << models[s] << " at " << times[k] << ": " << img.error();
        return std::nullopt;
      }
      out[s].push_back(std::move(*img));
    }
  return out;
}

// The scene kinds `kinds` ("proc:" and each) in one scenes run, on the demo
// track or on the sound file `source`.
inline std::optional<std::vector<std::vector<gfx::Image>>> capture_kinds(const TempDir& dir, const std::string& name,
                                                                         const std::vector<std::string>& kinds,
                                                                         const std::vector<double>& times,
                                                                         const std::string& source = {}) {
  std::vector<std::string> models;
  for (const std::string& k : kinds) models.push_back("proc:" + k);
  EnvList extra;
  if (!source.empty()) extra.emplace_back("TIRLUNE_SOURCE", source);
  return capture_scenes(dir, name, models, times, extra);
}

// Pixels brighter than a dim grey (the sum of their channels over 120).
inline std::size_t lit_pixels(const gfx::Image& img) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    if (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] > 120) ++n;
  return n;
}

}  // namespace testing_support
