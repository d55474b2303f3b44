// The right panel's scene settings of procedural scenes: which controls a
// kind gets, what each writes, the position picker, text and image
// parameters and "Valeurs d'origine".
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "media/source_key.h"
#include "support/temp_dir.h"
#include "ui/dialogues/picked.h"
#include "ui/studio/panels.h"
#include "ui/studio/settings.h"
#include "web/params.h"
#include "studio_page.h"

namespace {
using testing_studio::page;
using testing_studio::text_shape;

using gui::testing::Harness;
namespace st = ui::studio;

// Collects the widgets of one kind in recorded order, which lets tests address them by position.
// The pointers refer to the harness's record, so a test looks them up again after drawing instead
// of keeping them.
std::vector<const gui::WidgetRecord*> widgets(const Harness& h, std::string_view kind) {
  std::vector<const gui::WidgetRecord*> out;
  for (const auto& w : h.record().widgets())
    if (w.kind == kind) out.push_back(&w);
  return out;
}

// The edit always names the scene "s1", but the project holds it only when in_project is true.
// look() uses at(), so calling it on a fixture without the scene throws instead of reading past
// the end.
struct SettingsFixture {
  ui::UiState state;
  project::Project project;
  model::Edit edit;
  st::PanelReport report;

  explicit SettingsFixture(std::string kind, bool in_project = true) {
    edit.source = "proc:" + kind;
    edit.scene_id = "s1";
    if (in_project) {
      project::SceneDef s;
      s.id = "s1";
      s.source = media::parse_source_key(edit.source);
      project.scenes.push_back(s);
    }
  }
  project::Look& look() { return project.scenes.at(0).look; }
  void draw(gui::Ui& ui) {
    page(ui, {0, 0, 320, 1200}, [&] {
      st::SettingsInputs in{project, &edit, state, {}};
      in.studio = true;
      // Cleared before each draw, so the flags speak of the last frame only. A test that needs an
      // earlier frame's flag has to save it first.
      report = {};
      st::scene_settings(ui, in, report);
    });
  }
};

// The kind alone decides the controls. One that is not known still gets the animation part, but no
// rotation, wireframe or parameters.
TEST(SceneSettings, EachKindGetsItsControls) {
  EXPECT_FLOAT_EQ(st::speed_max("cordes"), 0.4f);
  EXPECT_FLOAT_EQ(st::speed_max("ocean"), 3.0f);
  EXPECT_TRUE(st::has_rotation("galaxie"));
  EXPECT_FALSE(st::has_rotation("inconnu"));
  for (const char* k : {"ocean", "systeme", "relief", "eclats", "constellation"}) EXPECT_TRUE(st::has_wire(k)) << k;
  EXPECT_FALSE(st::has_wire("galaxie"));
  struct Case {
    int in;
    float v;
  };
  // The stored position is a float, so it is rounded to the nearest cell: 2.6 gives 3. Below the
  // range, -2 gives 0, and NaN gives 0 too.
  for (auto [want, v] : {Case{4, 4.0f}, Case{0, -2.0f}, Case{0, std::nanf("")}, Case{3, 2.6f}})
    EXPECT_EQ(st::centre_index(v), want) << v;

  Harness h({340, 1220});
  ASSERT_TRUE(h.ok());
  SettingsFixture f("ocean");
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_NE(text_shape(h, "ANIMATION"), nullptr);
  EXPECT_NE(h.record().find("Fil de fer"), nullptr);
  // Tied to the catalogue instead of a fixed answer, so the check holds whether or not this kind
  // has parameters.
  EXPECT_EQ(text_shape(h, "RÉGLAGES DE LA SCÈNE") != nullptr, !web::param_specs("ocean").empty());
  EXPECT_FALSE(f.report.changed);

  SettingsFixture unknown("inconnu");
  h.frames(2, [&](gui::Ui& ui) { unknown.draw(ui); });
  EXPECT_NE(text_shape(h, "ANIMATION"), nullptr);
  EXPECT_EQ(text_shape(h, "RÉGLAGES DE LA SCÈNE"), nullptr);
  EXPECT_EQ(h.record().find("Fil de fer"), nullptr);
  EXPECT_EQ(h.record().find("Rotation"), nullptr);
}

// With no scene in the project there is no look to write into, so the sliders are left out and the
// hint takes their place.
TEST(SceneSettings, ASceneOutsideTheProjectShowsTheHintOnly) {
  Harness h({340, 1220});
  ASSERT_TRUE(h.ok());
  SettingsFixture f("ocean", false);
  h.frames(2, [&](gui::Ui& ui) { f.draw(ui); });
  EXPECT_NE(text_shape(h, "ANIMATION"), nullptr);
  bool hint = false;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text.find("Ajoutez cette scène") != std::string::npos) hint = true;
  EXPECT_TRUE(hint);
  EXPECT_TRUE(widgets(h, "slider").empty());
}

