// The five patterns and the ten fly-through spaces drawn headless at
// 160 x 90 and read back as floats, all in one view (one shown at a time,
// so the shader is built once): each shows a picture that is not flat and
// only numbers, the spaces differ from one another and answer their own
// parameters and the flight, and nonsense counts and divisors still draw.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/quads.h"
#include "web/lot2/scenes.h"
#include "web/params.h"

namespace {

using lot2_testing::Picture;
using lot2_testing::with;
namespace lot2 = web::lot2;

const char* const kPatterns[] = {"kaleidoscope", "op-art", "rayons", "cellules", "lave"};

std::string space(std::size_t i) { return std::string(lot2::KINDS[44 + i].id); }

// Every scene the tests look at, side by side in one view.
class Gallery {
public:
  // The first scene added is the picture's own "kaleidoscope".
  Gallery() : pic_("kaleidoscope", {}, {160, 90}) {}
  bool ok() const { return pic_.ok(); }
  // A scene shown when asked; all of them move on together.
  std::size_t add(const std::string& kind, const project::Look& look = {}) {
    tops_.push_back(tops_.empty() ? pic_.top() : pic_.add(kind, look));
    return tops_.size() - 1;
  }
  void step(double dt, int frames = 1) { pic_.step(dt, frames); }
  gfx::FloatImage show(std::size_t i) {
    for (std::size_t k = 0; k < tops_.size(); ++k)
      pic_.fixture().world().insert(tops_[k], k == i ? ecs::Visibility::Inherited : ecs::Visibility::Hidden);
    pic_.step(0.0);
    auto img = pic_.read();
    EXPECT_TRUE(img.ok()) << img.error();
    return img.ok() ? *img : gfx::FloatImage{};
  }
  const project::Look& look(std::size_t i) { return pic_.fixture().root(tops_[i]).look; }
  analysis::Bands& sound() { return pic_.sound; }

private:
  Picture pic_;
  std::vector<ecs::Entity> tops_;
};

// Mean over the pixels of the mean absolute difference of the channels.
double difference(const gfx::FloatImage& a, const gfx::FloatImage& b) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum += std::fabs(double(a.rgba[i + c]) - double(b.rgba[i + c])) / 3.0;
  return sum / static_cast<double>(a.rgba.size() / 4);
}
// Standard deviation of the pixels' brightness.
double spread(const gfx::FloatImage& img) {
  double sum = 0.0, sq = 0.0;
  const double n = static_cast<double>(img.rgba.size() / 4);
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    const double l = (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2]) / 3.0;
    sum += l;
    sq += l * l;
  }
  return n > 0 ? std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n))) : 0.0;
}

TEST(QuadPictures, EveryPatternAndSpaceShowsAndDiffers) {
  Gallery g;
  ASSERT_TRUE(g.ok());
  std::vector<std::string> kinds(std::begin(kPatterns), std::end(kPatterns));
  for (std::size_t i = 0; i < 10; ++i) kinds.push_back(space(i));
  for (const std::string& k : kinds) g.add(k);
  // Own parameters at their min and at their max, for each space.
  struct Extreme {
    std::string kind, key;
    std::size_t low, high;
  };
  std::vector<Extreme> extremes;
  for (std::size_t i = 0; i < 10; ++i)
    for (const std::string_view key : lot2::d::ESPACES[i]) {
      const std::string kind = space(i);
      const web::ParamSpec* spec = nullptr;
      for (const web::ParamSpec& p : web::param_specs(kind))
        if (p.key == key) spec = &p;
      ASSERT_NE(spec, nullptr) << kind << " " << key;
      const std::string k(key);
      extremes.push_back({kind, k, g.add(kind, with({{k, spec->min}})), g.add(kind, with({{k, spec->max}}))});
    }
  const std::size_t faces3 = g.add("kaleidoscope", with({{"faces", 3.0f}}));
  const std::size_t faces16 = g.add("kaleidoscope", with({{"faces", 16.0f}}));
  const std::size_t inverted = g.add("op-art", with({{"inverser", 1.0f}}));

  g.sound().bass = 0.5f;
  g.sound().mid = 0.4f;
  g.sound().spec.fill(0.5f);
  g.step(0.05, 20);  // one second of flight

  std::vector<gfx::FloatImage> shots;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    shots.push_back(g.show(i));
    EXPECT_TRUE(Picture::all_finite(shots.back())) << kinds[i];
    EXPECT_GT(spread(shots.back()), 0.02) << kinds[i] << ": flat";
  }
  // Ten spaces, not one in ten colours.
  for (std::size_t a = 5; a < kinds.size(); ++a)
    for (std::size_t b = a + 1; b < kinds.size(); ++b)
      EXPECT_GT(difference(shots[a], shots[b]), 0.03) << kinds[a] << " and " << kinds[b];
  for (const Extreme& e : extremes) {
    const auto low = g.show(e.low), high = g.show(e.high);
    EXPECT_TRUE(Picture::all_finite(low) && Picture::all_finite(high)) << e.kind << " " << e.key;
    EXPECT_GT(difference(low, high), 0.002) << e.kind << " " << e.key << " changes nothing";
  }
  EXPECT_GT(difference(g.show(faces3), g.show(faces16)), 0.01);
  // Inverted: where the pattern was light it is dark.
  const auto plain = g.show(1), inv = g.show(inverted);
  std::size_t swapped = 0;
  for (std::size_t i = 0; i + 3 < plain.rgba.size(); i += 4) {
    const bool a = plain.rgba[i] + plain.rgba[i + 1] + plain.rgba[i + 2] > 1.2f;
    const bool b = inv.rgba[i] + inv.rgba[i + 1] + inv.rgba[i + 2] > 1.2f;
    swapped += a != b ? 1 : 0;
  }
  EXPECT_GT(swapped, plain.rgba.size() / 4 * 9 / 10);

  // The flight moves every space on.
  g.step(0.05, 10);
  for (std::size_t i = 5; i < kinds.size(); ++i)
    EXPECT_GT(difference(shots[i], g.show(i)), 0.005) << kinds[i] << " does not move";
}

