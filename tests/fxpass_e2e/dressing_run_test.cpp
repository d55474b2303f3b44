// kelvaro started for real, headless, on a still model and a prepared
// project whose playlist's dressing holds a picture layer: the capture shows
// the picture in its box; with the file missing, one warning and the picture
// without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include "effects/table.h"
#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "platform/process.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "ui/habillage/geometry.h"
#include "run_support.h"

namespace {
using testing_fxpass::occurrences;

namespace fs = std::filesystem;

// A dark scene: a small grey cube far off to the side.
void write_grey_cube(const fs::path& file) {
  gltf_test::Writer w;
  const int mat = w.material({{"name", "Gris"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.2, 0.2, 0.2, 1.0}}}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Boite", mat);
  const int cube = w.node({{"name", "Boite"}, {"mesh", mesh}, {"translation", {-3.0, 1.5, 0.0}}, {"scale", {0.2, 0.2, 0.2}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 6.0}}});
  w.scene({cube, cam});
  w.write_glb(file);
}

// The project: one playlist showing dressing "h1", whose only layer is the
// picture `path` (taille 0.5, centred).
std::string project_with_picture(const std::string& path) {
  return R"({"version":3,"name":"Habille","playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],)"
         R"("style":null,"habillages":["h1"],"habillage":"h1"}],"habillages":[{"id":"h1","name":"Logo","calques":[)"
         R"({"id":"c1","nom":"logo","sorte":{"type":"Image","effet":{"kind":"image","react":[],"image":")" +
         path + R"(","params":{"taille":0.5,"x":0.5,"y":0.5}}}}]}]})";
}

// The same with one white text layer "KELVARO" (taille 0.5, centred).
std::string project_with_text(bool habillage_on) {
  return std::string(R"({"version":3,"name":"Habille","habillage_on":)") + (habillage_on ? "true" : "false") +
         R"(,"playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],)"
         R"("style":null,"habillages":["h1"],"habillage":"h1"}],"habillages":[{"id":"h1","name":"Titre","calques":[)"
         R"({"id":"c1","nom":"titre","sorte":{"type":"Texte","texte":"KELVARO","style":{},)"
         R"("effet":{"kind":"image","react":[],"params":{"taille":0.5,"x":0.5,"y":0.5}}}}]}]})";
}

platform::RunOutput run_dressing(const testing_support::TempDir& dir, const testing_support::PreparedRun& prep) {
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.env = prep.env;
  o.env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  o.env.emplace_back("KELVARO_TEST_IMAGE_SEULE", "1");  // the live picture alone, without the panels
  o.env.emplace_back("TIRLUNE_TAILLE", "160x90");
  o.env.emplace_back("TIRLUNE_MODEL", (dir / "cube.glb").string());
  o.env.emplace_back("TIRLUNE_CAPTURE", (dir / "shot.png").string());
  o.env.emplace_back("TIRLUNE_CAPTURE_AT", "1.5");
  auto r = platform::run(o, std::chrono::seconds(150));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : platform::RunOutput{};
}

// The dressing workshop's box of the layers above (taille 0.5, x and y 0.5)
// on a capture of that size, for a picture of that aspect.
ui::habillage::LayerBox workshop_box(std::uint32_t width, std::uint32_t height, float aspect) {
  const effects::EffectKind* image = effects::find_effect("image");
  const std::map<std::string, float> params{{"taille", 0.5f}, {"x", 0.5f}, {"y", 0.5f}};
  return ui::habillage::layer_box(gui::Rect{0.0f, 0.0f, float(width), float(height)}, params,
                                  image ? image->params : std::span<const effects::ParamDef>{}, aspect);
}


