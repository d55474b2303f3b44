// kelvaro started for real, headless, on a still model, with effects forced
// onto its live picture by the effects run of the capture harness: no
// effect, one inversion, two, thirteen (two passes), an unknown id; and the
// same program with a shader folder whose effects file does not compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "run_support.h"

namespace {
using testing_fxpass::occurrences;

namespace fs = std::filesystem;
using gltf_test::Writer;

// A cube off to the left under the file's own camera: nothing moves, and the
// picture is not symmetric.
void write_orange_cube(const fs::path& file) {
  Writer w;
  const int mat = w.material({{"name", "Orange"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.5, 0.2, 1.0}}}},
                              {"emissiveFactor", {0.8, 0.4, 0.1}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int cube = w.node({{"name", "Boite"}, {"mesh", mesh}, {"translation", {-1.5, 0.5, 0.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 6.0}}});
  w.scene({cube, cam});
  w.write_glb(file);
}

platform::RunOutput run_effects(const testing_support::TempDir& dir, std::vector<std::pair<std::string, std::string>> env,
                        bool prepared = false) {
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  env.emplace_back("KELVARO_TEST_IMAGE_SEULE", "1");  // the live picture alone, without the panels
  env.emplace_back("KELVARO_DONNEES", (dir / "donnees").string());
  env.emplace_back("TIRLUNE_TAILLE", "160x90");
  if (!prepared) env.emplace_back("TIRLUNE_MODEL", (dir / "cube.glb").string());
  o.env = std::move(env);
  auto r = platform::run(o, std::chrono::seconds(150));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : platform::RunOutput{};
}

// Largest channel difference between b and the negative of a, or b itself.
int farthest_from(const gfx::Image& a, const gfx::Image& b, bool negative) {
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const int want = negative ? 255 - a.rgba[i] : a.rgba[i];
    worst = std::max(worst, std::abs(want - int(b.rgba[i])));
  }
  return worst;
}


TEST(EffectsRun, InversionsGiveTheNegativeAndBack) {
  testing_support::TempDir dir;
  write_orange_cube(dir / "cube.glb");
  std::string thirteen = "inversion";
  for (int i = 1; i < 13; ++i) thirteen += "+inversion";
  const auto shot = dir / "shot.png";
  const auto out = run_effects(dir, {{"TIRLUNE_CAPTURE", shot.string()},
                             {"TIRLUNE_TEST_FX", ",inversion,inversion+inversion," + thirteen + ",inconnu"}});
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(occurrences(out.err + out.out, "effets prêts en "), 1u) << out.err;
  auto still = gfx::read_image(dir / "shot-.png");
  ASSERT_TRUE(still.ok()) << still.error() << "\n" << out.err;
  // The still picture shows the cube: not a flat colour.
  const auto [lo, hi] = std::minmax_element(still->rgba.begin(), still->rgba.end());
  ASSERT_GT(int(*hi) - int(*lo), 100);
  struct Row {
    std::string name;
    bool negative;
  };
  for (const Row& r : {Row{"inversion", true}, Row{"inversion+inversion", false}, Row{thirteen, true},
                       Row{"inconnu", false}}) {
    auto pic = gfx::read_image(dir / ("shot-" + r.name + ".png"));
    ASSERT_TRUE(pic.ok()) << r.name << ": " << pic.error();
    ASSERT_EQ(pic->width, still->width);
    EXPECT_LE(farthest_from(*still, *pic, r.negative), 3) << r.name;
  }
}

TEST(EffectsRun, AShaderThatDoesNotCompileLeavesThePictureWithoutEffects) {
  testing_support::TempDir dir;
  write_orange_cube(dir / "cube.glb");
  fs::create_directories(dir / "racine" / "assets");
  fs::copy(KELVARO_ASSETS_DIR, dir / "racine" / "assets", fs::copy_options::recursive);
  testing_support::write_file(dir / "racine" / "assets" / "shaders" / "effets.glsl",
                              "#include \"plein_ecran.glsl\"\n#ifdef KELVARO_FRAGMENT\nvoid main() { cassé; }\n#endif\n");
  const auto shot = dir / "shot.png";
  const auto out = run_effects(dir, {{"TIRLUNE_CAPTURE", shot.string()},
                             {"TIRLUNE_CAPTURE_AT", "1"},
                             {"TIRLUNE_TEST_FX", ",inversion"},
                             {"KELVARO_ASSET_ROOT", (dir / "racine").string()}});
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(occurrences(out.err + out.out, "passe des effets impossible à préparer"), 1u) << out.err;
  auto still = gfx::read_image(dir / "shot-.png");
  auto inverted = gfx::read_image(dir / "shot-inversion.png");
  ASSERT_TRUE(still.ok() && inverted.ok()) << out.err;
  EXPECT_LE(farthest_from(*still, *inverted, false), 3) << "no effects drawn";
  const auto [lo, hi] = std::minmax_element(still->rgba.begin(), still->rgba.end());
  EXPECT_GT(int(*hi) - int(*lo), 100) << "the picture itself is shown";
}

// A scene's own style on the live picture, before the test effects: the
// project's scene shows the model through a style that turns it black; the
// test's inversion after it turns it white.
TEST(EffectsRun, TheScenesOwnStyleComesFirst) {
  testing_support::TempDir dir;
  write_orange_cube(dir / "cube.glb");
  const std::string project =
      R"({"version":3,"name":"Noirci","scenes":[{"id":"s1","name":"Cube","style":"st1","source":{"type":"blender","fichier":")" +
      (dir / "cube.glb").generic_string() +
      R"("}}],"styles":[{"id":"st1","name":"Nuit","effects":[{"kind":"noir","params":{"intensite":1.0}}]}],)"
      R"("playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null}]})";
  const testing_support::PreparedRun prep = testing_support::prepared_data_folder(dir / "donnees", project, "Noirci");
  const auto shot = dir / "shot.png";
  std::vector<std::pair<std::string, std::string>> env = prep.env;
  env.emplace_back("TIRLUNE_MODEL", "scene:s1");
  env.emplace_back("TIRLUNE_CAPTURE", shot.string());
  env.emplace_back("TIRLUNE_TEST_FX", ",inversion");
  const auto out = run_effects(dir, env, true);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(occurrences(out.err + out.out, "scène s1 introuvable"), 0u) << out.err;
  auto black = gfx::read_image(dir / "shot-.png");
  auto white = gfx::read_image(dir / "shot-inversion.png");
  ASSERT_TRUE(black.ok() && white.ok()) << out.err;
  int brightest = 0, darkest = 255;
  for (std::size_t i = 0; i < black->rgba.size(); ++i)
    if (i % 4 != 3) brightest = std::max(brightest, int(black->rgba[i]));
  for (std::size_t i = 0; i < white->rgba.size(); ++i)
    if (i % 4 != 3) darkest = std::min(darkest, int(white->rgba[i]));
  EXPECT_LE(brightest, 3) << "the scene's style darkens the picture to black";
  EXPECT_GE(darkest, 252) << "the test's inversion comes after it";
}

}  // namespace