// Counts of any size draw in bounded time (the shader's loops are bounded)
// without a value that is not a number; divisors at 0 read their min; the
// stored values stay as written.
TEST(QuadPictures, NonsenseCountsAndDivisorsStillDraw) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* kind;
    const char* key;
  };
  const Case counts[] = {{"kaleidoscope", "faces"}, {"rayons", "branches"},  {"esp-kaleido", "symetries"},
                         {"esp-colonnes", "piliers"}, {"esp-fractale", "niveaux"}, {"op-art", "bulles"}};
  const Case divisors[] = {{"kaleidoscope", "zoom"}, {"op-art", "echelle"}, {"cellules", "bords"}, {"lave", "viscosite"}};
  Gallery g;
  ASSERT_TRUE(g.ok());
  g.add("kaleidoscope");
  struct Shown {
    std::size_t at;
    project::Look look;
    std::string what;
  };
  std::vector<Shown> shown;
  for (const Case& c : counts)
    for (const float v : {1e6f, -1.0f, 3.4e38f, nan}) {
      const project::Look look = with({{c.key, v}});
      shown.push_back({g.add(c.kind, look), look, std::string(c.kind) + " " + c.key + " " + std::to_string(v)});
    }
  for (const Case& c : divisors) {
    const project::Look look = with({{c.key, 0.0f}});
    shown.push_back({g.add(c.kind, look), look, std::string(c.kind) + " " + c.key + " 0"});
  }
  // Every parameter of every kind at once, at each end of the float range.
  for (const std::string kind : {"kaleidoscope", "op-art", "rayons", "cellules", "lave", "esp-spheres", "esp-treillis",
                                 "esp-colonnes", "esp-fractale", "esp-alveoles", "esp-ondes", "esp-anneaux",
                                 "esp-nebuleuse", "esp-kaleido", "esp-rubans"})
    for (const float v : {3.4e38f, -3.4e38f}) {
      project::Look look;
      for (const web::ParamSpec& p : web::param_specs(kind)) look.params[std::string(p.key)] = v;
      shown.push_back({g.add(kind, look), look, kind + " all " + std::to_string(v)});
    }
  g.sound().bass = 1.5f;
  g.sound().spec.fill(1.5f);
  for (int i = 0; i < 6; ++i) {
    g.sound().beats = static_cast<std::uint32_t>(i);
    g.sound().beat = i % 2 ? 1.0f : 0.0f;
    g.step(0.1);
  }
  for (const Shown& s : shown) {
    const auto img = g.show(s.at);
    EXPECT_FALSE(img.rgba.empty()) << s.what;
    EXPECT_TRUE(Picture::all_finite(img)) << s.what;
    const project::Look& now = g.look(s.at);
    ASSERT_EQ(now.params.size(), s.look.params.size()) << s.what;
    for (const auto& [key, value] : s.look.params) {
      const float kept = now.params.at(key);
      EXPECT_TRUE(kept == value || (std::isnan(kept) && std::isnan(value))) << s.what;
    }
  }
}

}  // namespace
