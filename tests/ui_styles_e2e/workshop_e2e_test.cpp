// End to end: the real program at 1280 x 720 with a workshop open at start
// (the bottom panel at its default half height, y 360..720), read back from
// its capture: the styles workshop's separators at 0.4 and 0.7 of the
// panel with the chain's orange count pill, the dressing workshop's at 0.35;
// the style list of the left panel, one card per style, the open one orange;
// the settings column's reaction block, whose level bar fills on the demo
// signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kProject = R"({"version":3,"name":"Soir",
 "playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":["st1"],"style":null}],
 "styles":[{"id":"st1","name":"Nuit","effects":[{"kind":"zoom"},{"kind":"miroir"},{"kind":"neon"}]}],
 "habillages":[{"id":"h1","name":"Titres","calques":[]}]})";

const std::string kThreeStyles = R"({"version":3,"name":"Soir",
 "playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":["st1","st2","st3"],"style":null}],
 "styles":[{"id":"st1","name":"Aube","effects":[{"kind":"zoom"}]},
           {"id":"st2","name":"Nuit","effects":[{"kind":"echo"},{"kind":"miroir"}]},
           {"id":"st3","name":"Midi","effects":[]}],
 "habillages":[]})";

// The first effect reacts to the bass.
const std::string kBassStyle = R"({"version":3,"name":"Soir",
 "playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":["st1"],"style":null}],
 "styles":[{"id":"st1","name":"Nuit","effects":[{"kind":"zoom","react":[{"src":"bass","param":"zoom","amt":0.3}]}]}],
 "habillages":[]})";

std::optional<gfx::Image> run(const testing_support::TempDir& dir, Env extra, const std::string& keep_as,
                              const std::string& project = kProject, const std::string& at = "0.5") {
  const fs::path shot = dir / "shot.png";
  Env env = testing_support::prepared_data_folder(dir / "donnees", project, "Soir").env;
  // The demo signal, whatever sound this computer has.
  const fs::path settings = dir / "donnees" / "AppData" / "kelvaro" / "kelvaro.json";
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << R"({"audio":"demo"})";
  env.insert(env.end(), {{"TIRLUNE_CAPTURE", shot.string()}, {"TIRLUNE_CAPTURE_AT", at},
                         {"TIRLUNE_TAILLE", "1280x720"}, {"TIRLUNE_LANG", "fr"}, {"SDL_VIDEODRIVER", "offscreen"}});
  // A variable given again by the caller replaces the one set above.
  for (const auto& [key, value] : extra)
    std::erase_if(env, [&](const auto& kv) { return kv.first == key; });
  env.insert(env.end(), extra.begin(), extra.end());
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.env = std::move(env);
  auto r = platform::run(o, std::chrono::minutes(3));
  if (!r.ok() || r->timed_out || r->exit_code != 0) {
    ADD_FAILURE() << "the run did not end well: " << (r.ok() ? r->out + r->err : r.error());
    return std::nullopt;
  }
  auto img = gfx::read_image(shot);
  if (!img.ok() || img->width != 1280 || img->height != 720) return std::nullopt;
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES")) (void)gfx::write_png(fs::path(keep) / keep_as, *img);
  return std::move(*img);
}

bool near(const std::uint8_t* p, int r, int g, int b, int tol) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

// Whether the column x shows the separator's (38, 38, 42) over most of y0..y1.
bool separator_at(const gfx::Image& img, int x, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) n += near(img.pixel(x, y), 38, 38, 42, 3) ? 1 : 0;
  return n > (y1 - y0) * 3 / 4;
}

TEST(WorkshopRuns, TheStylesWorkshopSplitsItsPanelAtFourAndSevenTenths) {
  testing_support::TempDir dir;
  const auto img = run(dir, {{"TIRLUNE_ATELIER", "st1"}}, "atelier-styles.png");
  ASSERT_TRUE(img);
  EXPECT_TRUE(separator_at(*img, 512, 480, 700));
  EXPECT_TRUE(separator_at(*img, 896, 480, 700));
  EXPECT_FALSE(separator_at(*img, 700, 480, 700));
  // The count pill's orange in column 2's header row.
  int orange = 0;
  for (int y = 368; y < 400; ++y)
    for (int x = 528; x < 720; ++x) orange += near(img->pixel(x, y), 255, 154, 31, 6) ? 1 : 0;
  EXPECT_GT(orange, 60);
}

