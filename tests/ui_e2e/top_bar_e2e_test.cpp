// End to end: the real program's top bar at 1280 x 720. The menu button's
// three dots in the text colour, 6 points apart, right of the logo's ink; with
// the loopback service offering 0.2.0, the orange fill of "Mise à jour 0.2.0"
// (the capture waits for the update check to end).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/loopback.h"
#include "gfx/image.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"
#include "support/pixels.h"

namespace {

using testing_support::Rgb;
using testing_support::near;

using Env = std::vector<std::pair<std::string, std::string>>;
using catalogue_testing::Loopback;

constexpr int kBarHeight = 48;
constexpr Rgb kDots{233, 231, 226};
constexpr Rgb kBar{11, 11, 12};
constexpr Rgb kOrange{255, 154, 31};


// The first column (from the left) holding three dots of the text colour 6
// points apart with the bar's dark between them: (x, y of the top dot).
std::optional<std::pair<int, int>> three_dots(const gfx::Image& img) {
  for (int x = 0; x < 400; ++x)
    for (int y = 4; y + 12 < kBarHeight - 4; ++y)
      if (near(img, x, y, kDots, 6) && near(img, x, y + 6, kDots, 6) && near(img, x, y + 12, kDots, 6) &&
          !near(img, x, y + 3, kDots, 60) && !near(img, x, y + 9, kDots, 60))
        return std::pair{x, y};
  return std::nullopt;
}

// Pixels of the bar's rows in [x0, x1) at least `apart` from the bar's fill (sum of channels).
int ink(const gfx::Image& img, int x0, int x1, int apart) {
  int n = 0;
  for (int y = 0; y < kBarHeight; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      if (std::abs(p[0] - kBar[0]) + std::abs(p[1] - kBar[1]) + std::abs(p[2] - kBar[2]) >= apart) ++n;
    }
  return n;
}

int orange(const gfx::Image& img) {
  int n = 0;
  for (int y = 0; y < kBarHeight; ++y)
    for (int x = 0; x < 1280; ++x) n += near(img, x, y, kOrange, 2);
  return n;
}

// The service under `prefix`: offering 0.2.0, or answering nothing.
void serve(const std::string& prefix, bool offer) {
  Loopback& net = Loopback::get();
  if (offer) {
    const std::string bytes(2000, '#');
    const std::string url = net.serve("kelvaro-0.2.0-linux.tar.gz", bytes) + "?v=2";
    testing_support::write_file(net.folder(prefix) / "versions.json",
                                nlohmann::json{{"version", "0.2.0"}, {"url", url}, {"taille", bytes.size()},
                                               {"sha256", std::string(64, '0')}}
                                    .dump());
  }
  testing_support::write_file(net.folder(prefix) / "liste.json", R"({"contenus": []})");
}

TEST(TopBarRun, TheMenuDotsTheLogoAndTheOfferedUpdate) {
  Loopback& net = Loopback::get();
  ASSERT_TRUE(net.ok());
  struct Row {
    const char* prefix;
    bool offered;
  };
  for (const Row& r : {Row{"barre-sans-maj", false}, Row{"barre-maj", true}}) {
    SCOPED_TRACE(r.prefix);
    serve(r.prefix, r.offered);
    testing_support::TempDir dir;
    Env env = testing_support::prepared_data_folder(dir / "donnees").env;
    const testing_support::WindowShot s = testing_support::capture_window(
        dir / "shot.png", std::move(env),
        {{"KELVARO_SERVICE", net.origin() + "/" + r.prefix}, {"KELVARO_SERVICE_CA", net.ca()}}, "0.5",
        r.offered ? "barre-maj" : "barre");
    ASSERT_TRUE(s.ok) << s.log;
    const std::optional<std::pair<int, int>> dots = three_dots(s.image);
    ASSERT_TRUE(dots) << "no three dots in the bar";
    // The logo before the button (24 points high, 14 points before it), in colour.
    EXPECT_GT(ink(s.image, 0, dots->first - 14, 120), 150);
    // The menu button sits in the bar's middle rows.
    EXPECT_NEAR(dots->second + 6, kBarHeight / 2, 4);
    if (r.offered) {
      EXPECT_GT(orange(s.image), 300);
    } else {
      EXPECT_EQ(orange(s.image), 0);
    }
  }
}

}  // namespace
