// kelvaro started for real at 1280 x 720 on a project holding a generated
// model (a reacting ball, a lamp, a hidden child) and a procedural ocean:
// the Live screen's sound section, the Studio's objects, render and accent
// sections on the left and the selected object's reactions or the ocean's
// settings on the right, probed on the captured window inside the side
// panels' rectangles (their widths come from the program's log).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "platform_audio/pulse_daemon.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"

namespace {

using gltf_test::Writer;
using Env = std::vector<std::pair<std::string, std::string>>;

// A ball in the middle, a lamp, and a base with a child the scene hides.
void write_model(const std::filesystem::path& file) {
  Writer w;
  const int mat = w.material({{"name", "Blanc"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.9, 0.9, 0.9, 1.0}}}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  w.doc["extensionsUsed"] = {"KHR_lights_punctual"};
  w.doc["extensions"]["KHR_lights_punctual"]["lights"] = {{{"type", "point"}, {"intensity", 20.0}}};
  const int ball = w.node({{"name", "Boule"}, {"mesh", mesh}});
  const int spot = w.node({{"name", "Spot"}, {"translation", {0.0, 3.0, 2.0}},
                           {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}});
  const int child = w.node({{"name", "Cache"}, {"mesh", mesh}, {"translation", {0.0, 1.0, 0.0}}});
  const int base = w.node({{"name", "Socle"}, {"mesh", mesh}, {"translation", {2.5, 0.0, 0.0}}, {"children", {child}}});
  w.scene({ball, spot, base});
  w.write_glb(file);
}

std::string project_text(const std::filesystem::path& model) {
  return R"({"version":3,"name":"Atelier","scenes":[)"
         R"({"id":"s1","name":"Boule","source":{"type":"blender","fichier":")" +
         model.generic_string() +
         R"("},"reactions":{"Boule":"bass scale 0.5"},"hidden":["Cache"]},)"
         R"({"id":"s2","name":"Mer","source":{"type":"procedurale","nom":"ocean"}},)"
         R"({"id":"s3","name":"Spirale","source":{"type":"procedurale","nom":"galaxie"},)"
         R"("look":{"palette":["#07071a","#00e5ff","#ff2bd6"]}}],)"
         R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1","s2","s3"],"styles":[],"style":null}]})";
}

struct Shot {
  gfx::Image image;
  float left = 0.0f, right = 0.0f;  // the side panels' widths
  std::string log;
  bool ok() const { return image.width == 1280 && image.height == 720 && left > 0.0f; }
};