TEST(WorkshopRuns, TheDressingWorkshopSplitsItsPanelAtAThird) {
  testing_support::TempDir dir;
  const auto img = run(dir, {{"TIRLUNE_HABILLAGE", "0"}}, "atelier-habillages.png");
  ASSERT_TRUE(img);
  EXPECT_TRUE(separator_at(*img, 448, 400, 700));
  EXPECT_FALSE(separator_at(*img, 512, 400, 700));
}

// The rows of the workshop's style list in the left panel: list cards of
// the panel's width, 50 high, the open style's outlined orange.
TEST(WorkshopRuns, TheStyleListShowsTheProjectsStylesWithTheOpenOneOutlined) {
  for (const char* lang : {"fr", "en"}) {
    testing_support::TempDir dir;
    const auto img = run(dir, {{"TIRLUNE_ATELIER", "st2"}, {"TIRLUNE_LANG", lang}},
                         std::string("atelier-liste-styles-") + lang + ".png", kThreeStyles);
    ASSERT_TRUE(img) << lang;
    // Down the cards' left edges: one long run of outline per card (the
    // outline's own grey on the edge's column), the open style's orange.
    struct Run {
      int y0, y1;
      bool orange;
    };
    std::vector<Run> runs;
    for (int y = 170; y < 360; ++y) {
      const std::uint8_t* p = nullptr;
      for (int x = 13; x <= 17 && !p; ++x)
        if (near(img->pixel(x, y), 52, 52, 58, 3) || near(img->pixel(x, y), 255, 154, 31, 12)) p = img->pixel(x, y);
      if (!p) continue;
      const bool orange = near(p, 255, 154, 31, 12);
      if (!runs.empty() && runs.back().y1 == y - 1 && runs.back().orange == orange)
        runs.back().y1 = y;
      else
        runs.push_back({y, y, orange});
    }
    std::vector<Run> cards;
    for (const Run& r : runs)
      if (r.y1 - r.y0 > 30) cards.push_back(r);
    ASSERT_EQ(cards.size(), 3u) << lang;
    EXPECT_FALSE(cards[0].orange);
    EXPECT_TRUE(cards[1].orange) << "the open style, second";
    EXPECT_FALSE(cards[2].orange);
  }
}

// Column 3 (x 896..1280 of the panel y 360..720) with the first effect's
// settings: its sliders, then the reaction block whose 3-point level bar,
// (38, 38, 42) across the column, fills in orange from its left end with the
// bass once the demo signal plays. The fill is 0.8 x the followed bass, and
// the demo's kick takes the bass to about 1.2 twice a second: the bar is
// then lit all but its last dozen points (whole from 1.25), so a row of the
// bar may hold next to none of the track's colour.
TEST(WorkshopRuns, TheReactionsLevelBarFillsWithTheDemoSignal) {
  testing_support::TempDir dir;
  const auto img = run(dir, {{"TIRLUNE_ATELIER", "st1"}}, "atelier-reaction.png", kBassStyle, "4");
  ASSERT_TRUE(img);
  auto orange = [](const std::uint8_t* p) { return near(p, 255, 154, 31, 12); };
  // Rows made of the bar's two colours alone over most of the column, no
  // orange to the right of the track's colour.
  int bar_rows = 0, lit_rows = 0, rails = 0;
  for (int y = 380; y < 720; ++y) {
    int track = 0, lit = 0, rail = 0;
    bool lit_after_track = false;
    for (int x = 912; x < 1250; ++x) {
      const std::uint8_t* p = img->pixel(x, y);
      if (near(p, 38, 38, 42, 3)) ++track;
      if (orange(p)) {
        ++lit;
        lit_after_track = lit_after_track || track > 0;
      }
      rail += near(p, 52, 52, 58, 3) ? 1 : 0;
    }
    if (track + lit > 300 && !lit_after_track) {
      ++bar_rows;
      if (lit > 4) ++lit_rows;
    }
    rails += rail > 100 ? 1 : 0;
  }
  EXPECT_GT(rails, 2) << "the effect's sliders above the block";
  EXPECT_GE(bar_rows, 1) << "the level bar";
  EXPECT_GE(lit_rows, 1) << "lit by the bass after seconds of sound";
}

