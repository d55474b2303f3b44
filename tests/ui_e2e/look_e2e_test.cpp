// End to end: the real program opened by the interface's start-up switches,
// its window captured and probed at known places.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/image.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "journal/rapports.h"
#include "platform/process.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"
#include "record/raw.h"
#include "ui/mod/crash_notice.h"
#include "ui/mod/help_windows.h"
#include "ui/mod/style.h"
#include "support/pixels.h"

namespace {

using testing_support::Rgb;
using testing_support::near;

using Env = std::vector<std::pair<std::string, std::string>>;

using Shot = testing_support::WindowShot;

// One run at 1280 x 720 over a fresh data folder with an empty project.
Shot look_shot(const testing_support::TempDir& dir, Env extra, const std::string& settings = {}) {
  Env env = testing_support::prepared_data_folder(dir / "donnees").env;
  if (!settings.empty()) {
    const std::filesystem::path file = dir / "donnees" / "AppData" / "kelvaro" / "kelvaro.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << settings;
  }
  return testing_support::capture_window(dir / "shot.png", std::move(env), extra);
}


constexpr Rgb kPanel{18, 18, 20};
constexpr Rgb kOutline{52, 52, 58};

TEST(InterfaceRuns, StartUpSwitchesOpenTheScreensTheyName) {
  struct Row {
    const char* name;
    Env env;
    bool live_panel;       // 0.4 x H: a panel fill at y 650, the picture at y 400
    bool workshop_panel;   // 0.5 x H: a panel fill at y 400
  };
  const Row rows[] = {
      {"Live", {}, true, false},
      {"TIRLUNE_MODE=studio", {{"TIRLUNE_MODE", "studio"}}, false, false},
      {"TIRLUNE_ATELIER=x", {{"TIRLUNE_ATELIER", "x"}}, false, true},
      {"TIRLUNE_HABILLAGE=1", {{"TIRLUNE_HABILLAGE", "1"}}, false, true},
      {"TIRLUNE_MODE not UTF-8", {{"TIRLUNE_MODE", "stu\xff" "dio"}}, true, false},
  };
  for (const Row& r : rows) {
    testing_support::TempDir dir;
    const Shot s = look_shot(dir, r.env);
    ASSERT_TRUE(s.ok) << r.name << "\n" << s.log;
    EXPECT_TRUE(near(s.image, 640, 24, {11, 11, 12})) << r.name << ": the top bar";
    EXPECT_TRUE(near(s.image, 100, 300, kPanel)) << r.name << ": the left panel";
    EXPECT_EQ(near(s.image, 640, 650, kPanel), r.live_panel || r.workshop_panel) << r.name << ": a bottom panel";
    EXPECT_EQ(near(s.image, 640, 380, kPanel), r.workshop_panel) << r.name << ": half the height";
    EXPECT_FALSE(near(s.image, 640, 200, kPanel)) << r.name << ": the picture";
  }
}

// The streaming help: its fill 40 points above the centre, and the ink of
// its first step number where the harness run of the same windows puts it.
TEST(InterfaceRuns, TheObsHelpOpensAboveTheCentreInEachLanguage) {
  const std::uint8_t language = i18n::LANGUE;
  for (const auto& [lang, index] : {std::pair{"fr", i18n::FR}, std::pair{"en", i18n::EN}}) {
    SCOPED_TRACE(lang);
    i18n::LANGUE = index;
    gui::testing::Harness h({1280, 720});
    ASSERT_TRUE(h.ok());
    ui::setup_style(h.ui().style());
    h.ui().apply_style();
    ui::UiState state;
    bool aide_read = false;
    const ui::EnvReader env = [](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "TIRLUNE_AIDE") return "obs";
      return std::nullopt;
    };
    h.frames(3, [&](gui::Ui& ui) { ui::help_windows(ui, state, aide_read, env); });
    i18n::LANGUE = language;
    const gui::ShapeRecord* one = nullptr;
    for (const auto& sh : h.record().shapes())
      if (sh.kind == gui::ShapeRecord::Kind::Text && sh.text == "1.") one = &sh;
    ASSERT_TRUE(one);
    const gui::Rect r = one->rect;

    testing_support::TempDir dir;
    const Shot s = look_shot(dir, {{"TIRLUNE_AIDE", "obs"}, {"TIRLUNE_LANG", lang}});
    ASSERT_TRUE(s.ok) << s.log;
    // Inside the window's left and right margins, 40 points above the centre.
    EXPECT_TRUE(near(s.image, 640 - 226, 320, kPanel));
    EXPECT_TRUE(near(s.image, 640 + 226, 320, kPanel));
    // "1." in the accent: the same pixels in both pictures, the most covered
    // of them close to (255, 154, 31).
    int best = -1, bx = 0, by = 0;
    for (int y = static_cast<int>(r.y0); y < static_cast<int>(r.y1); ++y)
      for (int x = static_cast<int>(r.x0); x < static_cast<int>(r.x1); ++x) {
        const std::uint8_t* want = h.picture().pixel(x, y);
        EXPECT_TRUE(near(s.image, x, y, {want[0], want[1], want[2]})) << x << "," << y;
        if (want[0] > best) {
          best = want[0];
          bx = x;
          by = y;
        }
      }
    const std::uint8_t* ink = s.image.pixel(bx, by);
    EXPECT_GE(ink[0], 220);
    EXPECT_GT(ink[0], ink[1]);
    EXPECT_GT(ink[1], ink[2]);
    if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
      (void)gfx::write_png(std::filesystem::path(keep) / (std::string("aide-") + lang + ".png"), s.image);
  }
}

