// The scene's style picker: the sorted choices, the arrows, the search
// pop-up, what a choice writes and the two edit buttons.
#include <gtest/gtest.h>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "media/source_key.h"
#include "ui/studio/style_picker.h"
#include "studio_page.h"

namespace {
using testing_studio::page;
using testing_studio::find_kind;

using gui::testing::Harness;
namespace st = ui::studio;

// Draws the style picker from small in-memory projects and checks what clicks and keys write to
// the scene, the project and the interface state. The interactive tests share an order: draw two
// or more frames so the widgets are recorded, send an input found through the record, then draw
// again so it is handled before results are read. The draw lambdas hold the fixture by reference,
// so a test can change the scene between frames and the next draw sees it. The sorting test calls
// the choice functions directly, without a harness.
project::StyleDef style(std::string id, std::string name) {
  project::StyleDef s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// One scene without a style, and three styles stored out of order: the picker lists ambre, Écume,
// Zinc while the vector holds Zinc, Écume, ambre. Stepping in storage order would therefore fail
// the arrow cases.
struct PickerFixture {
  ui::UiState state;
  project::Project project;
  // Kept apart from the project's scene so that a test can name a scene that does not exist.
  std::string scene_id = "s1";
  PickerFixture() {
    project::SceneDef s;
    s.id = "s1";
    s.name = "Plage";
    s.source = media::parse_source_key("proc:galaxie");
    project.scenes.push_back(s);
    project.styles = {style("st1", "Zinc"), style("st2", "Écume"), style("st3", "ambre")};
  }
  // Reads the first stored scene whatever `scene_id` says, so a test can check that this scene
  // stayed untouched. The reference points into the vector and must not outlive a change to its
  // size.
  std::optional<std::string>& scene_style() { return project.scenes[0].style; }
  void draw(gui::Ui& ui) {
    page(ui, {0, 0, 360, 600}, [&] { st::style_picker(ui, project, state, scene_id, false); });
  }
};

// The first combo recorded, or null. The pointer leads into the harness's record, so look it up
// again after drawing more frames.
const gui::WidgetRecord* combo(const Harness& h) {
  for (const auto& w : h.record().widgets())
    if (w.kind == "combo") return &w;
  return nullptr;
}

TEST(StylePicker, ChoicesAreSortedByFoldedName) {
  const std::vector<project::StyleDef> styles{style("a", "Zinc"), style("b", "Écume"), style("c", "ambre"),
                                              style("d", "AMBRE")};
  const std::vector<st::StyleChoice> c = st::style_choices(styles);
  // Four styles plus the leading "no style" choice, which has no id.
  ASSERT_EQ(c.size(), 5u);
  EXPECT_FALSE(c[0].id.has_value());
  EXPECT_EQ(c[0].name, "Aucun");
  std::vector<std::string> ids;
  for (std::size_t i = 1; i < c.size(); ++i) ids.push_back(*c[i].id);
  // "ambre" and "AMBRE" fold to the same name, so c stays before d as stored; "Écume" folds to an
  // e and falls between them and "Zinc".
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "d", "b", "a"}));  // equal folded names keep their order
  EXPECT_EQ(st::choice_index(c, std::nullopt), 0u);
  // Index 0 is "Aucun", then c, d and b: b is at 3. An id that is not in the list gives 0, like no
  // id.
  EXPECT_EQ(st::choice_index(c, std::string("b")), 3u);
  EXPECT_EQ(st::choice_index(c, std::string("stale")), 0u);
}

// The ring is Aucun, ambre (st3), Écume (st2), Zinc (st1). Going back from index 0 wraps to 3, and
// going on from 3 wraps to 0, which clears the scene's style.
TEST(StylePicker, ArrowsStepRoundTheChoices) {
  struct Case {
    std::optional<std::string> from;
    bool next;
    std::optional<std::string> to;
  };
  const Case cases[] = {{std::nullopt, false, "st1"},  // "‹" from "Aucun": the last (Zinc)
                        {std::nullopt, true, "st3"},   // "›": the first (ambre)
                        {"st1", true, std::nullopt},   // past the last: "Aucun"
                        {"st2", false, "st3"}};
  for (const Case& c : cases) {
    Harness h({380, 620});
    ASSERT_TRUE(h.ok());
    PickerFixture f;
    f.scene_style() = c.from;
    // Set beforehand so that the last check can tell that changing the style clears the selected
    // effect.
    f.state.selected_effect = 2;
    auto body = [&](gui::Ui& ui) { f.draw(ui); };
    h.frames(2, body);
    h.click(find_kind(h, "button", c.next ? "\u203a" : "\u2039")->rect);
    h.frame(body);
    EXPECT_EQ(f.scene_style(), c.to);
    EXPECT_TRUE(f.project.modified);
    EXPECT_FALSE(f.state.selected_effect.has_value());
  }
}