TEST(DressingRun, ThePictureOfTheDressingIsInItsBox) {
  testing_support::TempDir dir;
  write_grey_cube(dir / "cube.glb");
  // A red picture, twice as wide as high.
  gfx::Image logo(64, 32);
  for (std::size_t i = 0; i < logo.rgba.size(); i += 4) logo.rgba[i] = 255, logo.rgba[i + 3] = 255;
  ASSERT_TRUE(gfx::write_png(dir / "logo.png", logo).ok());
  const auto prep = testing_support::prepared_data_folder(dir / "donnees", project_with_picture((dir / "logo.png").string()), "Habille");
  const auto out = run_dressing(dir, prep);
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(occurrences(out.err + out.out, "image illisible"), 0u) << out.err;
  auto shot = gfx::read_image(dir / "shot.png");
  ASSERT_TRUE(shot.ok()) << shot.error() << "\n" << out.err;
  ASSERT_EQ(shot->width, 160u);
  ASSERT_EQ(shot->height, 90u);
  // The workshop's box of the layer (45 px high, half of 90, twice as wide,
  // centred): red a few pixels inside its edges, not a few pixels outside.
  const ui::habillage::LayerBox box = workshop_box(shot->width, shot->height, 2.0f);
  auto red = [&](float x, float y) {
    const std::uint8_t* p = shot->pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  };
  const float inside = 3.0f, outside = 4.0f;
  EXPECT_TRUE(red(box.cx, box.cy));
  for (auto [x, y] : {std::pair{box.cx - box.hw + inside, box.cy - box.hh + inside}, std::pair{box.cx + box.hw - inside, box.cy + box.hh - inside}})
    EXPECT_TRUE(red(x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{box.cx - box.hw - outside, box.cy}, std::pair{box.cx + box.hw + outside, box.cy},
                      std::pair{box.cx, box.cy - box.hh - outside}, std::pair{box.cx, box.cy + box.hh + outside}})
    EXPECT_FALSE(red(x, y)) << x << "," << y;
}

TEST(DressingRun, AMissingPictureIsOneWarningAndTheShowGoesOn) {
  testing_support::TempDir dir;
  write_grey_cube(dir / "cube.glb");
  const auto prep = testing_support::prepared_data_folder(dir / "donnees", project_with_picture((dir / "absent.png").string()), "Habille");
  const auto out = run_dressing(dir, prep);
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(occurrences(out.err + out.out, "image illisible (" + (dir / "absent.png").string() + ") : "), 1u) << out.err;
  auto shot = gfx::read_image(dir / "shot.png");
  ASSERT_TRUE(shot.ok()) << shot.error() << "\n" << out.err;
  const std::uint8_t* p = shot->pixel(80, 45);
  EXPECT_LT(p[0], 100) << "no picture drawn";
}

// The bright pixels of a capture: their bounding box, or none.
struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};
Box bright(const gfx::Image& img) {
  Box b;
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      if (p[0] < 160 || p[1] < 160 || p[2] < 160) continue;
      b.x0 = std::min(b.x0, int(x)), b.y0 = std::min(b.y0, int(y));
      b.x1 = std::max(b.x1, int(x)), b.y1 = std::max(b.y1, int(y));
    }
  return b;
}

// The text drawn by the text worker lies in the workshop's box of the layer
// (45 px high, half the height, centred); switched off, nothing is drawn.
TEST(DressingRun, ATextLayerIsDrawnInItsBoxAndNotWhenTheDressingIsOff) {
  for (bool on : {true, false}) {
    testing_support::TempDir dir;
    write_grey_cube(dir / "cube.glb");
    const auto prep = testing_support::prepared_data_folder(dir / "donnees", project_with_text(on), "Habille");
    const auto out = run_dressing(dir, prep);
    EXPECT_FALSE(out.timed_out);
    EXPECT_EQ(out.exit_code, 0) << out.err;
    auto shot = gfx::read_image(dir / "shot.png");
    ASSERT_TRUE(shot.ok()) << shot.error() << "\n" << out.err;
    const Box b = bright(*shot);
    if (!on) {
      EXPECT_TRUE(b.empty()) << "dressing off";
      continue;
    }
    ASSERT_FALSE(b.empty()) << "the text is drawn";
    // Its width follows the rendered text's ratio: the height and the centre are the box's.
    const ui::habillage::LayerBox box = workshop_box(shot->width, shot->height, 3.0f);
    EXPECT_GE(b.y0, box.cy - box.hh - 1.0f) << "inside the box's top";
    EXPECT_LE(b.y1, box.cy + box.hh + 1.0f) << "inside the box's bottom";
    EXPECT_GT(b.x1 - b.x0, 40) << "a word, not a dot";
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, box.cx, 4.0) << "centred";
    EXPECT_NEAR((b.y0 + b.y1) / 2.0, box.cy, 6.0) << "centred";
  }
}

}  // namespace
