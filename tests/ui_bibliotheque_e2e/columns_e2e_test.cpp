// End to end: the real program on a prepared project, its Live screen
// captured at 1280 x 720 and probed where the live panel's layout puts the
// playlist band, the scene strip and the style and dressing cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chemins/chemins.h"
#include "gfx/image.h"
#include "gui/testing.h"
#include "platform/process.h"
#include "project/config.h"
#include "project/project.h"
#include "project/project_io.h"
#include "project/scene_model.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "thumbs/paths.h"
#include "ui_bibliotheque_e2e/library_run.h"
#include "ui/panneau_live/panel.h"

namespace {

using library_run::kCardsBelowHeader;
using library_run::near;
using library_run::Rgb;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr Rgb kOrange{255, 154, 31};
constexpr Rgb kChipOff{11, 11, 12};
constexpr Rgb kStripDark{18, 18, 20};
constexpr Rgb kVignette{40, 200, 90};

// The bottom panel takes the lower 0.4 of the window's height (a fresh
// data folder keeps no other size); no music file: the live source's strip.
ui::panneau_live::Geometry panel_layout() {
  return ui::panneau_live::geometry({0.0f, 432.0f, 1280.0f, 720.0f}, false);
}

project::Project base_project() {
  project::Project p;
  p.name = "Essai";
  for (const char* id : {"s1", "s2", "s3"}) {
    project::SceneDef s;
    s.id = id;
    s.name = std::string("Scène ") + id;
    s.source = project::repr::Procedurale{"galaxie"};
    p.scenes.push_back(s);
  }
  project::PlaylistDef a;
  a.id = "p1";
  a.name = "Principale";
  a.scenes = {"s1", "s2", "s3"};
  p.playlists = {a};
  return p;
}

struct Shot {
  std::optional<gfx::Image> image;
  std::string log;
};

// One run over a data folder whose only project is `p` (written under the
// name "Essai"); `prepare` may add files beside it first.
Shot run(const testing_support::TempDir& dir, project::Project p, const Env& extra = {},
         const std::function<void(const std::filesystem::path& project_file)>& prepare = {}) {
  const std::filesystem::path file = dir / "donnees" / "Documents" / "kelvaro" / "Projects" / "Essai" / "Essai.kelvaro";
  testing_support::PreparedRun prepared =
      testing_support::prepared_data_folder(dir / "donnees", project::file_text(p, file), "Essai");
  if (prepare) prepare(prepared.file);
  // The demo signal as the source (unless the test wrote settings of its
  // own): without a setting the demo track plays where it is installed, and
  // a song's timeline strip moves the band down.
  const std::filesystem::path settings = dir / "donnees" / "AppData" / "kelvaro" / "kelvaro.json";
  if (!std::filesystem::exists(settings)) {
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings, std::ios::binary) << R"({"audio": "demo"})";
  }
  const std::filesystem::path shot = dir / "shot.png";
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.env = prepared.env;
  o.env.insert(o.env.end(), {{"TIRLUNE_CAPTURE", shot.string()},
                             {"TIRLUNE_CAPTURE_AT", "1"},
                             {"TIRLUNE_TAILLE", "1280x720"},
                             {"SDL_VIDEODRIVER", "offscreen"}});
  o.env.insert(o.env.end(), extra.begin(), extra.end());
  Shot s;
  // A limit for a run that hangs, far above a run's time on a loaded machine.
  auto r = platform::run(o, std::chrono::minutes(4));
  if (!r) {
    s.log = r.error();
    return s;
  }
  s.log = r->out + r->err;
  if (r->timed_out || r->exit_code != 0) return s;
  auto img = gfx::read_image(shot);
  if (img && img->width == 1280 && img->height == 720) s.image = std::move(*img);
  // Kept for a look when asked, one file per test and language.
  std::string language;
  for (const auto& [k, v] : extra)
    if (k == "TIRLUNE_LANG" && v != "fr") language = "-" + v;
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURE")) std::filesystem::copy_file(
      shot, std::filesystem::path(keep) / (::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                           language + std::string(".png")), std::filesystem::copy_options::overwrite_existing);
  return s;
}

