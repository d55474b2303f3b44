// End to end: the real program's Habillages column on a prepared project
// whose active playlist lists a dressing with one image layer (a picture
// made here, stored relative to the project) and an empty one. Probed where
// the live panel's layout puts the cards and the miniature's rule puts the
// layer. KELVARO_GARDER_CAPTURES=<folder> keeps the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/table.h"
#include "gfx/image.h"
#include "project/project.h"
#include "project/project_io.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/vignettes.h"
#include "ui/habillage/card.h"
#include "ui_bibliotheque_e2e/library_run.h"
#include "ui/panneau_live/panel.h"

namespace {

namespace fs = std::filesystem;
using library_run::kCardsBelowHeader;
using library_run::near;
using library_run::Rgb;

// The picture's colour, far from the interface's greys and orange.
constexpr Rgb kCyan{30, 200, 220};
constexpr std::uint32_t kPictureW = 64, kPictureH = 32;
// The card's band under its miniature.
constexpr float kBand = 26.0f;

project::Habillage with_picture() {
  project::Habillage h;
  h.id = "h1";
  h.name = "Logo";
  project::Calque c;
  c.id = "c1";
  c.nom = "Logo";
  project::sorte::Image image;
  image.effet = effects::new_effect("image");
  image.effet.image = "medias/cyan.png";
  image.effet.params["taille"] = 0.5f;
  image.effet.params["x"] = 0.3f;
  image.effet.params["y"] = 0.3f;  // below the badge
  c.sorte = std::move(image);
  h.calques.push_back(std::move(c));
  return h;
}

TEST(DressingCardsRun, TheHabillagesColumnShowsEachDressingsMiniature) {
  testing_support::TempDir dir;
  project::Project p;
  p.name = "Essai";
  p.habillages = {with_picture(), project::Habillage{}};
  p.habillages[1].id = "h2";
  p.habillages[1].name = "Rien";
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Principale";
  pl.habillages = {"h1", "h2"};
  p.playlists = {pl};
  const fs::path file = dir / "donnees" / "Documents" / "kelvaro" / "Projects" / "Essai" / "Essai.kelvaro";
  const testing_support::PreparedRun prepared =
      testing_support::prepared_data_folder(dir / "donnees", project::file_text(p, file), "Essai");
  gfx::Image cyan(kPictureW, kPictureH);
  for (std::size_t i = 0; i < cyan.rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) cyan.rgba[i + c] = static_cast<std::uint8_t>(kCyan[c]);
    cyan.rgba[i + 3] = 255;
  }
  fs::create_directories(prepared.file.parent_path() / "medias");
  ASSERT_TRUE(gfx::write_png(prepared.file.parent_path() / "medias" / "cyan.png", cyan).ok());
  // The demo signal as the source: no song, so no timeline strip above the
  // band. The bottom panel at its tallest, half the window, so that the
  // column's second row of cards shows its miniature.
  const fs::path settings = dir / "donnees" / "AppData" / "kelvaro" / "kelvaro.json";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings, std::ios::binary) << R"({"audio": "demo", "panneaux": [384, 384, 360]})";

  const testing_support::WindowShot shot =
      testing_support::capture_window(dir / "shot.png", prepared.env, {{"TIRLUNE_LANG", "fr"}}, "1", "habillages-cartes");
  ASSERT_TRUE(shot.ok) << shot.log;
  const gfx::Image& img = shot.image;

  // The Habillages column's cards: "Aucun habillage", then h1 and h2.
  const gui::Rect column = ui::panneau_live::geometry({0.0f, 360.0f, 1280.0f, 720.0f}, false).column_content[2];
  const std::vector<gui::Rect> cards =
      ui::bibliotheque::flow_layout({column.x0, column.y0 + kCardsBelowHeader}, column.width(), 3);
  auto miniature_area = [](const gui::Rect& card) {
    return gui::Rect{card.x0, card.y0, card.x0 + 160.0f, card.y0 + 90.0f - kBand};
  };

  // h1: the layer's box as the miniature places it, with the preview's
  // aspect (the picture fitted into 256 x 256).
  const gui::Rect area = miniature_area(cards[1]);
  const auto [pw, ph] = ui::preview_size(kPictureW, kPictureH);
  const auto items = ui::habillage::miniature(p.habillages[0], area, std::nullopt, [&](const std::string&) {
    return std::optional<float>(static_cast<float>(pw) / static_cast<float>(ph));
  });
  ASSERT_EQ(items.size(), 1u);
  const ui::habillage::LayerBox& b = items[0].box;
  ASSERT_LT(area.y1, 720.0f) << "the card inside the window";
  // Its middle and near its corners (as parts of the half sizes).
  const float spots[][2] = {{0.0f, 0.0f}, {-0.8f, -0.7f}, {0.8f, -0.7f}, {-0.8f, 0.7f}, {0.8f, 0.7f}};
  for (const auto& [dx, dy] : spots)
    EXPECT_TRUE(near(img, b.cx + dx * b.hw, b.cy + dy * b.hh, kCyan, 6)) << "the picture at " << dx << ", " << dy;
  // Beside the box, the card's black face.
  const Rgb black{0, 0, 0};
  EXPECT_TRUE(near(img, b.cx + b.hw + 8.0f, b.cy, black, 3)) << "right of the box";
  EXPECT_TRUE(near(img, b.cx, b.cy - b.hh - 4.0f, black, 3)) << "above the box";

  // h2: "vide" in grey at its miniature's centre, over black.
  const gui::Rect empty = miniature_area(cards[2]);
  ASSERT_LT(empty.cy() + 8.0f, 720.0f) << "the empty card's middle inside the window";
  int grey_ink = 0;
  for (float y = empty.cy() - 7.0f; y < empty.cy() + 7.0f; y += 1.0f)
    for (float x = empty.cx() - 20.0f; x < empty.cx() + 20.0f; x += 1.0f) {
      const std::uint8_t* px = img.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      // Grey, a little bluer than red (the hint colour 133, 131, 140 over black).
      grey_ink += px[0] > 60 && px[2] >= px[0] && px[2] - px[1] < 20 ? 1 : 0;
    }
  EXPECT_GT(grey_ink, 12) << "\"vide\"";
  EXPECT_TRUE(near(img, empty.x0 + 12.0f, empty.cy(), black, 3)) << "its face";
  EXPECT_TRUE(near(img, empty.x1 - 12.0f, empty.cy(), black, 3)) << "its face";
}

}  // namespace
