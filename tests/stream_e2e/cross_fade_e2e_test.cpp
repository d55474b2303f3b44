// kelvaro started for real, headless, on a project of two scenes (a red and
// a blue glowing model) changing by a 2-second cross-fade, with the stream
// and the output window on: after the warm-up tour the streamed pictures go
// from red through mixtures to blue, in that order, and the output window's
// capture, taken during the fade (the harness takes it half-way), is a
// mixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gltf_test::Writer;

// A cube glowing in `colour` that fills most of the file's own camera view.
void write_model(const fs::path& file, std::vector<double> colour) {
  Writer w;
  const int mat = w.material({{"name", "Lueur"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {0.0, 0.0, 0.0, 1.0}}}},
                              {"emissiveFactor", colour}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int cube = w.node({{"name", "Boite"}, {"mesh", mesh}, {"scale", {6.0, 6.0, 1.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 5.0}}});
  w.scene({cube, cam});
  w.write_glb(file);
}

// The newest journal of a data folder, shown when a run's pictures are wrong.
std::string journal_of(const fs::path& data) {
  std::vector<fs::path> logs;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(data, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->path().extension() == ".txt") logs.push_back(it->path());
  if (logs.empty()) return "(pas de journal)";
  std::sort(logs.begin(), logs.end());
  std::ifstream in(logs.back(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Seen {
  double r, g, b;
};

enum class Look { Dark, Red, Mixed, Blue };
Look look_of(const Seen& s) {
  if (s.r > 60 && s.b > 60) return Look::Mixed;
  if (s.r > 120 && s.b < 40) return Look::Red;
  if (s.b > 120 && s.r < 40) return Look::Blue;
  return Look::Dark;
}

TEST(CrossFadeEndToEnd, TheStreamGoesFromRedThroughMixturesToBlue) {
  testing_support::TempDir dir;
  write_model(dir / "rouge.glb", {1.0, 0.0, 0.0});
  write_model(dir / "bleu.glb", {0.0, 0.0, 1.0});
  const std::string project = R"({"version":3,"name":"Fondu","scenes":[)"
                              R"({"id":"s1","name":"Rouge","source":{"type":"blender","fichier":")" +
                              (dir / "rouge.glb").string() + R"("}},)"
                              R"({"id":"s2","name":"Bleu","source":{"type":"blender","fichier":")" +
                              (dir / "bleu.glb").string() + R"("}}],)"
                              R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1","s2"],"styles":[],"style":null}],)"
                              R"("settings":{"transition":"fondu","fade":2.0,"auto":false}})";
  const fs::path data = dir / "donnees";
  auto prepared = testing_support::prepared_data_folder(data, project, "Fondu");
  fs::create_directories(data / "AppData" / "kelvaro");
  // The output window at half definition: the run draws fewer pixels.
  std::ofstream(data / "AppData" / "kelvaro" / "kelvaro.json")
      << R"({"spout": true, "flux_format": 1, "definition_sortie": 50})";

  const std::string share = "kelvaro-fondu-" + std::to_string(getpid());
  platform::SpawnOptions reader;
  reader.argv = {SPOUT_READER, "--name", share, "--wait", "90", "--for", "120", "--suivi", "1"};
  reader.pipe_stderr = false;
  auto child = platform::Child::spawn(reader);
  ASSERT_TRUE(child.ok()) << child.error();

  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  app.env = prepared.env;
  app.env.insert(app.env.end(), {{"SDL_VIDEODRIVER", "offscreen"},
                                 {"KELVARO_TEST_FLUX", share},
                                 {"TIRLUNE_TEST_OUTPUT", "1"},
                                 {"TIRLUNE_TEST_NEXT", "4"},
                                 {"TIRLUNE_CAPTURE", (dir / "capture.png").string()},
                                 // During the fade: the harness waits for its half-way point,
                                 // and the run's end for the change's end.
                                 {"TIRLUNE_CAPTURE_AT", "4.5"},
                                 {"TIRLUNE_TAILLE", "320x180"}});
  auto run = platform::run(app, 150s);
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->err;

  std::string out;
  char buf[4096];
  for (std::ptrdiff_t n; (n = child->read_stdout(buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ASSERT_TRUE(child->wait_for(30s)) << out;
  struct Picture {
    Seen colour;
    Look look;
    double at;  // seconds, the sender's clock
  };
  std::vector<Picture> pics;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string word;
    unsigned long long number = 0;
    Picture p{};
    if (in >> word >> number >> p.colour.r >> p.colour.g >> p.colour.b >> p.at && word == "image") {
      p.look = look_of(p.colour);
      pics.push_back(p);
    }
  }
  // Red first (once the tour is over), then mixtures ever less red and more
  // blue, then blue, never back.
  std::size_t i = 0;
  while (i < pics.size() && pics[i].look != Look::Red) ++i;
  ASSERT_LT(i, pics.size()) << "never red: " << out;
  std::size_t mixed = 0, blue = 0;
  Look last = Look::Red;
  const Picture* previous = nullptr;
  for (; i < pics.size(); ++i) {
    const Picture& p = pics[i];
    if (p.look == Look::Dark) continue;
    if (p.look == Look::Mixed) {
      EXPECT_NE(last, Look::Blue) << "a mixture after blue at picture " << i;
      ++mixed;
      if (previous && previous->look == Look::Mixed) {
        EXPECT_LE(p.colour.r, previous->colour.r + 2) << i;
        EXPECT_GE(p.colour.b + 2, previous->colour.b) << i;
      }
    }
    if (p.look == Look::Red) {
      EXPECT_EQ(last, Look::Red) << "red again at picture " << i;
    }
    if (p.look == Look::Blue) ++blue;
    last = p.look;
    previous = &p;
  }
  EXPECT_GE(mixed, 2u) << out;
  // The run ends once the change is over: the stream ends on blue.
  EXPECT_GE(blue, 1u) << out;
  EXPECT_EQ(last, Look::Blue) << out;

  // The output window half-way through the fade: both scenes at once.
  auto output = gfx::read_image(dir / "capture-sortie.png");
  ASSERT_TRUE(output) << output.error() << "\n" << journal_of(data);
  EXPECT_EQ(output->width, 1024u);
  EXPECT_EQ(output->height, 768u);
  const std::uint8_t* p = output->pixel(output->width / 2, output->height / 2);
  EXPECT_EQ(look_of(Seen{double(p[0]), double(p[1]), double(p[2])}), Look::Mixed)
      << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << "\n" << out << journal_of(data);
}

}  // namespace