// Speed is applied to the running scene without a rebuild, while the wireframe switch needs one.
// The report must tell the two apart.
TEST(SceneSettings, SlidersFollowInTheSameFrameAndTheWireRebuilds) {
  Harness h({340, 1220});
  ASSERT_TRUE(h.ok());
  SettingsFixture f("ocean");
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(3, body);
  const auto sliders = widgets(h, "slider");
  ASSERT_FALSE(sliders.empty());
  const gui::Rect rail = sliders[0]->rect;
  // The end lies 30 pixels past the rail, so the speed stops at 3, which is speed_max for "ocean".
  h.drag({rail.x0 + 2.0f, rail.cy()}, {rail.x1 + 30.0f, rail.cy()}, 4);
  EXPECT_FLOAT_EQ(f.look().speed, 3.0f);
  // The edit's copy must match the look as soon as the drag ends, before another frame is drawn.
  EXPECT_FLOAT_EQ(f.edit.speed, 3.0f);
  h.frame(body);
  EXPECT_FALSE(f.report.rebuild);
  const auto switches = widgets(h, "switch");
  ASSERT_EQ(switches.size(), 1u);
  const gui::WidgetRecord* wire = switches[0];
  const bool before = f.look().wire;
  bool rebuilt = false;
  h.click(wire->rect, 0);
  // The rebuild may be reported by a frame drawn during the click or by the next one. As the next
  // draw clears the report, the first answer is kept here and either is accepted below.
  rebuilt = f.report.rebuild;
  h.frame(body);
  EXPECT_NE(f.look().wire, before);
  EXPECT_TRUE(rebuilt || f.report.rebuild);
}

TEST(SceneSettings, ResetEmptiesBothMapsAndIsDisabledWhenEmpty) {
  Harness h({340, 1220});
  ASSERT_TRUE(h.ok());
  // The first kind whose catalogue has parameters.
  std::string kind;
  // Looks for a kind instead of fixing one, so the test goes on working when one of these loses
  // its parameters.
  for (const char* k : {"relief", "orbites", "tunnel", "constellation"})
    if (!web::param_specs(k).empty()) {
      kind = k;
      break;
    }
  ASSERT_FALSE(kind.empty());
  SettingsFixture f(kind);
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  bool has_text = false;
  for (const auto& s : web::param_specs(kind)) has_text = has_text || s.widget == 3;
  const gui::WidgetRecord* reset = h.record().find("Valeurs d'origine");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->enabled, has_text);  // a text parameter's entry appears when first drawn
  // Any entry makes the map non-empty and so enables the button; the name need not belong to the
  // catalogue.
  f.look().params["x"] = 2.0f;
  f.look().speed = 0.7f;
  h.frame(body);
  reset = h.record().find("Valeurs d'origine");
  ASSERT_TRUE(reset->enabled);
  h.click(reset->rect, 0);
  EXPECT_TRUE(f.look().params.empty());
  // The button covers the scene's parameters only: the speed, which belongs to the animation,
  // keeps its 0.7.
  EXPECT_FLOAT_EQ(f.look().speed, 0.7f);
}

// The rows are drawn in order with three cells each, so position 2 is the last cell of the first
// row and 4 the middle of the second. Clicking a cell writes its index as a float.
TEST(SceneSettings, TheCentrePickerHighlightsAndWritesItsCell) {
  Harness h({340, 300});
  ASSERT_TRUE(h.ok());
  float value = 4.0f;
  bool changed = false;
  auto body = [&](gui::Ui& ui) {
    page(ui, {0, 0, 320, 280}, [&] {
      // Worked out once before the rows, so all nine cells are compared with the same position
      // even if a click changes the value partway through the frame.
      const int current = st::centre_index(value);
      for (int row = 0; row < 3; ++row) st::centre_row(ui, row, current, value, changed);
    });
  };
  h.frames(2, body);
  const auto cells = widgets(h, "centre");
  ASSERT_EQ(cells.size(), 9u);
  EXPECT_TRUE(cells[4]->on);
  EXPECT_FALSE(cells[2]->on);
  // The current cell's outline in orange, another's mark in grey.
  bool orange_outline = false, grey_mark = false;
  for (const auto& s : h.record().shapes()) {
    if (s.kind == gui::ShapeRecord::Kind::Rect && s.colour == gui::Colour(255, 154, 31)) orange_outline = true;
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == gui::Colour(133, 131, 140)) grey_mark = true;
  }
  EXPECT_TRUE(orange_outline);
  EXPECT_TRUE(grey_mark);
  h.click(cells[2]->rect, 0);
  EXPECT_FLOAT_EQ(value, 2.0f);
  EXPECT_TRUE(changed);
}

// The result depends on where the file lies: one from outside is copied under medias/, one already
// in the project keeps its path, and one that cannot be copied keeps its path too.
TEST(SceneSettings, PickedImagesAreBroughtIntoTheProject) {
  testing_support::TempDir dir;
  const std::filesystem::path project = dir.path() / "projet";
  std::filesystem::create_directories(project);
  const std::filesystem::path outside = dir.path() / "dehors" / "une image.png";
  std::filesystem::create_directories(outside.parent_path());
  // Three letters are enough, as the file is only copied here and not decoded. The space in its
  // name must survive the copy.
  std::ofstream(outside) << "png";
  const std::string stored = st::picked_image_path(project, outside.string());
  EXPECT_NE(stored.find("medias/"), std::string::npos) << stored;
  // The returned path must open as it stands, without being joined to the project's folder.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(stored)));
  const std::filesystem::path inside = project / "img.png";
  std::ofstream(inside) << "png";
  EXPECT_EQ(st::picked_image_path(project, inside.string()), inside.string());
  // A file gone before the copy: the chosen path kept.
  const std::string gone = (dir.path() / "parti.png").string();
  EXPECT_EQ(st::picked_image_path(project, gone), gone);
}

}  // namespace
