#pragma once
// kelvaro started for real, showing one scene at a small size until its
// capture; for the end-to-end tests of the scene kinds. The including test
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

// Runs the program with `model` as its live scene (320 x 180, the picture
// alone) until its capture at `at` seconds of the scenes' own clock (frame
// steps capped as the scenes cap them), with `extra` added to its
// environment (TIRLUNE_SOURCE for a sound file); the picture, or nothing
// after a failure reported to the test. `name` names the picture and the
// run's own data folder inside `dir`.
inline std::optional<gfx::Image> capture_scene(const TempDir& dir, const std::string& name, const std::string& model,
                                               double at, const EnvList& extra = {}) {
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  const std::string shot = (dir.path() / (name + ".png")).string();
  app.env = {{"KELVARO_DONNEES", (dir.path() / ("donnees-" + name)).string()},
             {"SDL_VIDEODRIVER", "offscreen"}, {"KELVARO_TEST_IMAGE_SEULE", "1"},
             // The capture time counts the scenes' own (capped) steps, so a
             // slow machine captures a scene as far along as on a fast one.
             {"KELVARO_TEST_TEMPS_SCENES", "1"},
             {"TIRLUNE_MODEL", model},
             {"TIRLUNE_TAILLE", "320x180"},
             {"TIRLUNE_CAPTURE", shot},
             {"TIRLUNE_CAPTURE_AT", std::to_string(at)}};
  for (const auto& e : extra) app.env.push_back(e);
  app.pipe_stdout = false;
  app.pipe_stderr = false;
  // A limit for a run that hangs, far above a run's time on a loaded machine.
  auto out = platform::run(app, std::chrono::seconds(240));
  if (!out) {
    ADD_FAILURE() << out.error();
    return std::nullopt;
  }
  EXPECT_EQ(out->exit_code, 0) << name;
  auto img = gfx::read_image(shot);
  if (!img) {
    ADD_FAILURE() << name << ": " << img.error();
    return std::nullopt;
  }
  return *img;
}

// Pixels brighter than a dim grey (the sum of their channels over 120).
inline std::size_t lit_pixels(const gfx::Image& img) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    if (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] > 120) ++n;
  return n;
}

}  // namespace testing_support
