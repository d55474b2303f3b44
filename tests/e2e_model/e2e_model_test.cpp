// kelvaro started for real, headless, showing a generated model with a
// side-car reactions file: the object that reacts to the bass changes between
// a capture on the loud beat of a pulse and one on its silent half, the one
// that does not react stays as it was. Each half of the pulse is its own
// sound file played from the start, so the captures do not depend on how
// long the program takes to show its first picture on a loaded machine.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "platform_audio/pulse_daemon.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using gltf_test::json;
using gltf_test::Writer;
using testing_support::PulseDaemon;
using testing_support::TempDir;

// Two bright cubes far apart, "Pulse" on the left and "Fixe" on the right,
// and the file's own camera looking at them.
void write_model(const std::filesystem::path& file) {
  Writer w;
  const int mat = w.material({{"name", "Blanc"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}}}},
                              {"emissiveFactor", {1.0, 0.6, 0.2}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int pulse = w.node({{"name", "Pulse"}, {"mesh", mesh}, {"translation", {-3.5, 0.0, 0.0}}});
  const int fixe = w.node({{"name", "Fixe"}, {"mesh", mesh}, {"translation", {3.5, 0.0, 0.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 8.0}}});
  w.scene({pulse, fixe, cam});
  w.write_glb(file);
  Writer::save_text(file.parent_path() / (file.stem().string() + ".react.json"), R"({"Pulse": "bass scale 1.5 0"})");
}

// Share of the pixels of columns [x0, x1) whose colour moved by more than
// 40 (of 255) in some channel between a and b.
double changed_share(const gfx::Image& a, const gfx::Image& b, double x0, double x1) {
  const auto c0 = static_cast<std::uint32_t>(x0 * a.width);
  const auto c1 = static_cast<std::uint32_t>(x1 * a.width);
  std::size_t changed = 0, total = 0;
  for (std::uint32_t y = 0; y < a.height; ++y)
    for (std::uint32_t x = c0; x < c1; ++x) {
      const std::uint8_t* p = a.pixel(x, y);
      const std::uint8_t* q = b.pixel(x, y);
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(p[c]) - int(q[c])));
      changed += d > 40 ? 1 : 0;
      ++total;
    }
  return total ? double(changed) / double(total) : 0.0;
}

// Share of bright pixels in columns [x0, x1).
double bright_share(const gfx::Image& a, double x0, double x1) {
  const auto c0 = static_cast<std::uint32_t>(x0 * a.width);
  const auto c1 = static_cast<std::uint32_t>(x1 * a.width);
  std::size_t bright = 0, total = 0;
  for (std::uint32_t y = 0; y < a.height; ++y)
    for (std::uint32_t x = c0; x < c1; ++x) {
      const std::uint8_t* p = a.pixel(x, y);
      bright += (p[0] > 100 || p[1] > 100) ? 1 : 0;
      ++total;
    }
  return total ? double(bright) / double(total) : 0.0;
}

class EndToEndModel : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
    ASSERT_TRUE(pulse_.ok()) << pulse_.log();
  }
  // Runs kelvaro until its capture at `at` seconds; the picture.
  gfx::Image capture(const std::string& name, double at, const std::string& sound) {
    auto env = pulse_.env();
    env.emplace_back("KELVARO_DONNEES", (dir_.path() / ("donnees-" + name)).string());
    env.emplace_back("TIRLUNE_CAPTURE", (dir_.path() / (name + ".png")).string());
    env.emplace_back("TIRLUNE_CAPTURE_AT", std::to_string(at));
    env.emplace_back("TIRLUNE_MODEL", (dir_.path() / "pulse.glb").string());
    env.emplace_back("TIRLUNE_SOURCE", (dir_.path() / sound).string());
    env.emplace_back("SDL_VIDEODRIVER", "offscreen");
    env.emplace_back("KELVARO_TEST_IMAGE_SEULE", "1");  // the live picture alone, without the panels
    platform::SpawnOptions app;
    app.argv = {KELVARO_EXE};
    app.env = env;
    app.pipe_stdout = false;
    app.pipe_stderr = false;
    // Only a guard against a hung run: the sanitizer build on a busy machine
    // draws a few frames a second, and the capture waits for its time.
    auto out = platform::run(app, std::chrono::seconds(static_cast<int>(at) + 120));
    EXPECT_TRUE(out && out->exit_code == 0) << name;
    auto img = gfx::read_image(dir_.path() / (name + ".png"));
    EXPECT_TRUE(img) << name << ": " << (img ? "" : img.error());
    return img ? *img : gfx::Image{};
  }
  PulseDaemon pulse_;
  TempDir dir_;
};

TEST_F(EndToEndModel, ReactingObjectsMoveWithTheTone) {
  write_model(dir_.path() / "pulse.glb");
  // The loud half: 80 Hz all along; the silent half: nothing. Both last far
  // longer than the run, whenever the program starts playing them.
  const auto make = [&](const std::string& expr, const std::string& file) {
    auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                               "aevalsrc='" + expr + "':s=48000:d=40", (dir_.path() / file).string()},
                              30s);
    return made && made->exit_code == 0;
  };
  ASSERT_TRUE(make("0.9*sin(2*PI*80*t)", "fort.wav"));
  ASSERT_TRUE(make("0", "calme.wav"));
  const gfx::Image loud = capture("fort", 3.0, "fort.wav");
  const gfx::Image quiet = capture("calme", 2.0, "calme.wav");
  ASSERT_TRUE(loud.valid() && quiet.valid());
  ASSERT_EQ(loud.width, quiet.width);
  ASSERT_EQ(loud.height, quiet.height);
  // Both cubes are on screen.
  EXPECT_GT(bright_share(quiet, 0.0, 0.4), 0.002);
  EXPECT_GT(bright_share(quiet, 0.6, 1.0), 0.002);
  // The reacting cube grew with the bass; the other one did not move.
  EXPECT_GT(bright_share(loud, 0.0, 0.4), 2.0 * bright_share(quiet, 0.0, 0.4));
  EXPECT_GT(changed_share(loud, quiet, 0.0, 0.4), 0.005);
  EXPECT_LT(changed_share(loud, quiet, 0.67, 1.0), 0.0005);
}

}  // namespace
