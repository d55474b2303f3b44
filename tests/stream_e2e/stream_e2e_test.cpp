// kelvaro started for real, headless, with the stream switched on in its
// settings and a generated model: the reader tool gets 1280 x 720 opaque
// pictures of the model, never more than 33 a second; the output window's
// capture shows the model without the interface; the share is gone after
// the exit.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gltf_test::Writer;

// A large orange glowing cube in front of the file's own camera.
void write_model(const fs::path& file) {
  Writer w;
  const int mat = w.material({{"name", "Orange"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}}}},
                              {"emissiveFactor", {1.0, 0.5, 0.0}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int cube = w.node({{"name", "Boite"}, {"mesh", mesh}, {"scale", {2.0, 2.0, 2.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 8.0}}});
  w.scene({cube, cam});
  w.write_glb(file);
}

// Share of orange pixels (red high, blue low).
double orange_share(const gfx::Image& img) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      n += p[0] > 150 && p[2] < 90 ? 1 : 0;
    }
  return static_cast<double>(n) / static_cast<double>(std::size_t{img.width} * img.height);
}

std::map<std::string, std::string> fields(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string key, value;
  while (in >> key >> value) out[key] = value;
  return out;
}

TEST(StreamEndToEnd, TheReaderGetsTheModelAtTheStreamRateAndTheShareGoesAtTheExit) {
  testing_support::TempDir dir;
  write_model(dir / "cube.glb");
  const fs::path data = dir / "donnees";
  fs::create_directories(data / "AppData" / "kelvaro");
  std::ofstream(data / "AppData" / "kelvaro" / "kelvaro.json") << R"({"spout": true, "flux_format": 1})";

  // A share of this run only: other runs of the tests may stream meanwhile.
  const std::string share = "kelvaro-e2e-" + std::to_string(getpid());
  platform::SpawnOptions reader;
  reader.argv = {SPOUT_READER, "--name", share, "--png", (dir / "flux.png").string(), "--wait", "90", "--for", "120"};
  reader.pipe_stderr = false;
  auto child = platform::Child::spawn(reader);
  ASSERT_TRUE(child.ok()) << child.error();

  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  app.env = {{"SDL_VIDEODRIVER", "offscreen"},
             {"KELVARO_DONNEES", data.string()},
             {"KELVARO_TEST_FLUX", share},
             {"TIRLUNE_MODEL", (dir / "cube.glb").string()},
             {"TIRLUNE_TEST_OUTPUT", "1"},
             {"TIRLUNE_CAPTURE", (dir / "capture.png").string()},
             {"TIRLUNE_CAPTURE_AT", "3"},
             {"TIRLUNE_TAILLE", "320x180"}};
  auto run = platform::run(app, 120s);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->err;

  // The reader ends once the share is gone.
  std::string out;
  char buf[512];
  for (std::ptrdiff_t n; (n = child->read_stdout(buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  const auto code = child->wait_for(30s);
  ASSERT_TRUE(code) << out;
  auto f = fields(out);
  EXPECT_EQ(*code, 0) << out;
  // Pictures one after another: how many depends on the machine (a busy one
  // drew five in the run's three seconds), so only that there is a stream.
  EXPECT_GE(std::stoi(f["images"]), 2) << out;
  EXPECT_EQ(f["taille"], "1280x720") << out;
  EXPECT_EQ(f["opaque"], "1") << out;
  EXPECT_EQ(f["tailles_constantes"], "1") << out;
  EXPECT_LE(std::stod(f["debit"]), 33.0) << out;
  EXPECT_EQ(f["disparu"], "1") << "the share outlived the program: " << out;
  EXPECT_FALSE(fs::exists("/dev/shm/" + share));

  auto streamed = gfx::read_image(dir / "flux.png");
  ASSERT_TRUE(streamed) << streamed.error();
  EXPECT_GT(orange_share(*streamed), 0.05) << "the model in the stream";

  auto output = gfx::read_image(dir / "capture-sortie.png");
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->width, 1024u);
  EXPECT_EQ(output->height, 768u);
  EXPECT_GT(orange_share(*output), 0.05) << "the model in the output window";
}

}  // namespace