// Two styles in the active playlist, each a live style card in the live
// panel's Styles column after the card of no style: the badges and the
// glyphs of the first style's effects in its icon row.
const std::string kTwoLiveStyles = R"({"version":3,"name":"Soir",
 "playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":["st1","st2"],"style":null}],
 "styles":[{"id":"st1","name":"Aube","effects":[{"kind":"zoom"},{"kind":"miroir"}]},
           {"id":"st2","name":"Nuit","effects":[{"kind":"neon"}]}],
 "habillages":[]})";

TEST(WorkshopRuns, LiveStyleCardsShowTheirBadgesAndEffectGlyphs) {
  testing_support::TempDir dir;
  const auto img = run(dir, {}, "cartes-styles-live.png", kTwoLiveStyles, "1");
  ASSERT_TRUE(img);
  // The faces of the column's first row: black, or the selected card's
  // orange tint, across at least 120 points of the line under the icons.
  auto face = [](const std::uint8_t* p) { return near(p, 0, 0, 0, 4) || near(p, 20, 12, 2, 4); };
  struct Card {
    int x0, x1, top;
  };
  std::vector<Card> cards;
  for (int y = 600; y < 660 && cards.size() < 2; ++y) {
    cards.clear();
    int start = -1;
    for (int x = 430; x <= 850; ++x) {
      const bool in = x < 850 && face(img->pixel(x, y));
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        if (x - start >= 120) cards.push_back({start, x, y});
        start = -1;
      }
    }
  }
  ASSERT_EQ(cards.size(), 2u) << "'Aucun style' and the first style of the playlist";
  for (Card& c : cards)
    while (c.top > 540 && face(img->pixel(c.x0 + 40, c.top - 1))) --c.top;
  auto count = [&](int x0, int y0, int x1, int y1, auto pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(img->pixel(x, y)) ? 1 : 0;
    return n;
  };
  auto orange = [](const std::uint8_t* p) { return near(p, 255, 154, 31, 12); };
  // Small digits: their ink is antialiased, darker than the orange or a
  // grey over the black.
  auto dark = [](const std::uint8_t* p) { return p[0] < 200 && p[2] < 40; };
  auto grey = [](const std::uint8_t* p) { return p[0] > 40 && p[0] < 150 && std::abs(p[0] - p[2]) < 25; };
  auto ink = [](const std::uint8_t* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; };
  const Card& none = cards[0];
  const Card& first = cards[1];
  // Badges at 6 from the top-left corners: "01" orange with dark digits
  // (the selected card), "02" dark with grey digits.
  EXPECT_GT(count(none.x0 + 6, none.top + 6, none.x0 + 26, none.top + 20, orange), 80);
  EXPECT_GT(count(none.x0 + 8, none.top + 8, none.x0 + 24, none.top + 18, dark), 8);
  EXPECT_EQ(count(first.x0 + 6, first.top + 6, first.x0 + 26, first.top + 20, orange), 0);
  EXPECT_GT(count(first.x0 + 8, first.top + 8, first.x0 + 24, first.top + 18, grey), 8);
  // The style's two effects as glyphs in the icon row; "sortie brute" alone
  // on the card of no style.
  EXPECT_GT(count(first.x0 + 30, first.top + 16, first.x1 - 30, first.top + 50, ink), 40);
  EXPECT_EQ(count(none.x0 + 30, none.top + 16, none.x1 - 30, none.top + 50, ink), 0);
}

// Two dressings, the first (opened by TIRLUNE_HABILLAGE) either offered by
// the active playlist or not: the workshop's dressing list shows both cards,
// the edited one outlined orange, and under them the playlist button.
std::string two_dressings(const char* offered) {
  return std::string(R"({"version":3,"name":"Soir",
 "playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null,"habillages":[)") +
         offered + R"(]}],
 "styles":[],
 "habillages":[{"id":"h1","name":"Titres","calques":[]},{"id":"h2","name":"Crédits","calques":[]}]})";
}