Shot run(const testing_support::TempDir& dir, const std::string& name, Env extra, const std::string& project = {},
         const std::string& at = "3") {
  const testing_support::PreparedRun prep = testing_support::prepared_data_folder(
      dir / ("donnees-" + name), project.empty() ? project_text(dir / "boule.glb") : project, "Atelier");
  const auto shot = dir / (name + ".png");
  Env env = prep.env;
  env.insert(env.end(), {{"TIRLUNE_CAPTURE", shot.string()},
                         {"TIRLUNE_CAPTURE_AT", at},
                         {"TIRLUNE_TAILLE", "1280x720"},
                         {"TIRLUNE_DEBUG_PANELS", "1"},
                         {"SDL_VIDEODRIVER", "offscreen"}});
  env.insert(env.end(), extra.begin(), extra.end());
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.env = std::move(env);
  // Only a guard against a hung run.
  auto r = platform::run(o, std::chrono::minutes(4));
  Shot s;
  if (!r.ok()) {
    s.log = r.error();
    return s;
  }
  s.log = r->out + r->err;
  const std::regex widths("panneaux : ([0-9.]+) ([0-9.]+)");
  for (auto it = std::sregex_iterator(s.log.begin(), s.log.end(), widths); it != std::sregex_iterator(); ++it) {
    s.left = std::stof((*it)[1]);
    s.right = std::stof((*it)[2]);
  }
  if (r->timed_out || r->exit_code != 0) return s;
  auto img = gfx::read_image(shot);
  if (!img.ok()) return s;
  s.image = std::move(*img);
  if (const char* keep = std::getenv("KELVARO_E2E_SHOTS")) {
    std::error_code ec;
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / ("studio-" + name + ".png"),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  return s;
}

// Pixels within the rectangle [x0, x1) × [y0, y1) that pass the test.
std::size_t count(const gfx::Image& img, float x0, float y0, float x1, float y1,
                  const std::function<bool(int, int, int)>& pass) {
  std::size_t n = 0;
  for (int y = std::max(0, int(y0)); y < std::min(int(img.height), int(y1)); ++y)
    for (int x = std::max(0, int(x0)); x < std::min(int(img.width), int(x1)); ++x) {
      const std::uint8_t* p = img.pixel(std::uint32_t(x), std::uint32_t(y));
      if (pass(p[0], p[1], p[2])) ++n;
    }
  return n;
}

bool near(int r, int g, int b, int R, int G, int B, int tol) {
  return std::abs(r - R) <= tol && std::abs(g - G) <= tol && std::abs(b - B) <= tol;
}
// Orange of any strength (the spectrum's bars are orange at 35 to 100 %).
bool orangeish(int r, int g, int b) { return r > 60 && g > r * 0.45 && g < r * 0.75 && b < r * 0.25; }

TEST(StudioRuns, TheLiveScreenShowsTheSpectrumAndTheSoundReaction) {
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  const Shot s = run(dir, "live", {});
  ASSERT_TRUE(s.ok()) << s.log;
  // The spectrum sits under the source row: its bars orange.
  EXPECT_GT(count(s.image, 10, 90, s.left - 10, 200, orangeish), 200u);
  // Its frame's outline (52, 52, 58) on its left edge.
  EXPECT_GT(count(s.image, 10, 90, 20, 200, [](int r, int g, int b) { return near(r, g, b, 52, 52, 58, 4); }), 40u);
}

// The top of the spectrum's frame: the first row of its left outline.
int spectrum_top(const gfx::Image& img) {
  for (std::uint32_t y = 60; y < 300; ++y) {
    const std::uint8_t* p = img.pixel(14, y);
    if (near(p[0], p[1], p[2], 52, 52, 58, 4)) return int(y);
  }
  return -1;
}

// The computer's sound on the test's own null sink: no input choice, so the
// spectrum sits where it does for the demo signal.
TEST(StudioRuns, TheComputersSoundShowsNoInputChoice) {
  if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
  testing_support::PulseDaemon pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.log();
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  const Shot demo = run(dir, "demo", {});
  Env env = pulse.env();
  env.emplace_back("TIRLUNE_SOURCE", "system");
  const Shot system = run(dir, "systeme", env);
  ASSERT_TRUE(demo.ok() && system.ok()) << system.log;
  const int top = spectrum_top(demo.image);
  ASSERT_GT(top, 0);
  EXPECT_NEAR(spectrum_top(system.image), top, 2);
}

TEST(StudioRuns, TheStudioOnAModelShowsItsObjectsRenderAndReactions) {
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  for (const char* lang : {"fr", "en"}) {
    SCOPED_TRACE(lang);
    const Shot s = run(dir, std::string("modele-") + lang,
                       {{"TIRLUNE_MODE", "studio"}, {"TIRLUNE_EDIT", "scene:s1"}, {"TIRLUNE_SELECT", "Boule"},
                        {"TIRLUNE_LANG", lang}});
    ASSERT_TRUE(s.ok()) << s.log;
    const float L = s.left, R0 = 1280.0f - s.right;
    // Left: the hidden object's struck eye in red, the accent swatches
    // (colour B of the last palette, (255, 94, 0), 16 x 16).
    EXPECT_GT(count(s.image, 0, 40, L, 720, [](int r, int g, int b) { return near(r, g, b, 255, 61, 46, 12); }), 6u);
    EXPECT_GT(count(s.image, 0, 40, L, 720, [](int r, int g, int b) { return near(r, g, b, 255, 94, 0, 3); }), 150u);
    // Right: the ball's reaction card, outlined (52, 52, 58), with orange
    // (the object's name, the source, the sliders' fill).
    EXPECT_GT(count(s.image, R0, 40, 1280, 720, [](int r, int g, int b) { return near(r, g, b, 52, 52, 58, 3); }), 100u);
    EXPECT_GT(count(s.image, R0, 40, 1280, 720, orangeish), 150u);
  }
}

TEST(StudioRuns, TheStudioOnTheOceanShowsItsSettings) {
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  for (const char* lang : {"fr", "en"}) {
    SCOPED_TRACE(lang);
    const Shot s = run(dir, std::string("ocean-") + lang,
                       {{"TIRLUNE_MODE", "studio"}, {"TIRLUNE_EDIT", "scene:s2"}, {"TIRLUNE_LANG", lang}});
    ASSERT_TRUE(s.ok()) << s.log;
    const float R0 = 1280.0f - s.right;
    // The sliders' orange fills and knobs in the right panel's upper half.
    EXPECT_GT(count(s.image, R0, 40, 1280, 400, orangeish), 200u);
  }
}

TEST(StudioRuns, TheStudioOnAProceduralSceneShowsItsColoursAndPalettes) {
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  for (const char* lang : {"fr", "en"}) {
    SCOPED_TRACE(lang);
    const Shot s = run(dir, std::string("couleurs-") + lang,
                       {{"TIRLUNE_MODE", "studio"}, {"TIRLUNE_EDIT", "scene:s3"}, {"TIRLUNE_LANG", lang}});
    ASSERT_TRUE(s.ok()) << s.log;
    const float L = s.left;
    auto exact = [](int R, int G, int B) {
      return [=](int r, int g, int b) { return near(r, g, b, R, G, B, 2); };
    };
    // The scene's box: the three bands of "Néon" (the box's swatch and the
    // palette's own card), and the box's orange outline.
    EXPECT_GT(count(s.image, 0, 40, L, 720, exact(0x07, 0x07, 0x1a)), 2000u);
    EXPECT_GT(count(s.image, 0, 40, L, 720, exact(0x00, 0xe5, 0xff)), 1000u);
    EXPECT_GT(count(s.image, 0, 40, L, 720, exact(0xff, 0x2b, 0xd6)), 1000u);
    EXPECT_GT(count(s.image, 0, 40, L, 720, exact(255, 154, 31)), 300u);
  }
}

// The styles workshop open on a style: the right panel lists demo scenes
// to try it on, each card outlined (52, 52, 58).
TEST(StudioRuns, TheStylesWorkshopShowsDemoScenesOnTheRight) {
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  std::string project = project_text(dir / "boule.glb");
  project.insert(project.size() - 1, R"(,"styles":[{"id":"st1","name":"Nuit","effects":[{"kind":"zoom"}]}])");
  const Shot s = run(dir, "atelier", {{"TIRLUNE_MODE", "studio"}, {"TIRLUNE_ATELIER", "st1"}}, project);
  ASSERT_TRUE(s.ok()) << s.log;
  const float R0 = 1280.0f - s.right;
  ASSERT_GT(s.right, 100.0f);
  // The cards' one-point outline, inside their edge, is the edge's own
  // column of pixels in the outline's grey.
  auto outline = [](int r, int g, int b) { return near(r, g, b, 52, 52, 58, 3); };
  // Several cards' outlines above the workshop's bottom panel: at least two
  // 160-point sides' worth.
  EXPECT_GT(count(s.image, R0, 150, 1280, 350, outline), 320u);
}

// A video scene with a style: the 60-point strip over the picture shows
// "STYLE" and the style's name, centred; the transport row heads the clip
// timeline at the window's bottom with its play disc and orange time.
TEST(StudioRuns, AVideoSceneShowsTheStyleStripAndTheTransport) {
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=320x180:rate=10", "-t", "12", "-pix_fmt", "yuv420p", (dir / "mire.mp4").string()},
                            std::chrono::minutes(2));
  ASSERT_TRUE(made && made->exit_code == 0);
  const std::string project =
      R"({"version":3,"name":"Atelier","scenes":[{"id":"v1","name":"Mire","source":{"type":"video","fichier":")" +
      (dir / "mire.mp4").generic_string() +
      R"("},"style":"st1"}],"styles":[{"id":"st1","name":"Nocturne","effects":[]}],)"
      R"("playlists":[{"id":"p1","name":"Principale","scenes":["v1"],"styles":["st1"],"style":null}]})";
  for (const char* lang : {"fr", "en"}) {
    SCOPED_TRACE(lang);
    const Shot s = run(dir, std::string("video-") + lang,
                       {{"TIRLUNE_MODE", "studio"}, {"TIRLUNE_EDIT", "scene:v1"}, {"TIRLUNE_LANG", lang}}, project);
    ASSERT_FALSE(s.image.width == 0) << s.log;
    // The strip (48 to 108): its light texts and outlines, centred on the window.
    int x0 = 1280, x1 = -1;
    for (int y = 52; y < 104; ++y)
      for (int x = 0; x < 1280; ++x) {
        const std::uint8_t* p = s.image.pixel(std::uint32_t(x), std::uint32_t(y));
        if (std::max({p[0], p[1], p[2]}) > 90) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
        }
      }
    ASSERT_GT(x1, x0);
    EXPECT_NEAR((x0 + x1) / 2.0, 640.0, 12.0) << x0 << ".." << x1;
    // The transport row under the timeline panel's top (720 - 255, 9 of padding).
    const float top = 720.0f - 255.0f;
    EXPECT_GT(count(s.image, 18, top, 60, top + 45, [](int r, int g, int b) { return near(r, g, b, 233, 231, 226, 2); }),
              250u) << "the play disc";
    EXPECT_GT(count(s.image, 60, top, 400, top + 45, orangeish), 40u) << "the time";
  }
}

