// End to end: the captions over the live preview of the real program, read
// back from its capture at 1280 x 720, on a project whose live scene has a
// name and whose playlist shows a style and a dressing. The row stands at
// the picture's left + 12 and bottom - 40: the scene, then "›" and the
// style, then "›" and the dressing, each a chip of black at 170 over the
// picture, so darker than the picture beside it. The live scene is a plain
// dark blue wall: over the galaxy, a red particle passing behind a "›" now
// and then left too little grey of it to find.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx/image.h"
#include "gltf/gltf_writer.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"
#include "support/pixels.h"

namespace {

using testing_support::Box;

// A dark blue glowing wall filling its own camera's view.
void write_wall(const std::filesystem::path& file) {
  gltf_test::Writer w;
  const int mat = w.material({{"name", "Mur"},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {0.0, 0.0, 0.0, 1.0}}}},
                              {"emissiveFactor", {0.0, 0.0, 0.35}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Mur", mat);
  const int wall = w.node({{"name", "Mur"}, {"mesh", mesh}, {"scale", {40.0, 40.0, 1.0}}});
  w.push("cameras", {{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0}}}});
  const int cam = w.node({{"name", "Camera"}, {"camera", 0}, {"translation", {0.0, 0.0, 5.0}}});
  w.scene({wall, cam});
  w.write_glb(file);
}

// The project around the scene: a style and a dressing in the playlist.
constexpr const char* kRest =
    R"("styles":[{"id":"st1","name":"Nuit","effects":[]}],)"
    R"("habillages":[{"id":"h1","name":"Titres","calques":[]}],)"
    R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":["st1"],"style":"st1",)"
    R"("habillages":["h1"],"habillage":"h1"}]})";

std::string project_with(const std::filesystem::path& model) {
  return R"({"version":3,"name":"Soir","scenes":[{"id":"s1","name":"Aurore","source":{"type":"blender","fichier":")" +
         model.string() + R"("}}],)" + std::string(kRest);
}


double mean_level(const gfx::Image& img, Box b) {
  double sum = 0.0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      sum += p[0] + p[1] + p[2];
    }
  return sum / (3.0 * (b.x1 - b.x0) * (b.y1 - b.y0));
}

// Grey ink (the separators' (133, 131, 140) over the dim picture): level
// above 90 with red, green and blue close, where the galaxy's particles are red.
int grey_ink(const gfx::Image& img, Box b) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      n += p[0] + p[1] + p[2] > 270 && std::abs(p[0] - p[1]) <= 14 && p[2] + 6 >= p[0];
    }
  return n;
}

// The picture spans x 384..897 and ends at y 432: the row's chips from x 398
// (left + 12 and the button's margin), y 394..414 (bottom - 40 and the row's
// height of 24). Inside each chip left of its text, and the picture just above it.
struct Chip {
  const char* name;
  Box inside, above;
};
constexpr Chip kChips[] = {
    {"scene", {400, 399, 404, 409}, {400, 380, 404, 391}},
    {"style", {481, 399, 486, 409}, {481, 380, 486, 391}},
    {"dressing", {549, 399, 555, 409}, {549, 380, 555, 391}},
};
constexpr Box kSeparators[] = {{456, 398, 470, 412}, {524, 398, 538, 412}};

TEST(CaptionRuns, SceneStyleAndDressingStandOverThePreview) {
  testing_support::TempDir dir;
  write_wall(dir / "mur.glb");
  const testing_support::WindowShot s = testing_support::capture_window(
      dir / "shot.png", testing_support::prepared_data_folder(dir / "donnees", project_with(dir / "mur.glb"), "Soir").env, {}, "1.5",
      "legendes");
  ASSERT_TRUE(s.ok) << s.log;
  for (const Chip& c : kChips) {
    const double inside = mean_level(s.image, c.inside), above = mean_level(s.image, c.above);
    EXPECT_LT(inside, 0.6 * above + 1.0) << c.name << ": black at 170 over the picture (" << inside << " vs " << above
                                         << ")";
  }
  for (const Box& b : kSeparators) EXPECT_GE(grey_ink(s.image, b), 2) << "a separator's ink at x " << b.x0;
  // Nothing grey where no separator stands: between the first chip's text and its edge.
  EXPECT_EQ(grey_ink(s.image, {438, 398, 446, 412}), 0);
}

}  // namespace
