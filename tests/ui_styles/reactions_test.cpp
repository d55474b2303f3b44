// The reaction editor and the effect settings column: source labels and
// bands, the amount's range, adding and removing reactions, the column's
// hints and the modified flag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/table.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/apprentissage/window.h"
#include "ui/styles/reactions.h"
#include "support.h"

namespace {

namespace st = ui::styles;
using gui::testing::Harness;
using styles_test::fx;

// The small functions under the editor, checked without drawing: names for sources, the band in a
// source's text, and the values shown.
TEST(ReactionEditor, LabelsBandsAndRanges) {
  struct Label {
    const char* src;
    const char* label;
  };
  // Names must match exactly, including case: "Bass" is not "bass". Whatever matches none of the
  // five, even the empty text, is labelled "Spectre".
  for (const Label& c : {Label{"bass", "Basses"}, Label{"mid", "Médiums"}, Label{"high", "Aigus"}, Label{"beat", "Beat"},
                         Label{"level", "Niveau global"}, Label{"spec:8", "Spectre"}, Label{"Bass", "Spectre"},
                         Label{"", "Spectre"}, Label{"spec:ab", "Spectre"}})
    EXPECT_EQ(st::reaction_source_label(c.src), c.label) << c.src;
  struct Band {
    const char* src;
    float band;
  };
  // The number after "spec:" is the band, at most 63, so 200 becomes 63. Where no number can be
  // read, or it is too large to parse as with 99999999999, the band is 8.
  for (const Band& c : {Band{"spec:20", 20}, Band{"spec:ab", 8}, Band{"spec:", 8}, Band{"bass", 8},
                        Band{"spec:99999999999", 8}, Band{"spec:200", 63}})
    EXPECT_FLOAT_EQ(st::spectrum_band(c.src), c.band) << c.src;
  const std::vector<effects::ParamDef> params = {{"zoom", "Zoom", {}, 2, 0.3f, 3.0f, 1.0f, false},
                                                 {"teinte", "Teinte", {}, 0, 0.0f, 16777215.0f, 0.0f, true}};
  // The range is the parameter's maximum less its minimum, 3.0 - 0.3 = 2.7; a name not in the list
  // gives 1.
  EXPECT_NEAR(st::amount_range(params, "zoom"), 2.7f, 1e-6f);
  EXPECT_FLOAT_EQ(st::amount_range(params, "rien"), 1.0f);
  // A stored value that is not a number is replaced by the fallback for display. A finite one
  // passes through however large it is, with no limit applied here.
  EXPECT_FLOAT_EQ(st::shown_value(std::nanf(""), -2.7f), -2.7f);
  EXPECT_FLOAT_EQ(st::shown_value(1e30f, 0.0f), 1e30f);
}

// The project and interface state behind one settings column. The function from body() refers to
// this object, so it has to outlive the frames; tests change the fields between frames and draw
// again.
struct Column {
  project::Project project;
  ui::UiState state;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      styles_test::page(ui, {10, 10}, 360, [&] { st::settings_column(ui, project, state, nullptr); });
    };
  }
};