TEST(StylePicker, NoStyleAStaleIdAndAMissingScene) {
  Harness h({380, 620});
  ASSERT_TRUE(h.ok());
  PickerFixture f;
  f.project.styles.clear();
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  // With "Aucun" as the sole choice there is nowhere to step.
  EXPECT_FALSE(find_kind(h, "button", "\u2039")->enabled);
  EXPECT_FALSE(find_kind(h, "button", "\u203a")->enabled);
  EXPECT_EQ(combo(h)->label, "Aucun");

  PickerFixture g;
  g.scene_style() = "gone";
  auto gbody = [&](gui::Ui& ui) { g.draw(ui); };
  h.frames(2, gbody);
  EXPECT_EQ(combo(h)->label, "Aucun");
  // A stale id is shown as "Aucun" but stays in the scene: drawing alone must not write to the
  // project.
  EXPECT_EQ(g.scene_style(), std::optional<std::string>("gone"));
  EXPECT_FALSE(g.project.modified);

  PickerFixture m;
  m.scene_id = "absent";
  auto mbody = [&](gui::Ui& ui) { m.draw(ui); };
  h.frames(2, mbody);
  EXPECT_EQ(combo(h)->label, "Aucun");
  h.click(find_kind(h, "button", "\u203a")->rect);
  h.frame(mbody);
  EXPECT_FALSE(m.project.modified);
  // This reads scene s1, so it also shows that the click did not fall back to the first scene.
  EXPECT_FALSE(m.scene_style().has_value());
}

TEST(StylePicker, TheSearchPopUpFiltersChoosesOnEnterAndStartsEmpty) {
  Harness h({380, 620});
  ASSERT_TRUE(h.ok());
  PickerFixture f;
  // Folded, "Écho" and "Écume" both begin with "ec", so the search below leaves two rows and Enter
  // has to pick between them.
  f.project.styles.push_back(style("st4", "Écho"));
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  const gui::Rect face = combo(h)->rect;
  // The "›" arrow fits after the face, 4 points on.
  const gui::WidgetRecord* next = find_kind(h, "button", "\u203a");
  ASSERT_NE(next, nullptr);
  EXPECT_NEAR(next->rect.x0, face.x1 + 4.0f, 0.5f) << face.x0 << " " << face.x1 << " " << next->rect.x0;
  EXPECT_LE(next->rect.x1, 360.0f + 0.5f);
  h.click(face);
  h.frames(2, body);
  EXPECT_NE(find_kind(h, "list_row", "Aucun"), nullptr);
  EXPECT_NE(find_kind(h, "list_row", "Zinc"), nullptr);
  // Typed at once: the field has the keyboard.
  h.text("ec");
  h.frames(2, body);
  // The "Aucun" row is filtered like the styles, and plain "ec" finds the accented capital.
  EXPECT_EQ(find_kind(h, "list_row", "Aucun"), nullptr);
  EXPECT_EQ(find_kind(h, "list_row", "Zinc"), nullptr);
  EXPECT_NE(find_kind(h, "list_row", "Écume"), nullptr);
  EXPECT_NE(find_kind(h, "list_row", "Écho"), nullptr);
  h.key(SDLK_RETURN);
  h.frames(2, body);
  EXPECT_EQ(f.scene_style(), std::optional<std::string>("st4"));  // Écho sorts before Écume
  EXPECT_EQ(find_kind(h, "list_row", "Écume"), nullptr);          // closed
  // Reopened: an empty search, every style listed.
  h.click(combo(h)->rect);
  h.frames(2, body);
  EXPECT_NE(find_kind(h, "list_row", "Zinc"), nullptr);
  h.text("xyz");
  h.frames(2, body);
  bool hint = false;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "Aucun style ne correspond.") hint = true;
  EXPECT_TRUE(hint);
  EXPECT_EQ(find_kind(h, "list_row", "Zinc"), nullptr);
  // A click on a row chooses it, even the current one (the face closes the
  // pop-up, the next click opens it with an empty search).
  h.click(combo(h)->rect);
  h.frames(2, body);
  ASSERT_EQ(find_kind(h, "list_row", "Zinc"), nullptr);
  // The earlier choice set this flag. Cleared here, it shows that choosing st4 again still counts
  // as a change.
  f.project.modified = false;
  h.click(combo(h)->rect);
  h.frames(2, body);
  ASSERT_NE(find_kind(h, "list_row", "Écho"), nullptr);
  h.click(find_kind(h, "list_row", "Écho")->rect);
  h.frame(body);
  EXPECT_EQ(f.scene_style(), std::optional<std::string>("st4"));
  EXPECT_TRUE(f.project.modified);
}

