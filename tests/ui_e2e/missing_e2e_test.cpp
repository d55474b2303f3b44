// End to end: a project from another computer opened by the real program,
// read back from its capture at 1280 x 720. Its scene names a video that is
// not there, and its "medias" holds an unused picture and a font: the
// upkeep moves the picture to the user's trash (a folder of the test's own),
// hands the font to the text service, and the missing-files window opens by
// itself, 60 points above the window's centre.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/image.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"
#include "support/pixels.h"

namespace {

using testing_support::Box;

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;


// Pixels of the box within `tol` of the colour.
int count_near(const gfx::Image& img, Box b, int r, int g, int bl, int tol) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      n += std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - bl) <= tol;
    }
  return n;
}

// Text ink over the window's fill: pixels well above it on every channel.
int count_ink(const gfx::Image& img, Box b) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      n += p[0] > 120 && p[1] > 120 && p[2] > 120;
    }
  return n;
}

// The window (about 410 x 185, its middle 60 above the window's middle at
// 360) over the black preview: its fill in the body's left margin, the line
// of "Fichiers introuvables : 1" (or its English text) under the title, and
// the preview's black just above and below it, in the same columns (further
// in, a preview still starting can show a grey box of the fill's colour).
constexpr Box kFill{438, 240, 446, 385};
constexpr Box kCountLine{448, 254, 600, 268};
constexpr Box kAbove{438, 196, 446, 204};
constexpr Box kBelow{438, 397, 446, 405};

TEST(MissingRuns, AProjectFromAnotherComputerShowsItsMissingFileAndTidiesItsMedias) {
  for (const char* lang : {"fr", "en"}) {
    testing_support::TempDir dir;
    const fs::path lost = dir / "autre-pc" / "perdu.mp4";
    const std::string project =
        R"({"version":3,"name":"Soir","scenes":[{"id":"s1","name":"Clip","source":{"type":"video","fichier":")" +
        lost.generic_string() +
        R"("}}],"playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":[],"style":null}]})";
    testing_support::PreparedRun prep = testing_support::prepared_data_folder(dir / "donnees", project, "Soir");
    const fs::path medias = prep.file.parent_path() / "medias";
    write_file(medias / "old.png", "plus utilisée");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", medias / "Titres.ttf");
    prep.env.emplace_back("XDG_DATA_HOME", (dir / "xdg").string());
    const testing_support::WindowShot s =
        testing_support::capture_window(dir / "shot.png", prep.env, {{"TIRLUNE_LANG", lang}}, "1.0",
                                        std::string("manquants-") + lang);
    ASSERT_TRUE(s.ok) << lang << ": " << s.log;

    const int fill = (kFill.x1 - kFill.x0) * (kFill.y1 - kFill.y0);
    EXPECT_GT(count_near(s.image, kFill, 18, 18, 20, 2), fill * 9 / 10) << lang << ": the window's fill";
    EXPECT_GT(count_ink(s.image, kCountLine), 40) << lang << ": the missing count's ink";
    EXPECT_EQ(count_near(s.image, kAbove, 18, 18, 20, 2), 0) << lang << ": the window's top edge";
    EXPECT_EQ(count_near(s.image, kBelow, 18, 18, 20, 2), 0) << lang << ": the window's bottom edge";

    // The picture is in the trash with its info file, the font stayed, both logged.
    EXPECT_FALSE(fs::exists(medias / "old.png")) << lang;
    EXPECT_EQ(read_file(dir / "xdg" / "Trash" / "files" / "old.png"), "plus utilisée") << lang;
    EXPECT_TRUE(fs::exists(dir / "xdg" / "Trash" / "info" / "old.png.trashinfo")) << lang;
    EXPECT_TRUE(fs::exists(medias / "Titres.ttf")) << lang;
    EXPECT_NE(s.log.find("fichier inutilisé mis à la corbeille : " + (medias / "old.png").generic_string()),
              std::string::npos)
        << s.log;
    EXPECT_NE(s.log.find("police du projet ajoutée : " + (medias / "Titres.ttf").generic_string()), std::string::npos)
        << s.log;
  }
}

}  // namespace