// Follows the column from no style, through an empty style, to one with two effects. Drawing
// corrects a selection that points outside the chain but leaves the project unmodified; the click
// is what modifies it.
TEST(SettingsColumn, HintsSelectionAndAddingAReaction) {
  Harness h({400, 900});
  ASSERT_TRUE(h.ok());
  Column c;
  h.frames(2, c.body());
  EXPECT_NE(h.record().find("Choisissez un style à gauche, ou créez-en un."), nullptr);
  project::StyleDef s;
  s.id = "st1";
  c.project.styles.push_back(s);
  c.state.styles_workshop = "st1";
  c.state.selected_effect = 4;
  h.frames(2, c.body());
  EXPECT_NE(h.record().find("Ajoutez un effet depuis la bibliothèque, en bas."), nullptr);
  // With no effects there is no index to fall back to, so the selection 4 is cleared. Once there
  // are effects, an index past the end becomes 0.
  EXPECT_FALSE(c.state.selected_effect.has_value());
  c.project.styles[0].effects = {fx("zoom"), fx("miroir", false)};
  c.state.selected_effect = 9;
  h.frames(2, c.body());
  EXPECT_EQ(c.state.selected_effect, 0u) << "past the end: the first";
  EXPECT_NE(h.record().find("Faites varier un réglage de l'effet avec la musique."), nullptr);
  EXPECT_FALSE(c.project.modified) << "looking changes nothing";
  // The parameters are shown from their defaults without being written into the effect.
  EXPECT_TRUE(c.project.styles[0].effects[0].params.empty());
  // "+ Réaction au son": bass on the first parameter, 0.3 x its range, 0.4, 0.
  const gui::WidgetRecord* add = nullptr;
  // The button is found by its leading "+ " (rfind with position 0 tests a prefix), so that
  // another label naming the reaction does not match.
  for (const auto& w : h.record().widgets())
    if (w.label.find("Réaction au son") != std::string::npos && w.label.rfind("+ ", 0) == 0) add = &w;
  ASSERT_NE(add, nullptr);
  h.click(add->rect);
  h.frame(c.body());
  // Must stop the test on failure: the next line takes a reference to element 0. That reference
  // holds only while no reaction is added or removed.
  ASSERT_EQ(c.project.styles[0].effects[0].react.size(), 1u);
  const project::FxReact& r = c.project.styles[0].effects[0].react[0];
  const effects::ParamDef& first = effects::find_effect("zoom")->params[0];
  EXPECT_EQ(r.src, "bass");
  EXPECT_EQ(r.param, first.name);
  EXPECT_FLOAT_EQ(r.amt, 0.3f * (first.max - first.min));
  EXPECT_FLOAT_EQ(r.smooth, 0.4f);
  EXPECT_FLOAT_EQ(r.floor, 0.0f);
  EXPECT_TRUE(c.project.modified);
  // The hint stands for an empty list of reactions, so it goes once the first has been added.
  h.frames(2, c.body());
  EXPECT_EQ(h.record().find("Faites varier un réglage de l'effet avec la musique."), nullptr);
  // A switched-off effect says so.
  c.state.selected_effect = 1;
  h.frames(2, c.body());
  EXPECT_NE(h.record().find("Effet coupé : allumez son interrupteur sur sa carte pour le voir."), nullptr);
}

// All five effects are heavy and enabled, so indices 0 to 2 are within the limit while 3 and 4 get
// the hint. The selection moves through them on the same column, which also shows the hint staying
// away where it does not belong.
TEST(SettingsColumn, HeavyLimitHintOnTheFourthAndFifthOnly) {
  Harness h({400, 900});
  ASSERT_TRUE(h.ok());
  Column c;
  project::StyleDef s;
  s.id = "st1";
  s.effects = {fx("neon"), fx("ascii"), fx("aquarelle"), fx("prisme"), fx("croquis")};
  c.project.styles.push_back(s);
  c.state.styles_workshop = "st1";
  const std::string limit = "Au plus 3 effets lourds (Néon, ASCII, Aquarelle…) par style : les suivants sont ignorés.";
  for (std::size_t i = 0; i < 5; ++i) {
    c.state.selected_effect = i;
    h.frames(2, c.body());
    EXPECT_EQ(h.record().find(limit) != nullptr, i >= 3) << i;
  }
}

// Draws the editor with values it cannot show as they are, then removes one block. Drawing alone
// must neither report a change nor write to the reactions.
TEST(ReactionEditor, RemovingTheFirstOfThreeAndBadValues) {
  Harness h({400, 1400});
  ASSERT_TRUE(h.ok());
  project::EffectDef e = fx("zoom");
  // The third source has no readable band, and the next two lines add an amount that is not a
  // number and a huge smoothing, so the bad values are spread over two blocks.
  for (const char* src : {"bass", "mid", "spec:ab"}) e.react.push_back(project::FxReact{src, "zoom", 0.2f, 0.5f, 0.0f});
  e.react[1].amt = std::nanf("");
  e.react[2].smooth = 1e30f;
  bool changed = false;
  // One value for three reactions: the second and third blocks have to manage without one.
  const std::vector<float> values = {2.0f};  // shorter than the reactions
  auto body = [&](gui::Ui& ui) {
    styles_test::page(ui, {10, 10}, 360, [&] {
      // The editor stands left of the ||, so it is drawn in each frame. With `changed` first, it
      // would no longer be called once a change had been seen.
      changed = st::reaction_editor(ui, e, effects::find_effect("zoom")->params, std::span<const float>(values),
                                    "style/st1/fx/e1") || changed;
    });
  };
  h.frames(2, body);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(std::isnan(e.react[1].amt)) << "kept as stored until moved";
  EXPECT_EQ(h.bad_vertices(), 0u);
  // The first block's "×".
  const gui::WidgetRecord* x = h.record().find("\u00d7");
  ASSERT_NE(x, nullptr);
  h.click(x->rect);
  h.frame(body);
  EXPECT_TRUE(changed);
  ASSERT_EQ(e.react.size(), 2u);
  // The two that remain keep their order, which shows that the first block was removed and not
  // another.
  EXPECT_EQ(e.react[0].src, "mid");
  EXPECT_EQ(e.react[1].src, "spec:ab");
}

}  // namespace