TEST(InterfaceRuns, BadSettingsAndAMissingIconFontChangeNothingElse) {
  {
    // Settings that are not JSON: the defaults (the panels at 0.3 of the width).
    testing_support::TempDir dir;
    const Shot s = look_shot(dir, {}, std::string("\x00\xff{ pas du json", 15));
    ASSERT_TRUE(s.ok) << s.log;
    EXPECT_TRUE(near(s.image, 380, 300, kPanel));
    EXPECT_FALSE(near(s.image, 390, 200, kPanel));
  }
  {
    // The assets without their icon font: one log line, the interface drawn.
    testing_support::TempDir dir;
    const std::filesystem::path assets = dir / "racine" / "assets";
    std::filesystem::create_directories(assets / "fonts");
    for (const auto& e : std::filesystem::directory_iterator(KELVARO_ASSETS_DIR))
      if (e.path().filename() != "fonts") std::filesystem::create_directory_symlink(e.path(), assets / e.path().filename());
    const Shot s = look_shot(dir, {{"KELVARO_ASSET_ROOT", (dir / "racine").string()}, {"TIRLUNE_AIDE", "obs"}});
    ASSERT_TRUE(s.ok) << s.log;
    EXPECT_NE(s.log.find("table des icônes illisible"), std::string::npos) << s.log;
    EXPECT_TRUE(near(s.image, 640, 24, {11, 11, 12}));
    EXPECT_TRUE(near(s.image, 640 - 218, 320, kPanel));
  }
}

