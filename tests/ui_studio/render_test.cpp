// The render section: which controls each source gets, the glow in
// percent, the accent text, its swatches and "Par défaut".
#include <gtest/gtest.h>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "media/source_key.h"
#include "ui/studio/render.h"
#include "studio_page.h"

namespace {
using testing_studio::page;
using testing_studio::has_text;
using testing_studio::of_kind;

using gui::testing::Harness;
namespace st = ui::studio;

// One project with one scene, whose source decides the controls. draw() takes the id separately so
// that a test can ask for a scene the project does not have.
struct RenderFixture {
  project::Project project;
  explicit RenderFixture(std::string source) {
    project::SceneDef s;
    s.id = "s1";
    s.source = media::parse_source_key(source);
    project.scenes.push_back(s);
  }
  project::SceneDef& scene() { return project.scenes[0]; }
  void draw(gui::Ui& ui, std::string id = "s1") {
    page(ui, {0, 0, 320, 600}, [&] { st::render_section(ui, project, id); });
  }
};

TEST(RenderSection, ColourTexts) {
  EXPECT_EQ(st::accent_swatch_colours()[0], "#ff3d2e");
  EXPECT_EQ(st::accent_swatch_colours()[5], "#ff4d2e");
  EXPECT_EQ(st::accent_swatch_colours()[9], "#ff5e00");
  // Pairs of hexadecimal digits: ff is 255, 4d is 77 and 2e is 46. A text that does not read,
  // whether a colour name or a broken "#zz", gives pure red instead of failing.
  EXPECT_EQ(st::accent_bytes("#ff4d2e"), (std::array<std::uint8_t, 3>{255, 77, 46}));
  EXPECT_EQ(st::accent_bytes("orange"), (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(st::accent_bytes("#zz"), (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(st::hex_text({255, 255, 255}), "#ffffff");
  // Each byte takes two lower-case digits: 1 becomes "01", 171 "ab" and 16 "10". Without the
  // leading zero the text would be too short to read back.
  EXPECT_EQ(st::hex_text({1, 171, 16}), "#01ab10");
  EXPECT_TRUE(st::same_colour_text("#FF3D2E", "#ff3d2e"));
  EXPECT_FALSE(st::same_colour_text("#ff3d2e", "#ff3d2f"));
}

// A procedural scene gets neither lamps nor accent, a camera gets the accent only, and a model
// file gets both. Drawing alone must not mark the project as modified.
TEST(RenderSection, EachSourceGetsItsControls) {
  struct Case {
    std::string source;
    bool lamps;
    bool accent;
  };
  const Case cases[] = {{"proc:galaxie", false, false}, {"camera:Webcam", false, true}, {"robot.glb", true, true}};
  for (const Case& c : cases) {
    Harness h({340, 620});
    ASSERT_TRUE(h.ok());
    RenderFixture f(c.source);
    h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
    EXPECT_TRUE(has_text(h, "RENDU")) << c.source;
    EXPECT_EQ(h.record().find("Intensité des lampes") != nullptr, c.lamps) << c.source;
    EXPECT_EQ(has_text(h, "COULEUR D'ACCENT"), c.accent) << c.source;
    EXPECT_FALSE(f.project.modified);
  }
  Harness h({340, 620});
  ASSERT_TRUE(h.ok());
  RenderFixture f("robot.glb");
  // An id that matches no scene draws no widget at all.
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui, "absent"); });
  EXPECT_TRUE(h.record().widgets().empty());
}

TEST(RenderSection, TheGlowShowsPercentAndStoresAFraction) {
  Harness h({340, 620});
  ASSERT_TRUE(h.ok());
  RenderFixture f("proc:galaxie");
  f.scene().render.bloom = 0.35f;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(3, body);
  EXPECT_TRUE(has_text(h, "35 %"));
  const auto sliders = of_kind(h, "slider");
  // A procedural source has a single slider here, which is why the first one can be taken as the
  // glow.
  ASSERT_EQ(sliders.size(), 1u);
  const gui::Rect rail = sliders[0]->rect;
  // Released 20 pixels past the rail: the value stops at 100 % and is stored as 1.0, not 100.
  h.drag({rail.x0 + 1.0f, rail.cy()}, {rail.x1 + 20.0f, rail.cy()}, 4);
  EXPECT_FLOAT_EQ(f.scene().render.bloom, 1.0f);
  EXPECT_TRUE(f.project.modified);
}

// While the scene has no accent, the default's swatch is ringed and the reset button is hidden.
// Clicking that same swatch stores the colour explicitly, so the button appears although the
// colour looks unchanged.
TEST(RenderSection, SwatchesRingTheAccentAndSetIt) {
  Harness h({340, 620});
  ASSERT_TRUE(h.ok());
  RenderFixture f("camera:Webcam");
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  EXPECT_TRUE(has_text(h, "#ff4d2e"));
  EXPECT_EQ(h.record().find("Par défaut"), nullptr);
  auto ringed = [&] {
    std::vector<std::string> out;
    for (const auto* w : of_kind(h, "swatch"))
      if (w->on) out.push_back(w->label);
    return out;
  };
  EXPECT_EQ(ringed(), (std::vector<std::string>{"#ff4d2e"}));
  const gui::WidgetRecord* swatch = h.record().find("#ff4d2e");
  // The accent's own text carries the same label as its swatch, so the search by label alone could
  // return the wrong widget. The loop picks the swatch by its kind.
  for (const auto* w : of_kind(h, "swatch"))
    if (w->label == "#ff4d2e") swatch = w;
  h.click(swatch->rect, 0);
  h.frame(body);
  EXPECT_EQ(f.scene().accent, std::optional<std::string>("#ff4d2e"));
  EXPECT_TRUE(f.project.modified);
  EXPECT_NE(h.record().find("Par défaut"), nullptr);
  h.click(h.record().find("Par défaut")->rect, 0);
  EXPECT_FALSE(f.scene().accent.has_value());

  // The ring compares without regard to case, so the upper-case accent matches the lower-case
  // swatch.
  f.scene().accent = "#FF3D2E";
  h.frames(2, body);
  EXPECT_EQ(ringed(), (std::vector<std::string>{"#ff3d2e"}));
  // A text that is not hexadecimal rings no swatch, but it is shown and kept as written.
  f.scene().accent = "orange";
  h.frames(2, body);
  EXPECT_TRUE(ringed().empty());
  EXPECT_TRUE(has_text(h, "orange"));
  EXPECT_EQ(f.scene().accent, std::optional<std::string>("orange"));
}

}  // namespace