// The first x of a run of at least `length` pixels of that colour along a row.
std::optional<float> run_along(const gfx::Image& img, float x0, float x1, float y, Rgb want, int length) {
  int n = 0;
  for (float x = x0; x < x1; x += 1.0f) {
    n = near(img, x, y, want) ? n + 1 : 0;
    if (n == length) return x - static_cast<float>(length - 1);
  }
  return std::nullopt;
}

// The brightest channel sum inside a rectangle (a glyph's ink on the panel).
int brightest(const gfx::Image& img, const gui::Rect& r) {
  int best = 0;
  for (float y = r.y0; y < r.y1; y += 1.0f)
    for (float x = r.x0; x < r.x1; x += 1.0f) {
      const std::uint8_t* p = img.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      best = std::max(best, p[0] + p[1] + p[2]);
    }
  return best;
}

// The first pixel of that colour in the rectangle, row by row.
std::optional<std::pair<float, float>> find_in(const gfx::Image& img, gui::Rect r, Rgb want, int tolerance = 2) {
  for (float y = std::floor(r.y0); y < std::min(r.y1, 720.0f); y += 1.0f)
    for (float x = std::floor(r.x0); x < std::min(r.x1, 1280.0f); x += 1.0f)
      if (near(img, x, y, want, tolerance)) return std::pair{x, y};
  return std::nullopt;
}

TEST(LiveColumnsRun, TheBandShowsTheActiveChipAndTheHeadersTheirGlyphs) {
  for (const char* lang : {"fr", "en"}) {
    SCOPED_TRACE(lang);
    testing_support::TempDir dir;
    project::Project p = base_project();
    project::PlaylistDef second;
    second.id = "p2";
    second.name = "Concert";
    second.scenes = {"s2"};
    p.playlists.push_back(second);
    p.active = 1;
    const Shot s = run(dir, p, {{"TIRLUNE_LANG", lang}});
    ASSERT_TRUE(s.image) << s.log;
    const auto g = panel_layout();
    // A row through the chips above their names (a chip is 26 high, centred).
    const float y = g.band_content.cy() - 9.0f;
    // The first chip (not active) then the second (active), left to right.
    const auto off = run_along(*s.image, g.band_content.x0, g.band_content.x1, y, kChipOff, 20);
    const auto on = run_along(*s.image, g.band_content.x0, g.band_content.x1, y, kOrange, 20);
    ASSERT_TRUE(off);
    ASSERT_TRUE(on);
    EXPECT_LT(*off, *on);
    // Each column's header: its glyph's light ink at the start of the row.
    for (const gui::Rect& c : g.column_content)
      EXPECT_GT(brightest(*s.image, {c.x0, c.y0, c.x0 + 22.0f, c.y0 + 22.0f}), 500) << c.x0;
  }
}

TEST(LiveColumnsRun, TheFirstSceneCardShowsItsOwnPictureAndTheLiveBar) {
  testing_support::TempDir dir;
  const Shot s = run(dir, base_project(), {{"TIRLUNE_LANG", "fr"}}, [](const std::filesystem::path& file) {
    // The first scene's own picture, one plain colour, where the program looks for it.
    gfx::Image img(64, 36);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
      img.rgba[i] = kVignette[0];
      img.rgba[i + 1] = kVignette[1];
      img.rgba[i + 2] = kVignette[2];
      img.rgba[i + 3] = 255;
    }
    const auto key = thumbs::vignette_path(file, "s1");
    ASSERT_TRUE(key);
    const std::filesystem::path png = thumbs::thumb_path(*key);
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(gfx::write_png(png, img).ok()) << png;
  });
  ASSERT_TRUE(s.image) << s.log;
  const gui::Rect c = panel_layout().column_content[0];
  const float x0 = c.x0, y0 = c.y0 + kCardsBelowHeader;  // the first card's face, 160 x 90
  // The picture under the live card's light orange tint: still plainly its green.
  const std::uint8_t* px = s.image->pixel(static_cast<std::uint32_t>(x0 + 100.0f), static_cast<std::uint32_t>(y0 + 40.0f));
  EXPECT_GT(px[1], 170);
  EXPECT_GT(px[1], px[0] + 80);
  EXPECT_GT(px[1], px[2] + 80);
  EXPECT_TRUE(near(*s.image, x0 + 130.0f, y0 + 90.0f + 13.0f, kOrange)) << "the live bar";
  // The second card is not live: its bar is dark.
  EXPECT_TRUE(near(*s.image, x0 + 170.0f + 130.0f, y0 + 90.0f + 13.0f, kStripDark)) << "the second bar";
}