TEST(WorkshopRuns, TheDressingListShowsBothDressingsTheEditedOneOutlinedAndThePlaylistButton) {
  struct Case {
    const char* name;
    const char* offered;
    const char* lang;
  };
  for (const Case& c : {Case{"ajouter", R"("h2")", "fr"}, Case{"afficher", R"("h1")", "fr"},
                        Case{"ajouter", R"("h2")", "en"}}) {
    testing_support::TempDir dir;
    const auto img = run(dir, {{"TIRLUNE_HABILLAGE", "0"}, {"TIRLUNE_LANG", c.lang}},
                         std::string("atelier-liste-habillages-") + c.name + "-" + c.lang + ".png",
                         two_dressings(c.offered));
    ASSERT_TRUE(img) << c.name;
    // Down the cards' left edges: one long run of outline per card.
    std::vector<std::pair<int, bool>> cards;  // top, orange
    int run_from = -1;
    bool run_orange = false;
    for (int y = 170; y <= 340; ++y) {
      // The edge's column, as for the style list: the outline's grey or orange.
      const std::uint8_t* p = img->pixel(15, y);
      for (int x = 13; x <= 17; ++x)
        if (near(img->pixel(x, y), 52, 52, 58, 3) || near(img->pixel(x, y), 255, 154, 31, 12)) {
          p = img->pixel(x, y);
          break;
        }
      const bool orange = near(p, 255, 154, 31, 12);
      const bool edge = orange || near(p, 52, 52, 58, 3);
      if (edge && run_from < 0) {
        run_from = y;
        run_orange = orange;
      }
      if ((!edge || y == 340) && run_from >= 0) {
        if (y - run_from > 30) cards.emplace_back(run_from, run_orange);
        run_from = -1;
      }
    }
    ASSERT_EQ(cards.size(), 2u) << c.name << " " << c.lang;
    EXPECT_TRUE(cards[0].second) << "the edited dressing, first";
    EXPECT_FALSE(cards[1].second);
    // The button under the cards: the top of its outline, then how far right
    // it reaches ("Ajouter à la playlist « Principale »" is the longer text).
    const std::uint8_t* bg = img->pixel(200, 330);
    auto differs = [&](int x, int y) {
      const std::uint8_t* p = img->pixel(x, y);
      return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24;
    };
    int top = -1;
    for (int y = cards[1].first + 52; y < 359 && top < 0; ++y)
      if (differs(60, y)) top = y;
    ASSERT_GT(top, 0) << c.name << ": a button under the list";
    int right = 0;
    for (int x = 14; x < 365; ++x)
      if (differs(x, top + 1)) right = x;
    if (std::string_view(c.name) == "ajouter")
      EXPECT_GT(right, 190) << c.lang;
    else
      EXPECT_LT(right, 160);
  }
}

