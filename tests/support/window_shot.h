#pragma once
// kelvaro started for real with its whole window at 1280 x 720 and captured
// once, for the interface's end-to-end tests. The including test target
// defines KELVARO_EXE (the program's path).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "platform/process.h"

namespace testing_support {

struct WindowShot {
  bool ok = false;  // the run ended well and left a 1280 x 720 picture
  gfx::Image image;
  std::string log;  // what the program printed, or why it did not run
};

// Runs the program with `env` (a prepared data folder's), the capture's
// variables (the picture written to `picture` at `at` seconds) and then
// `extra`. With KELVARO_GARDER_CAPTURES set, the picture is also kept in that
// folder as `keep_as`.png.
inline WindowShot capture_window(const std::filesystem::path& picture,
                                 std::vector<std::pair<std::string, std::string>> env,
                                 const std::vector<std::pair<std::string, std::string>>& extra,
                                 const std::string& at = "0.5", const std::string& keep_as = {}) {
  env.insert(env.end(), {{"TIRLUNE_CAPTURE", picture.string()},
                         {"TIRLUNE_CAPTURE_AT", at},
                         {"TIRLUNE_TAILLE", "1280x720"},
                         {"SDL_VIDEODRIVER", "offscreen"}});
  env.insert(env.end(), extra.begin(), extra.end());
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.env = std::move(env);
  // A limit for a run that hangs, far above a run's time on a loaded machine.
  auto r = platform::run(o, std::chrono::minutes(3));
  WindowShot s;
  if (!r.ok()) {
    s.log = r.error();
    return s;
  }
  s.log = r->out + r->err;
  if (r->timed_out || r->exit_code != 0) return s;
  auto img = gfx::read_image(picture);
  if (!img.ok()) return s;
  s.image = std::move(*img);
  s.ok = s.image.width == 1280 && s.image.height == 720;
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"); keep && !keep_as.empty())
    (void)gfx::write_png(std::filesystem::path(keep) / (keep_as + ".png"), s.image);
  return s;
}

}  // namespace testing_support