TEST(LiveColumnsRun, StyleAndDressingCardsOfTheActivePlaylist) {
  testing_support::TempDir dir;
  project::Project p = base_project();
  for (const char* id : {"st1", "st2"}) {
    project::StyleDef st;
    st.id = id;
    st.name = std::string("Style ") + id;
    p.styles.push_back(st);
  }
  project::Habillage h;
  h.id = "h1";
  h.name = "Titre";
  p.habillages = {h};
  p.playlists[0].styles = {"st1", "st2"};
  p.playlists[0].style = "st2";
  p.playlists[0].habillages = {"h1"};
  const Shot s = run(dir, p, {{"TIRLUNE_LANG", "fr"}});
  ASSERT_TRUE(s.image) << s.log;
  const auto g = panel_layout();
  const gui::Rect st = g.column_content[1], hab = g.column_content[2];
  const float y0 = st.y0 + kCardsBelowHeader;
  // "Aucun style": a black face over its plain dark strip.
  EXPECT_TRUE(near(*s.image, st.x0 + 80.0f, y0 + 60.0f, {0, 0, 0}));
  EXPECT_TRUE(near(*s.image, st.x0 + 80.0f, y0 + 90.0f + 13.0f, kStripDark));
  // The applied style is the third card, on the second row (its top only
  // inside the window): the orange badge of the selected card.
  EXPECT_TRUE(near(*s.image, st.x0 + 17.0f, y0 + 126.0f + 14.0f, kOrange, 3));
  // The dressing's card beside "Aucun habillage": its black face.
  EXPECT_TRUE(near(*s.image, hab.x0 + 170.0f + 80.0f, y0 + 40.0f, {0, 0, 0}));
  EXPECT_TRUE(near(*s.image, hab.x0 + 170.0f + 20.0f, y0 + 90.0f + 13.0f, kStripDark));
}

TEST(LiveColumnsRun, TheSceneLibraryOpensOverTheScenesColumnWithATemplateCard) {
  testing_support::TempDir dir;
  const std::filesystem::path data = dir / "donnees";
  // The template library and the settings of that data folder, found as the program finds them.
  const char* before = std::getenv("KELVARO_DONNEES");
  const std::string kept = before ? before : "";
  ::setenv("KELVARO_DONNEES", data.c_str(), 1);
  const std::filesystem::path folder = chemins::library_dir() / "scenes" / "Ville";
  const std::filesystem::path settings = chemins::settings_file();
  ::setenv("KELVARO_DONNEES", kept.c_str(), 1);
  std::filesystem::create_directories(folder);
  project::SceneModel model;
  model.scene.id = "s9";
  model.scene.name = "Ville";
  model.scene.source = project::repr::Procedurale{"galaxie"};
  std::string text;
  model.to_json(text);
  testing_support::write_file(folder / "scene.json", text);
  gfx::Image img(64, 36);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = kVignette[0];
    img.rgba[i + 1] = kVignette[1];
    img.rgba[i + 2] = kVignette[2];
    img.rgba[i + 3] = 255;
  }
  ASSERT_TRUE(gfx::write_png(folder / "vignette.png", img).ok());
  std::filesystem::create_directories(settings.parent_path());
  testing_support::write_file(settings, R"({"audio":"demo","origine_bibliotheque":2,"catalogue_vu":1000})");

  const Shot s = run(dir, base_project(), {{"TIRLUNE_LANG", "fr"}, {"TIRLUNE_VOLET", "scenes"}});
  ASSERT_TRUE(s.image) << s.log;
  const gui::Rect column = panel_layout().columns[0];
  const float p = std::round(column.width() * 2.0f / 3.0f);
  const float x = column.x1 - p;
  // The panel's fill over the right two thirds, the dimmed third darker than the column.
  EXPECT_TRUE(near(*s.image, column.x1 - 8.0f, column.y1 - 8.0f, kStripDark));
  const std::uint8_t* dim = s.image->pixel(static_cast<std::uint32_t>(column.x0 + 4.0f), static_cast<std::uint32_t>(column.y1 - 4.0f));
  EXPECT_LT(dim[0] + dim[1] + dim[2], 18 + 18 + 20);
  // The template's card under the header and the chips: its picture's green in its face.
  EXPECT_TRUE(find_in(*s.image, {x + 14.0f, column.y0 + 40.0f, column.x1 - 14.0f, column.y1}, kVignette, 3));
  // The program stored a newer "catalogue_vu" than the one it found.
  std::ifstream in(settings);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after.find("\"catalogue_vu\": 1000"), std::string::npos) << after;
  EXPECT_NE(after.find("catalogue_vu"), std::string::npos);
}

}  // namespace

