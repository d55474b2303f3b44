// The dressing workshop's frame: the start-up layer of TIRLUNE_HABILLAGE,
// the column split, and the hint of a project without the dressing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "ui/habillage/atelier/workshop.h"

namespace {

namespace hb = ui::habillage;
using gui::testing::Harness;

// One optional plus sign and a number up to the unsigned 32-bit maximum are accepted. Anything
// else gives an empty optional and not 0, because 0 is itself a valid layer. The 25-digit row
// would overflow even a 64-bit accumulator.
TEST(DressingWorkshop, LayerFromTheEnvironment) {
  struct Case {
    const char* text;
    std::optional<std::size_t> want;
  };
  for (const Case& c : {Case{"2", 2}, Case{"+3", 3}, Case{"0", 0}, Case{"4294967295", 4294967295u}, Case{"abc", {}},
                        Case{"-1", {}}, Case{"4294967296", {}}, Case{"1234567890123456789012345", {}}, Case{"", {}},
                        Case{"+", {}}, Case{"2 ", {}}, Case{"++2", {}}})
    EXPECT_EQ(hb::layer_from_env(c.text), c.want) << c.text;
}

TEST(DressingWorkshop, SplitStartsAtAThirdAndKeepsBothColumnsWide) {
  float f = 0.0f;
  // A fraction of 0 counts as not set yet: the call writes 0.35 back through f, and 0.35 * 1000
  // gives 350.
  EXPECT_FLOAT_EQ(hb::dressing_split(f, 0.0f, 1000.0f), 350.0f);
  EXPECT_FLOAT_EQ(f, 0.35f) << "stored";
  f = 0.05f;
  // 0.05 * 1000 is only 50, so the width is raised to 260; the result is a position, hence the
  // left edge of 10 on top.
  EXPECT_FLOAT_EQ(hb::dressing_split(f, 10.0f, 1000.0f), 270.0f) << "260 points at least";
  f = 0.99f;
  // 0.99 asks for 396, but the right column keeps 180 points, 45 % of 400, as 260 on each side
  // would not fit.
  EXPECT_FLOAT_EQ(hb::dressing_split(f, 0.0f, 400.0f), 220.0f) << "45 % of a narrow panel";
  EXPECT_FLOAT_EQ(f, 0.99f) << "the raw fraction is kept";
  f = 0.35f;
  EXPECT_TRUE(std::isfinite(hb::dressing_split(f, 0.0f, 1.0f)));
}

struct Frame {
  project::Project project;
  ui::UiState state;
  overlay::Overlay overlay;
  // The returned lambda holds this, so the Frame must stay alive and in place while the harness
  // runs it.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.child(gui::Id::of("panneau"), {0, 0, 1000, 300}, [&] { hb::workshop_panel(ui, project, state, overlay); });
      });
    };
  }
};

project::Habillage dressing(std::size_t layers) {
  project::Habillage h;
  h.id = "h1";
  h.name = "Titres";
  for (std::size_t i = 0; i < layers; ++i) {
    project::Calque c;
    c.nom = "calque " + std::to_string(i);
    h.calques.push_back(c);
  }
  return h;
}

TEST(DressingWorkshop, NoDressingShowsTheHint) {
  Harness h({1000, 300});
  ASSERT_TRUE(h.ok());
  Frame f;
  // The overlay names a dressing that the project does not hold. The split is not stored either:
  // the column stays 0, not 0.35.
  f.overlay.habillage = "h1";
  h.frames(2, f.body());
  EXPECT_NE(h.record().find("Aucun habillage dans le projet : « + Nouveau » en crée un."), nullptr);
  EXPECT_EQ(f.state.dressing_column, 0.0f);
}

TEST(DressingWorkshop, TheEnvironmentSelectsOnceASelectionPastTheEndIsCleared) {
  struct Case {
    const char* env;
    std::size_t layers;
    std::optional<std::size_t> want;
  };
  for (const Case& c : {Case{"2", 4, 2}, Case{"9", 4, std::nullopt}, Case{"abc", 4, std::nullopt}, Case{"+3", 4, 3}}) {
    ::setenv("TIRLUNE_HABILLAGE", c.env, 1);
    // Each row needs a new harness and new state, built after setenv, for its own value to be
    // applied.
    Harness fresh({1000, 300});
    ASSERT_TRUE(fresh.ok());
    Frame f;
    f.project.habillages.push_back(dressing(c.layers));
    f.overlay.habillage = "h1";
    // One frame must both select and check: 9 parses, but four layers end at index 3.
    fresh.frame(f.body());
    EXPECT_EQ(f.overlay.layer, c.want) << c.env;
    EXPECT_FLOAT_EQ(f.state.dressing_column, 0.35f);
    // Once a run: a selection cleared later is not set again.
    f.overlay.layer.reset();
    fresh.frames(2, f.body());
    EXPECT_FALSE(f.overlay.layer.has_value() && c.want) << c.env;
  }
  ::unsetenv("TIRLUNE_HABILLAGE");
}

}  // namespace