// A named node over a cube node without a name of its own (the import
// names it after its mesh), alone in the scene.
void write_picked_model(const std::filesystem::path& file) {
  Writer w;
  const int mat = w.material({{"name", "Blanc"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.9, 0.9, 0.9, 1.0}}}}});
  const int mesh = gltf_test::add_cube_mesh(w, "", mat);
  const int cube = w.node({{"mesh", mesh}});
  const int node = w.node({{"name", "Noeud"}, {"children", {cube}}});
  w.scene({node});
  w.write_glb(file);
}

// The bounding box of the cube (a grey lighter than the view's near-black
// background, unlit but for the ambient) in the picture between the panels.
struct Box {
  int x0 = 100000, y0 = 100000, x1 = -1, y1 = -1;
  bool found() const { return x1 >= x0 && y1 >= y0; }
};
Box bright_box(const gfx::Image& img, float left, float right, float top) {
  Box b;
  for (int y = int(top); y < 680; ++y)
    for (int x = int(left) + 1; x < int(1280.0f - right) - 1; ++x) {
      const std::uint8_t* p = img.pixel(std::uint32_t(x), std::uint32_t(y));
      if (p[0] > 20 && p[0] < 120 && std::abs(p[0] - p[1]) < 6 && std::abs(p[1] - p[2]) < 6) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
    }
  return b;
}