namespace {

constexpr Rgb kNewPill{198, 241, 79};
constexpr Rgb kSelectedChip{224, 130, 26};

std::string catalogue_item(const std::string& id, const std::string& name) {
  return R"({"id": ")" + id + R"(", "nom": ")" + name + R"(", "famille": "video", "publie_le": "2026-01-01T00:00:00Z", "taille": 3, "sha256": ")" +
         std::string(64, 'c') + R"("})";
}

// The scene library on the Catalogue origin with the "Vidéos" chip, over a
// kept list of two items published after the previous look, one of them on
// disk; the service itself unreachable (the list kept is what shows).
void catalogue_run(const std::string& language) {
  SCOPED_TRACE(language);
  testing_support::TempDir dir;
  const std::filesystem::path data = dir / "donnees";
  // The program's places below that data folder (computed from it: the
  // environment's are kept by this process once asked).
  const std::optional<chemins::Dossiers> places = chemins::custom_root(data);
  const std::filesystem::path list = chemins::place(places, chemins::Place::catalogue) / "catalogue.json";
  const std::filesystem::path content = chemins::place(places, chemins::Place::content);
  const std::filesystem::path settings = chemins::place(places, chemins::Place::settings_file);
  testing_support::write_file(list, "[" + catalogue_item("vagues", "Vagues") + ", " + catalogue_item("pluie", "Pluie") + "]");
  testing_support::write_file(content / "Videos" / "pluie.mp4", "v");
  testing_support::write_file(settings,
                              R"({"audio":"demo","origine_bibliotheque":0,"filtre_bibliotheque":3,"catalogue_vu":1000})");

  const Shot s = run(dir, base_project(),
                     {{"TIRLUNE_LANG", language}, {"TIRLUNE_VOLET", "scenes"}, {"KELVARO_SERVICE", "https://127.0.0.1:9"}});
  ASSERT_TRUE(s.image) << s.log;
  const gui::Rect column = panel_layout().columns[0];
  const float x = column.x1 - std::round(column.width() * 2.0f / 3.0f);
  const gui::Rect inside{x + 14.0f, column.y0 + 10.0f, column.x1 - 14.0f, column.y1 - 10.0f};
  // The header's close glyph, light ink at the right end of the first row.
  bool ink = false;
  for (float gx = inside.x1 - 26.0f; gx < inside.x1; gx += 1.0f)
    for (float gy = inside.y0; gy < inside.y0 + 26.0f; gy += 1.0f) {
      const std::uint8_t* p = s.image->pixel(static_cast<std::uint32_t>(gx), static_cast<std::uint32_t>(gy));
      ink = ink || (p[0] > 190 && p[1] > 190 && p[2] > 190);
    }
  EXPECT_TRUE(ink) << "the close glyph";
  // The selected chip's fill, then the pill of a new item below it.
  const auto chip = find_in(*s.image, inside, kSelectedChip, 3);
  ASSERT_TRUE(chip) << "the selected chip";
  const auto pill = find_in(*s.image, {inside.x0, chip->second + 10.0f, inside.x1, inside.y1}, kNewPill, 3);
  EXPECT_TRUE(pill) << "the new item's pill";
  // A newer look stored.
  const project::Config after = project::Config::load(settings);
  ASSERT_TRUE(after.catalogue_vu);
  EXPECT_GT(*after.catalogue_vu, 1000u);
  EXPECT_EQ(after.filtre_bibliotheque, 3u) << "the settings the program read";
}