namespace {

// The settings column in learn mode (MIDI) when asked, the pick taken after.
struct LearnColumn : Column {
  bool learning = false;
  std::optional<std::string> picked;
  // The view is published before the column is drawn, so that the controls see the learn mode in
  // the same frame, and the pick is taken after it. picked is overwritten only when there is a
  // pick, so a test must reset it before the next click.
  Harness::Body learn_body() {
    return [this](gui::Ui& ui) {
      ui::apprentissage::take_current();
      ui::apprentissage::LearnView v;
      if (learning) v.mode = midi::Learn::Midi;
      ui::apprentissage::publish_view(ui, v);
      body()(ui);
      if (auto p = ui::apprentissage::take_chosen(ui)) picked = *p;
    };
  }
};

// Checks the controls for two effects: the oscilloscope's sliders and colour, also in learn mode,
// and the mirror's previews.
TEST(SettingsColumn, ParametersUseTheSharedControlsLearnedUnderTheEffectPath) {
  Harness h({400, 1200});
  ASSERT_TRUE(h.ok());
  LearnColumn c;
  project::StyleDef s;
  s.id = "st1";
  s.effects = {fx("oscilloscope"), fx("miroir")};
  s.effects[0].id = "e1";
  s.effects[1].id = "e2";
  // Drawing must show something for this value without replacing it in the project, as the later
  // check on the stored one confirms.
  s.effects[0].params["amplitude"] = std::nanf("");
  c.project.styles.push_back(s);
  c.state.styles_workshop = "st1";
  c.state.selected_effect = 0;
  h.frames(2, c.learn_body());
  std::size_t sliders = 0, colours = 0;
  for (const auto& w : h.record().widgets()) {
    // A comparison adds 1 when true and 0 when false, so these lines count the widgets of each
    // kind.
    sliders += w.kind == "slider";
    colours += w.kind == "colour_button";
  }
  EXPECT_EQ(colours, 1u) << "the colour parameter has its button";
  EXPECT_EQ(sliders, 3u);
  EXPECT_TRUE(std::isnan(c.project.styles[0].effects[0].params.at("amplitude"))) << "shown as the default, kept";
  EXPECT_FALSE(c.project.modified);
  // In learn mode each parameter's outline picks "style/st1/fx/e1/<key>".
  c.learning = true;
  h.frames(2, c.learn_body());
  std::vector<gui::Rect> outlines;
  // An outline is recognised by its radius of 5 and the colour of the MIDI mode. The rectangles
  // are copied, since the clicks below draw new frames.
  for (const auto& sh : h.record().shapes())
    if (sh.kind == gui::ShapeRecord::Kind::Rect && sh.radius == 5.0f &&
        sh.colour == ui::apprentissage::mode_colour(midi::Learn::Midi))
      outlines.push_back(sh.rect);
  const auto params = effects::find_effect("oscilloscope")->params;
  ASSERT_GE(outlines.size(), params.size());
  // Relies on the outlines being recorded in the order of the parameters, so that outlines[i]
  // belongs to params[i]. For amplitude the path picked is "style/st1/fx/e1/amplitude".
  for (std::size_t i = 0; i < params.size(); ++i) {
    c.picked.reset();
    // Aims at a square of 3 x 3 just inside the outline's corner rather than at the control in its
    // middle.
    h.click({outlines[i].x0 + 3, outlines[i].y0 + 3, outlines[i].x0 + 6, outlines[i].y0 + 6});
    h.frame(c.learn_body());
    EXPECT_EQ(c.picked, "style/st1/fx/e1/" + std::string(params[i].name));
  }
  // The mirror's layouts as three preview buttons.
  c.learning = false;
  c.state.selected_effect = 1;
  h.frames(2, c.learn_body());
  std::size_t previews = 0;
  // The layouts' previews are told from other outlines by a radius of 6 and a height of 64.
  for (const auto& sh : h.record().shapes())
    previews += sh.kind == gui::ShapeRecord::Kind::Rect && sh.radius == 6.0f && std::fabs(sh.rect.height() - 64.0f) < 0.01f;
  EXPECT_EQ(previews, 3u);
}

}  // namespace