// The crash notice over a report of the last run: the real program's
// picture against the harness run of the same notice, at the same size and
// in the same language. Its two plain buttons start its row; their stroke
// is read where the harness draws it, their inside shows the window's fill.
TEST(InterfaceRuns, TheCrashNoticeShowsItsTwoPlainButtonsWhereTheHarnessDrawsThem) {
  const std::string report_name = "plantage-2026-12-16_09-00-00.txt";
  const std::string report = "kelvaro 0.1 a planté\nindex hors limites dans la liste des scènes\npile :\n  f()\n";
  const std::uint8_t language = i18n::LANGUE;
  for (const auto& [code, index] : {std::pair{"fr", i18n::FR}, std::pair{"en", i18n::EN}}) {
    SCOPED_TRACE(code);
    testing_support::TempDir dir;
    const std::filesystem::path file = dir / "donnees" / "AppData" / "kelvaro" / "journal" / report_name;
    testing_support::write_file(file, report);

    // The harness run: the notice alone, in the interface's style.
    i18n::LANGUE = index;
    gui::testing::Harness h({1280, 720});
    ASSERT_TRUE(h.ok());
    ui::setup_style(h.ui().style());
    h.ui().apply_style();
    ui::UiState state;
    const ui::CrashServices services{[&] { return journal::Offer{file, false}; },
                                     [](const std::filesystem::path&) { ADD_FAILURE() << "sent unasked"; }};
    h.frames(3, [&](gui::Ui& ui) { ui::crash_notice(ui, state, services); });
    const gui::WidgetRecord* window = h.record().find(std::string(i18n::tr("kelvaro s'est fermé brusquement")));
    const gui::WidgetRecord* send = h.record().find(std::string(i18n::tr("Envoyer le rapport")));
    const gui::WidgetRecord* decline = h.record().find(std::string(i18n::tr("Ne pas envoyer")));
    const gui::ShapeRecord* error_line = nullptr;
    for (const auto& sh : h.record().shapes())
      if (sh.kind == gui::ShapeRecord::Kind::Text && sh.text == "index hors limites dans la liste des scènes")
        error_line = &sh;
    i18n::LANGUE = language;
    ASSERT_TRUE(window && send && decline && error_line);
    EXPECT_EQ(error_line->size, 11.0f);
    // Both at the left: the first at the content's edge, the second next to it.
    EXPECT_NEAR(send->rect.x0, window->rect.x0 + 16.0f, 1.5f);
    EXPECT_NEAR(decline->rect.x0, send->rect.x1 + 8.0f, 1.0f);
    EXPECT_NEAR(send->rect.cy(), decline->rect.cy(), 0.5f);

    const Shot s = look_shot(dir, {{"TIRLUNE_LANG", code}});
    ASSERT_TRUE(s.ok) << s.log;
    for (const gui::WidgetRecord* b : {send, decline}) {
      SCOPED_TRACE(b->label);
      const gui::Rect r = b->rect;
      const int x = static_cast<int>(r.cx()), mid = static_cast<int>(r.cy());
      // The stroke covers the point inside each edge: [y0, y0 + 1] and
      // [y1 - 1, y1]. A row it covers whole is the outline's grey; an edge at
      // a half pixel leaves the two rows it straddles at half strength over
      // the window's fill.
      const int top = static_cast<int>(std::floor(r.y0));
      auto rows = [&](float from) {
        std::vector<std::pair<int, Rgb>> out;
        for (int y = static_cast<int>(std::floor(from)); y <= static_cast<int>(std::floor(from)) + 1; ++y) {
          const float cover = std::clamp(1.0f - std::fabs(static_cast<float>(y) - from), 0.0f, 1.0f);
          if (cover <= 0.0f) continue;
          Rgb want{};
          for (std::size_t c = 0; c < 3; ++c)
            want[c] = static_cast<int>(std::lround(kPanel[c] + (kOutline[c] - kPanel[c]) * cover));
          out.push_back({y, want});
        }
        return out;
      };
      for (const gfx::Image* img : {&h.picture(), &s.image}) {
        const char* who = img == &s.image ? "program" : "harness";
        for (const float edge : {r.y0, r.y1 - 1.0f})
          for (const auto& [y, want] : rows(edge)) {
            const std::uint8_t* p = img->pixel(x, y);
            EXPECT_TRUE(near(*img, x, y, want, 3))
                << who << " row " << y << " of the edge at " << edge << " reads " << int(p[0]) << "," << int(p[1]) << ","
                << int(p[2]) << ", wanted " << want[0];
          }
        EXPECT_TRUE(near(*img, x, top - 2, kPanel)) << who;
        EXPECT_TRUE(near(*img, static_cast<int>(r.x0) + 3, mid, kPanel)) << who;
      }
      for (int dx = -2; dx <= 3; ++dx) {
        const std::uint8_t* want = h.picture().pixel(static_cast<int>(r.x0) + dx, mid);
        EXPECT_TRUE(near(s.image, static_cast<int>(r.x0) + dx, mid, {want[0], want[1], want[2]})) << "left edge " << dx;
      }
    }
    // The error line's grey ink where the harness draws it; the window's
    // fill 40 points above the centre, left of its texts.
    const gui::Rect er = error_line->rect;
    int brightest = 0;
    const std::uint8_t* ink = nullptr;
    for (int y = static_cast<int>(er.y0); y < static_cast<int>(er.y1); ++y)
      for (int x = static_cast<int>(er.x0); x < static_cast<int>(er.x1); ++x) {
        const std::uint8_t* want = h.picture().pixel(x, y);
        EXPECT_TRUE(near(s.image, x, y, {want[0], want[1], want[2]})) << x << "," << y;
        if (s.image.pixel(x, y)[2] > brightest) {
          brightest = s.image.pixel(x, y)[2];
          ink = s.image.pixel(x, y);
        }
      }
    // Small glyphs: the most covered pixel is most of the way to (133, 131, 140), bluish.
    ASSERT_TRUE(ink);
    EXPECT_GE(ink[2], 100);
    EXPECT_LE(ink[2], 141);
    EXPECT_GT(ink[2], ink[1]);
    EXPECT_LE(ink[1], ink[0] + 1);
    EXPECT_TRUE(near(s.image, static_cast<int>(window->rect.x0) + 8, 320, kPanel));
    // Shown, not answered: the report is offered again at the next start.
    EXPECT_TRUE(std::filesystem::exists(file));
    if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
      (void)gfx::write_png(std::filesystem::path(keep) / (std::string("plantage-") + code + ".png"), s.image);
  }
}

}  // namespace

namespace {

// A recording that a killed run left behind: the capture killed part-way
// through its raw video, the sound written, no final video.
TEST(InterfaceRuns, ARecordingCutByAKillIsOfferedBackAtTheNextStart) {
  testing_support::TempDir dir;
  const std::filesystem::path stem = dir / "donnees" / "Documents" / "kelvaro" / "Recordings" / "2026-12-16 09-30-00";
  std::filesystem::create_directories(stem.parent_path());
  ASSERT_TRUE(rec_test::make_raw_video(stem, 150, true));
  rec_test::make_wav(stem, 1.0);

  const Shot s = look_shot(dir, {});
  ASSERT_TRUE(s.ok) << s.log;
  // The window's fill 60 points above the centre, between its title and its
  // first line: over the empty playlist's card, which stays under it.
  for (const int x : {640 - 150, 640, 640 + 150}) EXPECT_TRUE(near(s.image, x, 300 - 34, kPanel)) << x;
  // Offered, not answered: the raw files stay for the next start.
  EXPECT_TRUE(std::filesystem::exists(record::stem_file(stem, "video.mp4")));
  EXPECT_FALSE(std::filesystem::exists(record::stem_file(stem, "mp4")));
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(std::filesystem::path(keep) / "enregistrement-interrompu.png", s.image);
}

}  // namespace