TEST(LiveColumnsRun, TheCatalogueCardsUnderTheSelectedChipShowTheNewPill) {
  catalogue_run("fr");
  catalogue_run("en");
}

}  // namespace

namespace {

TEST(LiveColumnsRun, TheStylesLibraryOpensOverTheStylesColumnWithTheProjectStyles) {
  testing_support::TempDir dir;
  project::Project p = base_project();
  for (const char* name : {"Grain", "Brume"}) {
    project::StyleDef st;
    st.id = std::string("st_") + name;
    st.name = name;
    p.styles.push_back(st);
  }
  const Shot s = run(dir, p, {{"TIRLUNE_LANG", "fr"}, {"TIRLUNE_VOLET", "styles"}});
  ASSERT_TRUE(s.image) << s.log;
  const gui::Rect column = panel_layout().columns[1];
  const float x = column.x1 - std::round(column.width() * 2.0f / 3.0f);
  // The panel's fill at its bottom right, the dimmed third darker than the column.
  EXPECT_TRUE(near(*s.image, column.x1 - 8.0f, column.y1 - 8.0f, kStripDark));
  const std::uint8_t* dim = s.image->pixel(static_cast<std::uint32_t>(column.x0 + 4.0f), static_cast<std::uint32_t>(column.y1 - 4.0f));
  EXPECT_LT(dim[0] + dim[1] + dim[2], 18 + 18 + 20);
  // A card's outline (52, 52, 58) under the header.
  EXPECT_TRUE(find_in(*s.image, {x + 14.0f, column.y0 + 40.0f, column.x1 - 14.0f, column.y1}, {52, 52, 58}, 2));
  // The first card's dark strip right under its black face (no effect, no
  // picture), with the grey "Ajouter" in it: the wrapped header leaves it in view.
  const float mid = x + 14.0f + 80.0f;
  std::optional<float> strip;
  for (float y = column.y0 + 40.0f; y + 1.0f < column.y1 - 10.0f && !strip; y += 1.0f)
    if (near(*s.image, mid, y, {0, 0, 0}, 12) && near(*s.image, mid, y + 1.0f, kStripDark)) strip = y + 1.0f;
  ASSERT_TRUE(strip) << "a card's face over its strip";
  const int label = brightest(*s.image, {mid - 40.0f, *strip + 2.0f, mid + 40.0f, std::fmin(*strip + 26.0f, column.y1 - 10.0f)});
  EXPECT_GT(label, 3 * 80) << "the strip's label";
  EXPECT_LT(label, 3 * 180) << "grey, not highlighted";
  // The header's origin choice at the panel's top left (130 wide, on a first
  // line 26 high) shows "Projet": its label's ink as wide as that word, not
  // as "Modèles"; the close glyph at the first line's right end.
  const gui::Rect combo{x + 14.0f, column.y0 + 12.0f, x + 14.0f + 130.0f, column.y0 + 34.0f};
  std::optional<float> first, last;
  for (float px = combo.x0 + 4.0f; px < combo.x1 - 4.0f; px += 1.0f)
    if (brightest(*s.image, {px, combo.y0 + 3.0f, px + 1.0f, combo.y1 - 3.0f}) > 3 * 150) {
      if (!first) first = px;
      last = px;
    }
  ASSERT_TRUE(first && last) << "the combo's label";
  const float inked = *last - *first + 1.0f;
  float projet = 0.0f, modeles = 0.0f;
  {
    gui::testing::Harness h({64, 64});
    ASSERT_TRUE(h.ok());
    h.frame([&](gui::Ui& ui) {
      projet = ui.text_size({gui::Family::Semi, 13.0f}, "Projet").x;
      modeles = ui.text_size({gui::Family::Semi, 13.0f}, "Modèles").x;
    });
  }
  EXPECT_LT(std::abs(inked - projet), std::abs(inked - modeles)) << inked << " inked, Projet " << projet;
  EXPECT_GT(brightest(*s.image, {column.x1 - 14.0f - 26.0f, column.y0 + 10.0f, column.x1 - 14.0f, column.y0 + 36.0f}),
            3 * 150) << "the close glyph";
}

}  // namespace