TEST(StylePicker, TheEditButtonsAskTheWorkshopOrTheNamePrompt) {
  Harness h({380, 620});
  ASSERT_TRUE(h.ok());
  PickerFixture f;
  auto body = [&](gui::Ui& ui) { f.draw(ui); };
  h.frames(2, body);
  const gui::WidgetRecord* edit = nullptr;
  // Matched by its ending, so whatever the label carries before the word does not matter.
  for (const auto& w : h.record().widgets())
    if (w.kind == "button" && w.label.ends_with("Modifier")) edit = &w;
  ASSERT_NE(edit, nullptr);
  h.click(edit->rect);
  h.frame(body);
  EXPECT_EQ(f.state.styles_workshop_request, std::optional<std::string>(""));
  f.scene_style() = "st2";
  h.frames(2, body);
  // Searched again because frames were drawn since the first lookup.
  for (const auto& w : h.record().widgets())
    if (w.kind == "button" && w.label.ends_with("Modifier")) edit = &w;
  h.click(edit->rect);
  h.frame(body);
  EXPECT_EQ(f.state.styles_workshop_request, std::optional<std::string>("st2"));
  h.click(find_kind(h, "button", "+ Nouveau")->rect);
  h.frame(body);
  ASSERT_TRUE(f.state.name_prompt.has_value());
  // The suggested name is built from the scene's name, while the prompt's kind carries the scene's
  // id.
  EXPECT_EQ(f.state.name_prompt->text, "Effet scène Plage");
  EXPECT_EQ(f.state.name_prompt->kind, ui::PromptKind(ui::prompt::NewSceneStyle{"s1"}));
}

TEST(StylePicker, TheStripRecentresOneFrameAfterItsWidthChanged) {
  Harness h({1000, 200});
  ASSERT_TRUE(h.ok());
  PickerFixture f;
  const std::optional<std::string> id = std::string("s1");
  auto body = [&](gui::Ui& ui) {
    page(ui, {0, 0, 1000, 60}, [&] { st::style_column(ui, f.project, f.state, id); });
  };
  h.frames(3, body);
  // Midpoint between the leftmost and rightmost edge of the buttons and combos. The start values
  // lie far outside the page, so the first widget replaces both.
  auto centre_of_row = [&] {
    float lo = 1e9f, hi = -1e9f;
    for (const auto& w : h.record().widgets())
      if (w.kind == "button" || w.kind == "combo") lo = std::fmin(lo, w.rect.x0), hi = std::fmax(hi, w.rect.x1);
    return (lo + hi) * 0.5f;
  };
  const float c0 = centre_of_row();
  // The page is 1000 points wide, so a centred row has its middle near 500; 100 points either way
  // are allowed.
  EXPECT_GT(c0, 400.0f);
  EXPECT_LT(c0, 600.0f);
  // Bad inputs: 1,000 styles and a strip 1 point wide draw nothing bad.
  for (int i = 0; i < 1000; ++i) f.project.styles.push_back(style("m" + std::to_string(i), std::string(i % 50, 'x')));
  // The added names have 0 to 49 letters and each length comes 20 times, so the list holds empty
  // and equal names.
  h.frames(2, [&](gui::Ui& ui) { page(ui, {0, 0, 1, 60}, [&] { st::style_column(ui, f.project, f.state, id); }); });
  EXPECT_EQ(h.bad_vertices(), 0u);
}

}  // namespace