// The dressing workshop on a dressing whose top layer is a green picture
// made here, over a text layer: the layers column (x 14..434 of the panel
// y 360..720) lists both rows, the first selected (orange outline), and the
// settings column shows the picture's preview in its green.
TEST(WorkshopRuns, TheLayersColumnListsBothLayersAndTheSettingsShowThePicture) {
  testing_support::TempDir dir;
  gfx::Image green(64, 32);
  for (std::size_t i = 0; i < green.rgba.size(); i += 4) {
    green.rgba[i] = 20;
    green.rgba[i + 1] = 200;
    green.rgba[i + 2] = 60;
    green.rgba[i + 3] = 255;
  }
  const fs::path picture = dir / "vert.png";
  ASSERT_TRUE(gfx::write_png(picture, green).ok());
  const std::string project = R"({"version":3,"name":"Soir",
 "playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null,"habillages":["h1"]}],
 "styles":[],
 "habillages":[{"id":"h1","name":"Titres","calques":[
   {"id":"c1","nom":"Logo","sorte":{"type":"Image","effet":{"kind":"image","react":[],"image":")" +
                              picture.string() + R"(","params":{"taille":0.2,"x":0.2,"y":0.2}}}},
   {"id":"c2","nom":"Titre","sorte":{"type":"Texte","texte":"Bonsoir","style":{},
    "effet":{"kind":"image","react":[],"params":{"taille":0.12,"x":0.5,"y":0.12}}}}]}]})";
  const auto img = run(dir, {{"TIRLUNE_HABILLAGE", "0"}}, "atelier-calques.png", project, "2");
  ASSERT_TRUE(img);
  // Down the layers column, left of the rows' switches: two rows 46 high,
  // the first outlined orange.
  std::vector<std::pair<int, bool>> rows;  // top, orange
  int from = -1;
  bool orange_run = false;
  for (int y = 380; y <= 700; ++y) {
    // The outline (52, 52, 58) or orange, over the panel's dark fill.
    bool edge = false, orange = false;
    for (int x = 13; x <= 17; ++x) {
      const std::uint8_t* p = img->pixel(x, y);
      const std::uint8_t* bg = img->pixel(6, y);
      orange = orange || (p[0] > 150 && p[1] > 90 && p[2] < 90);
      edge = edge || orange || std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24;
    }
    if (edge && from < 0) {
      from = y;
      orange_run = false;
    }
    orange_run = orange_run || orange;
    if ((!edge || y == 700) && from >= 0) {
      if (y - from > 36) rows.emplace_back(from, orange_run);
      from = -1;
    }
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].second) << "the first layer, selected";
  EXPECT_FALSE(rows[1].second);
  // The preview in the settings column (x 448..1280).
  int greens = 0;
  for (int y = 370; y < 560; ++y)
    for (int x = 462; x < 1266; ++x) greens += near(img->pixel(x, y), 20, 200, 60, 20) ? 1 : 0;
  EXPECT_GT(greens, 1000) << "the picture's preview";
}

// The dressing workshop on a dressing whose top layer is the text "KELVARO"
// in a family this computer lacks: the settings column (x 448..1280 of the
// panel y 360..720) shows the text's section, the red missing-font line
// under the font row and the style's slider rails, in French and English.
TEST(WorkshopRuns, ATextLayersSettingsShowTheMissingFontInRed) {
  const std::string project = R"({"version":3,"name":"Soir",
 "playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null,"habillages":["h1"]}],
 "styles":[],
 "habillages":[{"id":"h1","name":"Titres","calques":[
   {"id":"c1","nom":"Titre","sorte":{"type":"Texte","texte":"KELVARO","style":{"police":"Famille Absente Kelvaro"},
    "effet":{"kind":"image","react":[],"params":{"taille":0.12,"x":0.5,"y":0.5}}}}]}]})";
  for (const char* lang : {"fr", "en"}) {
    testing_support::TempDir dir;
    const auto img = run(dir, {{"TIRLUNE_HABILLAGE", "0"}, {"TIRLUNE_LANG", lang}},
                         std::string("atelier-calque-texte-") + lang + ".png", project, "2");
    ASSERT_TRUE(img) << lang;
    auto count = [&](int x0, int y0, int x1, int y1, auto pred) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pred(img->pixel(x, y)) ? 1 : 0;
      return n;
    };
    auto red = [](const std::uint8_t* p) { return p[0] > 180 && p[1] < 120 && p[2] < 110 && p[1] > p[2] / 2; };
    auto ink = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto rail = [](const std::uint8_t* p) { return near(p, 52, 52, 58, 3); };
    // The column's section from its top: the editor holding the text, the
    // font row, then the red line, then toggles and sliders.
    EXPECT_GT(count(470, 450, 640, 475, ink), 30) << lang << ": the text in the editor";
    int red_rows = 0, first_red = 0;
    for (int y = 480; y < 620; ++y)
      if (count(462, y, 1250, y + 1, red) > 15) {
        if (!red_rows) first_red = y;
        ++red_rows;
      }
    EXPECT_GE(red_rows, 5) << lang << ": the missing font's line";
    EXPECT_GT(first_red, 500) << lang << ": under the font row";
    int rails = 0;
    for (int y = first_red; y < 720; ++y) rails += count(470, y, 1240, y + 1, rail) > 300 ? 1 : 0;
    EXPECT_GE(rails, 2) << lang << ": the style's sliders below";
  }
}

}  // namespace