TEST(StudioRuns, AClickOnTheCubeSelectsItsNamedNode) {
  testing_support::TempDir dir;
  write_model(dir / "boule.glb");
  write_picked_model(dir / "noeud.glb");
  const std::string project =
      R"({"version":3,"name":"Atelier","scenes":[)"
      R"({"id":"s1","name":"Noeud","source":{"type":"blender","fichier":")" +
      (dir / "noeud.glb").generic_string() +
      R"("}}],"playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":[],"style":null}]})";
  auto run_pick = [&](const std::string& name, Env extra) {
    extra.insert(extra.begin(), {{"TIRLUNE_MODE", "studio"}, {"TIRLUNE_EDIT", "scene:s1"}});
    return run(dir, name, extra, project, "6");
  };
  const Shot before = run_pick("pick-sans", {});
  ASSERT_TRUE(before.ok()) << before.log;
  const Box cube = bright_box(before.image, before.left, before.right, 48.0f + 60.0f);
  ASSERT_TRUE(cube.found());
  const int cx = (cube.x0 + cube.x1) / 2, cy = (cube.y0 + cube.y1) / 2;
  const Shot after = run_pick("pick", {{"TIRLUNE_CLICK", std::to_string(cx) + "," + std::to_string(cy)}});
  ASSERT_TRUE(after.ok()) << after.log;
  // The node's row turns orange in the objects list (its text; the other
  // orange of the left panel, the sliders' fills, is there in both runs).
  const std::size_t orange_before = count(before.image, 0, 48, before.left, 720, orangeish);
  const std::size_t orange_after = count(after.image, 0, 48, after.left, 720, orangeish);
  EXPECT_GT(orange_after, orange_before + 20) << orange_before << " → " << orange_after;
  // The overlay's pause disc: its top row 14 points below the picture's top
  // (the top bar), centred between the panels.
  int disc_top = -1;
  float disc_x0 = 1e9f, disc_x1 = -1.0f;
  for (int y = 48; y < 120 && disc_top < 0; ++y)
    for (int x = int(after.left); x < int(1280.0f - after.right); ++x) {
      const std::uint8_t* p = after.image.pixel(std::uint32_t(x), std::uint32_t(y));
      if (near(p[0], p[1], p[2], 233, 231, 226, 3)) disc_top = y;
    }
  EXPECT_NEAR(disc_top, 48 + 14, 1);
  for (int x = int(after.left); x < int(1280.0f - after.right); ++x) {
    const std::uint8_t* p = after.image.pixel(std::uint32_t(x), std::uint32_t(48 + 14 + 18));
    if (near(p[0], p[1], p[2], 233, 231, 226, 3)) {
      disc_x0 = std::min(disc_x0, float(x));
      disc_x1 = std::max(disc_x1, float(x));
    }
  }
  EXPECT_GT(disc_x0, after.left);
  EXPECT_LT(disc_x1, 1280.0f - after.right);
}

}  // namespace
