// The parameter controls and the quick placement grid through the harness:
// what each kind of definition draws, what a click writes (and that looking
// writes nothing), the learn-mode paths, and bad definitions and values
// drawing no NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effects/table.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/window.h"
#include "ui/elements/look.h"
#include "ui/apprentissage/widgets.h"
#include "ui/habillage/controls.h"
#include "ui/habillage/param_controls.h"
#include "learn_page.h"

namespace {

namespace ap = ui::apprentissage;
namespace el = ui::elements;
namespace hb = ui::habillage;
using gui::ShapeRecord;
using gui::testing::Harness;
using habillage_testing::cells;
using habillage_testing::Page;
using habillage_testing::shapes;

using habillage_testing::kNaN;

// The id must be in the effects table, since what comes back is a reference to the entry found
// there. A failed lookup is recorded with the id, so a renamed effect shows up by name in the
// test's output.
const effects::EffectKind& kind(std::string_view id) {
  const effects::EffectKind* k = effects::find_effect(id);
  EXPECT_NE(k, nullptr) << id;
  return *k;
}

// Finds the parameter by its key, not its label. An unknown key records a failure and yields the
// kind's first parameter, so the caller still holds a reference to a real definition and the test
// can finish; the kind therefore needs at least one parameter.
const effects::ParamDef& def_of(std::string_view kind_id, std::string_view key) {
  for (const effects::ParamDef& d : kind(kind_id).params)
    if (d.name == key) return d;
  ADD_FAILURE() << key;
  return kind(kind_id).params.front();
}

// Buttons of the choice row: the stroked rectangles of radius 6.
std::vector<ShapeRecord> choice_frames(const Harness& h) {
  // The radius alone tells these frames from the other stroked rectangles these tests look for:
  // grid cells have radius 3 and learn outlines radius 5. The shapes are copied, so the result
  // stays usable after further frames are drawn.
  std::vector<ShapeRecord> out;
  for (const ShapeRecord& s : shapes(h, ShapeRecord::Kind::Rect))
    if (s.radius == 6.0f) out.push_back(s);
  return out;
}

gui::Rect rect_of(const ShapeRecord& s) { return s.rect; }

// The same float has two readings: up to 1 it is a hue, above that a packed 0xRRGGBB integer. The
// test samples the button's pixel in the rendered picture, so it covers the conversion as well as
// the drawing.
TEST(ParamControl, ColourButtonShowsAHueOrAPackedValue) {
  Harness h({340, 120});
  ASSERT_TRUE(h.ok());
  const effects::ParamDef& d = def_of("oscilloscope", "couleur");
  struct Case {
    float value;
    std::array<int, 3> rgb;
  };
  // The NaN case expects the definition's default, unpacked by shifts: red is bits 16 and up,
  // green bits 8 to 15, blue the low 8. This needs a default stored as a packed colour; a hue such
  // as 0.5 would be truncated to 0 here.
  const std::uint32_t def = static_cast<std::uint32_t>(d.def);
  // 0.5 is half way round the hue circle, cyan. 16711680 is 0xFF0000, packed red. 1.0 sits on the
  // border and counts as a hue, so it is red and not the near-black of packed 1. Below the range
  // gives black, above it white.
  for (const Case& c : {Case{0.5f, {0, 255, 255}}, Case{16711680.0f, {255, 0, 0}}, Case{1.0f, {255, 0, 0}},
                        Case{-3.0f, {0, 0, 0}}, Case{1e30f, {255, 255, 255}},
                        Case{kNaN, {int(def >> 16), int((def >> 8) & 255), int(def & 255)}}}) {
    Page page;
    float v = c.value;
    h.frames(2, [&](gui::Ui& ui) { page(ui, [&] { hb::param_control(ui, d, v); }); });
    const gui::WidgetRecord* b = nullptr;
    for (const auto& w : h.record().widgets())
      if (w.kind == "colour_button") b = &w;
    ASSERT_NE(b, nullptr);
    // The page's column starts at x = 10 and is 300 wide, so its right end is 310.
    EXPECT_NEAR(b->rect.x1, 310.0f, 1.0f) << "at the right end of the row";
    // The centre of the button is read, away from its border and rounded corners. Points are used
    // as pixel coordinates directly, and the tolerance of 2 per channel leaves room for rounding
    // in the hue conversion.
    const std::uint8_t* px = h.picture().pixel(static_cast<std::uint32_t>(b->rect.cx()), static_cast<std::uint32_t>(b->rect.cy()));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], c.rgb[static_cast<std::size_t>(i)], 2) << c.value << " channel " << i;
    // NaN compares unequal to itself, so an equality check would fail even when the value was left
    // alone.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(v)) << "looking writes nothing";
    else
      EXPECT_EQ(v, c.value) << "looking writes nothing";
  }
}

// Starts from a hue, so the test also shows the value moving from one form to the other. The
// window is 400 high, against 120 in the test before, to leave room for the picker under the
// button.
TEST(ParamControl, APickedColourIsStoredAsAPackedInteger) {
  Harness h({340, 400});
  ASSERT_TRUE(h.ok());
  const effects::ParamDef& d = def_of("oscilloscope", "couleur");
  Page page;
  float v = 0.5f;
  bool changed = false;
  // The control is called on the left of the ||. With the operands swapped, a first change would
  // short-circuit the call and the control would no longer be drawn in later frames.
  auto body = [&](gui::Ui& ui) { page(ui, [&] { changed = hb::param_control(ui, d, v) || changed; }); };
  h.frames(2, body);
  gui::Rect b;
  for (const auto& w : h.record().widgets())
    if (w.kind == "colour_button") b = w.rect;
  h.click(b, 0);
  h.frames(2, body);
  // The picker opens under the button, kept inside the window: its
  // saturation-value square spans most of the window's left part.
  h.click_at(120.0f, 150.0f);
  h.frame(body);
  ASSERT_TRUE(changed);
  EXPECT_NE(v, 0.5f);
  // A packed colour is a whole number from 0 to 0xFFFFFF, which is 16777215. A float holds whole
  // numbers exactly up to 16777216, so a packed colour survives being stored in one.
  EXPECT_EQ(v, std::round(v));
  EXPECT_GE(v, 0.0f);
  EXPECT_LE(v, 16777215.0f);
}

// Two definitions with three choices each take different paths: the mirror's choices are all
// layouts with a preview, while one choice without a layout is enough to turn the whole row into
// plain text buttons. Button height tells them apart, 64 against 28.
TEST(ParamControl, MirrorLayoutsGetPreviewButtonsOtherChoicesText) {
  Harness h({340, 200});
  ASSERT_TRUE(h.ok());
  {
    Page page;
    float v = 1.0f;  // "Haut-bas"
    h.frames(2, [&](gui::Ui& ui) { page(ui, [&] { hb::param_control(ui, def_of("miroir", "mode"), v); }); });
    const auto frames = choice_frames(h);
    // Three frames after two drawn frames: the record describes the last frame and does not add
    // them up.
    ASSERT_EQ(frames.size(), 3u);
    const float w = hb::choice_button_width(300.0f, 3);
    for (std::size_t i = 0; i < 3; ++i) {
      const gui::Rect r = rect_of(frames[i]);
      EXPECT_NEAR(r.height(), 64.0f, 0.01f);
      EXPECT_NEAR(r.width(), w, 0.01f);
      if (i > 0) {
        // Neighbours are compared with each other, so the 6-point gap is checked apart from the
        // button width, which comes from the same helper the tests share with the controls.
        EXPECT_NEAR(r.x0 - rect_of(frames[i - 1]).x1, 6.0f, 0.01f);
      }
      // The value 1.0 selects index 1, and the chosen button differs in both colour and stroke
      // width. Checking the two together catches a button that is only half highlighted.
      EXPECT_EQ(frames[i].colour, i == 1 ? el::kAccent : el::kOutline);
      EXPECT_EQ(frames[i].thickness, i == 1 ? 1.5f : 1.0f);
    }
    // Gauche-droite: 2 triangles, Haut-bas 2, Quatre 4; axes at 60 %.
    EXPECT_EQ(shapes(h, ShapeRecord::Kind::Triangle).size(), 8u);
    const gui::Rect chosen = rect_of(frames[1]);
    // The preview's centre is the button's middle across and 24 points below its top. The axis and
    // triangle positions below are offsets from this point, with y growing downwards.
    const float X = chosen.cx(), Y = chosen.y0 + 24.0f;
    bool axis = false;
    for (const ShapeRecord& s : shapes(h, ShapeRecord::Kind::Line))
      if (s.colour == el::kAccent.scaled(0.6f) && std::fabs(s.points[0].y - Y) < 0.01f &&
          std::fabs(s.points[0].x - (X - 18.0f)) < 0.01f && std::fabs(s.points[1].x - (X + 18.0f)) < 0.01f)
        axis = true;
    EXPECT_TRUE(axis) << "the chosen Haut-bas axis, orange at alpha 153";
    // Opaque alpha 255 times 0.6 is 153. The line search above compares whole colours, so this
    // pins the alpha it matched.
    EXPECT_EQ(el::kAccent.scaled(0.6f).a, 153);
    bool tri = false;
    // A positive offset from Y lies below the axis and a negative one from X lies left, which
    // makes this the lower-left piece. Its third corner stops 0.65 short of the axis instead of
    // touching it. The corners are matched by index, so their drawing order matters too.
    for (const ShapeRecord& s : shapes(h, ShapeRecord::Kind::Triangle))
      if (s.colour == el::kAccent && std::fabs(s.points[0].x - (X - 15.0f)) < 0.01f &&
          std::fabs(s.points[0].y - (Y + 7.8f)) < 0.01f && std::fabs(s.points[2].y - (Y + 0.65f)) < 0.01f)
        tri = true;
    EXPECT_TRUE(tri) << "the lower-left quarter of Haut-bas";
  }
  {
    Page page;
    float v = 0.0f;
    h.frames(2, [&](gui::Ui& ui) { page(ui, [&] { hb::param_control(ui, def_of("retourner", "sens"), v); }); });
    const auto frames = choice_frames(h);
    ASSERT_EQ(frames.size(), 3u);
    for (const ShapeRecord& f : frames) EXPECT_NEAR(rect_of(f).height(), 28.0f, 0.01f);
    EXPECT_TRUE(shapes(h, ShapeRecord::Kind::Triangle).empty()) << "\"Les deux\" is no mirror layout";
    bool text = false;
    for (const ShapeRecord& s : shapes(h, ShapeRecord::Kind::Text))
      if (s.text == i18n::tr("Les deux") && s.size == 11.5f) text = true;
    EXPECT_TRUE(text);
  }
}

// Covers the gap between the stored value and the button shown for it. A stored value that matches
// no button exactly is displayed as best it can be and stays as it is until a different button is
// clicked.
TEST(ParamControl, ChoiceClicks) {
  Harness h({340, 200});
  ASSERT_TRUE(h.ok());
  const effects::ParamDef& d = def_of("retourner", "sens");
  struct Case {
    float value;
    int click;  // -1: none
    float want;
    bool changed;
    int orange;  // the outlined button, -1 none
  };
  // 7 is past the three choices, so nothing is outlined; -2 shows as button 0. 1.4 shows as button
  // 1, and clicking that button again keeps 1.4 and reports no change. NaN shows as button 0: a
  // click there leaves NaN, while a click on button 2 writes 2.
  for (const Case& c : {Case{7.0f, -1, 7.0f, false, -1}, Case{-2.0f, -1, -2.0f, false, 0}, Case{1.4f, 1, 1.4f, false, 1},
                        Case{1.0f, 2, 2.0f, true, 1}, Case{kNaN, 0, kNaN, false, 0}, Case{kNaN, 2, 2.0f, true, 0}}) {
    Page page;
    float v = c.value;
    bool changed = false;
    auto body = [&](gui::Ui& ui) { page(ui, [&] { changed = hb::param_control(ui, d, v) || changed; }); };
    h.frames(2, body);
    const auto frames = choice_frames(h);
    ASSERT_EQ(frames.size(), 3u);
    // The outline is read before the click. That is why the case going from 1.0 to 2.0 still
    // expects button 1.
    int orange = -1;
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (frames[i].colour == el::kAccent) orange = static_cast<int>(i);
    EXPECT_EQ(orange, c.orange) << c.value;
    if (c.click >= 0) {
      h.click(rect_of(frames[static_cast<std::size_t>(c.click)]), 0);
      h.frame(body);
    }
    EXPECT_EQ(changed, c.changed) << c.value << " click " << c.click;
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(v));
    else
      EXPECT_EQ(v, c.want) << c.value << " click " << c.click;
  }
}

TEST(ParamControl, ZeroToOneWithoutDecimalsIsASwitchWritingExactly) {
  Harness h({340, 120});
  ASSERT_TRUE(h.ok());
  // After the empty choices come the decimals, minimum, maximum and default. Zero decimals with a
  // range of exactly 0 to 1 is what turns this parameter into a switch. The default is 1 so that
  // NaN can be told from an off value.
  const effects::ParamDef d{"actif", "Actif", {}, 0, 0.0f, 1.0f, 1.0f, false};
  for (float start : {0.5f, 0.2f, kNaN}) {
    Page page;
    float v = start;
    auto body = [&](gui::Ui& ui) { page(ui, [&] { hb::param_control(ui, d, v); }); };
    h.frames(2, body);
    const gui::WidgetRecord* s = nullptr;
    for (const auto& w : h.record().widgets())
      if (w.kind == "switch") s = &w;
    ASSERT_NE(s, nullptr);
    const bool on = std::isnan(start) || start >= 0.5f;  // NaN shows the default 1
    EXPECT_EQ(s->on, on) << start;
    h.click(s->rect, 0);
    h.frame(body);
    // The click writes the opposite of what was shown, as an exact 0 or 1 and not as an offset
    // from the old value: 0.5 shows on and becomes 0, 0.2 shows off and becomes 1, NaN shows on
    // and becomes 0.
    EXPECT_EQ(v, on ? 0.0f : 1.0f) << start;
  }
}

// Infinity is treated like NaN and shows the default, not the maximum it might be clamped to.
// Display and storage are checked apart: the slider reports the default while the variable stays
// non-finite.
TEST(ParamControl, ASliderShowsTheDefaultOfANonFiniteValueAndWritesOnlyWhenMoved) {
  Harness h({340, 120});
  ASSERT_TRUE(h.ok());
  const effects::ParamDef& d = def_of("image", "taille");
  for (float start : {kNaN, std::numeric_limits<float>::infinity()}) {
    Page page;
    float v = start;
    auto body = [&](gui::Ui& ui) { page(ui, [&] { hb::param_control(ui, d, v); }); };
    h.frames(2, body);
    const gui::WidgetRecord* s = nullptr;
    for (const auto& w : h.record().widgets())
      if (w.kind == "slider") s = &w;
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->value, d.def, 1e-6);
    EXPECT_FALSE(std::isfinite(v)) << "kept until moved";
    const gui::Rect rail = s->rect;
    // The drag ends 30 points past the rail, so the result must be held at the maximum instead of
    // running beyond it.
    h.drag({rail.cx(), rail.cy()}, {rail.x1 + 30.0f, rail.cy()}, 4);
    h.frame(body);
    EXPECT_FLOAT_EQ(v, d.max);
  }
}

TEST(ParamControl, SceneParametersGoThroughTheSameControl) {
  // The numbers all differ (7 decimals, range 2 to 9, default 4), so a field copied into the wrong
  // place shows up in the checks below. The range is not 0 to 1, so the control is a slider.
  const web::ParamSpec spec{"nombre", "Nombre", {}, 7u, 2.0f, 9.0f, 4.0f, 0, false};
  const effects::ParamDef d = hb::as_param_def(spec);
  EXPECT_EQ(d.name, "nombre");
  EXPECT_EQ(d.label, "Nombre");
  EXPECT_EQ(d.decimals, 7);
  EXPECT_EQ(d.min, 2.0f);
  EXPECT_EQ(d.max, 9.0f);
  EXPECT_EQ(d.def, 4.0f);
  EXPECT_FALSE(d.colour);
  Harness h({340, 120});
  ASSERT_TRUE(h.ok());
  Page page;
  float v = kNaN;
  h.frames(2, [&](gui::Ui& ui) { page(ui, [&] { hb::param_control(ui, spec, v); }); });
  const gui::WidgetRecord* s = nullptr;
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider") s = &w;
  ASSERT_NE(s, nullptr);
  // The overload taking the spec directly is drawn with NaN, so showing 4 proves that the default
  // came through the conversion as well.
  EXPECT_NEAR(s->value, 4.0, 1e-6);
}

// Quick placement of an image layer of size 0.25 and aspect 1, placed nowhere yet.
struct Placement {
  // Must be set before the first frame, because the drawing looks up the parameter list from this
  // effect's kind.
  project::EffectDef effect;
  bool changed = false;
  Page page;
  float aspect = 1.0f;
  std::optional<std::string_view> leave_out;
  // The callback holds a pointer to this object, so the object has to stay in place while frames
  // are drawn. In return a test can change the effect, the aspect or the learn flag between frames
  // and the next frame uses it.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      page(ui, [&] {
        gui::scroll_area(ui, gui::Id::of("defile"), 2000.0f, [&] {
          // The call stays on the left of the || so the section is drawn even after an earlier
          // frame reported a change.
          changed = hb::quick_placement(ui, effect, kind(effect.kind).params, aspect, leave_out, "hab/h1/c2") || changed;
        });
      });
    };
  }
};

TEST(QuickPlacement, TheGridOfAnImageLayerAndItsClicks) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  Placement f;
  f.effect = effects::new_effect("image");
  // Without x and y the layer counts as centred, so cell 4 is the one expected to be outlined
  // below.
  f.effect.params.erase("x");
  f.effect.params.erase("y");
  f.effect.params["taille"] = 0.25f;
  const auto before = f.effect.params;
  h.frames(3, f.body());
  EXPECT_EQ(f.effect.params, before) << "looking writes nothing";
  EXPECT_FALSE(f.changed);
  // The heading may be recorded as a text shape or as a widget's label, so both places are
  // searched.
  bool heading = false;
  for (const auto& s : shapes(h, ShapeRecord::Kind::Text)) heading = heading || s.text == i18n::tr("Placement rapide");
  if (!heading) heading = h.record().find(std::string(i18n::tr("Placement rapide"))) != nullptr;
  EXPECT_TRUE(heading);
  const auto cs = cells(h);
  ASSERT_EQ(cs.size(), 9u);
  // Fractions of the picture for size 0.25 and aspect 1. The rows agree with half the size plus
  // 0.04: 0.125 + 0.04 = 0.165, and 1 - 0.165 = 0.835. The columns agree with the same sum after a
  // 9/16 factor: 0.0703125 + 0.04 = 0.1103125. The top row has the largest y because y grows
  // upwards here.
  const float cols[3] = {0.1103125f, 0.5f, 0.8896875f}, rows[3] = {0.835f, 0.5f, 0.165f};
  std::vector<ShapeRecord> dots;
  for (const ShapeRecord& s : shapes(h, ShapeRecord::Kind::RectFilled))
    if (s.radius == 1.0f) dots.push_back(s);
  ASSERT_EQ(dots.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const gui::Rect c = rect_of(cs[i]), d = rect_of(dots[i]);
    EXPECT_EQ(cs[i].colour, i == 4 ? el::kAccent : el::kOutline) << "the centre cell outlined, " << i;
    EXPECT_NEAR(d.width(), 6.0f, 0.01f);
    EXPECT_NEAR(d.height(), 4.0f, 0.01f);
    // The cell maps the picture onto an inner 20 x 10 area, 5 points in from the sides and 4 from
    // the bottom. For cell 0 the dot's centre is 5 + 2.206 = 7.206 from the left and 4 + 8.35 =
    // 12.35 above the bottom.
    EXPECT_NEAR(d.cx() - c.x0, 5.0f + cols[i % 3] * 20.0f, 0.01f) << i;
    EXPECT_NEAR(c.y1 - d.cy(), 4.0f + rows[i / 3] * 10.0f, 0.01f) << i;
    // The first cell of a row has its predecessor in the row above, so only the other two columns
    // have a left neighbour to measure.
    if (i % 3 != 0) {
      EXPECT_NEAR(c.x0 - rect_of(cs[i - 1]).x1, 4.0f, 0.01f);
    }
    EXPECT_EQ(dots[i].colour, i == 4 ? el::kAccent : el::kHint);
  }
  h.click(rect_of(cs[0]), 0);
  h.frame(f.body());
  EXPECT_TRUE(f.changed);
  EXPECT_FLOAT_EQ(f.effect.params.at("x"), 0.1103125f);
  EXPECT_FLOAT_EQ(f.effect.params.at("y"), 0.835f);
  // One more frame is drawn from the values just written before the outlines are read again.
  h.frame(f.body());
  EXPECT_EQ(cells(h)[0].colour, el::kAccent);
  EXPECT_EQ(cells(h)[4].colour, el::kOutline);
}

TEST(QuickPlacement, NoGridOutsideImagesAndTheLeftOutKeyHasNoControl) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  {
    Placement f;
    f.effect = effects::new_effect("miroir");
    h.frames(2, f.body());
    EXPECT_TRUE(cells(h).empty());
    for (const auto& w : h.record().widgets()) EXPECT_NE(w.label, i18n::tr("Placement rapide"));
  }
  {
    Placement f;
    f.effect = effects::new_effect("image");
    // The key left out is the parameter's name, without accent, while the checks below look for
    // its translated label. The grid must stay: leaving out one control does not affect placement.
    f.leave_out = "detourage";
    h.frames(2, f.body());
    EXPECT_EQ(cells(h).size(), 9u);
    bool fusion = false;
    for (const auto& w : h.record().widgets()) {
      EXPECT_NE(w.label, i18n::tr("Détourage"));
      fusion = fusion || w.label == i18n::tr("Fusion");
    }
    EXPECT_TRUE(fusion) << "the other choices are drawn";
  }
}

TEST(QuickPlacement, EachControlIsLearnedUnderThePrefixAndItsKey) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  Placement f;
  f.effect = effects::new_effect("image");
  // The page publishes the MIDI learn mode at the start of the next frame, so this has to be set
  // before drawing.
  f.page.learning = true;
  h.frames(3, f.body());
  // The outlines learn mode draws, one per control, in drawing order.
  std::vector<gui::Rect> outlines;
  for (const ShapeRecord& s : shapes(h, ShapeRecord::Kind::Rect))
    if (s.radius == 5.0f && s.colour == ap::mode_colour(midi::Learn::Midi)) outlines.push_back(rect_of(s));
  const auto params = kind("image").params;
  // Equal counts let the loop pair outline i with parameter i. The pairing relies on the controls
  // being drawn in the order of the table.
  ASSERT_EQ(outlines.size(), params.size());
  const auto before = f.effect.params;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Cleared before each click, otherwise the previous pick could stand in for one that did not
    // arrive.
    f.page.picked.reset();
    h.click({outlines[i].x0 + 4.0f, outlines[i].y0 + 4.0f, outlines[i].x0 + 8.0f, outlines[i].y0 + 8.0f}, 0);
    h.frame(f.body());
    EXPECT_EQ(f.page.picked, "hab/h1/c2/" + std::string(params[i].name));
  }
  EXPECT_EQ(f.effect.params, before) << "a pick moves nothing";
}

TEST(ParamControl, BadDefinitionsAndValuesDrawNoNaN) {
  Harness h({340, 900});
  ASSERT_TRUE(h.ok());
  static const std::vector<std::string> many = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 200; ++i) v.push_back("Choix " + std::to_string(i));
    return v;
  }();
  // These are views into the strings above, so that vector is finished first and both are static
  // and const; nothing may reallocate or change the strings while the views are used.
  static const std::vector<std::string_view> many_views(many.begin(), many.end());
  // The minimum 5 is above the maximum 1, so any clamp or division by the range meets a reversed
  // interval. The two definitions after it stress a row of 200 buttons and a colour whose fallback
  // is itself NaN.
  const effects::ParamDef crossed{"a", "Croisé", {}, 2, 5.0f, 1.0f, 3.0f, false};
  const effects::ParamDef choices{"b", "Beaucoup", many_views, 0, 0.0f, 199.0f, 0.0f, false};
  const effects::ParamDef colour{"c", "Teinte", {}, 0, 0.0f, 16777215.0f, kNaN, true};
  for (float value : {1e30f, -1.0f, kNaN, -1e30f}) {
    Page page;
    float a = value, b = value, c = value;
    project::EffectDef img = effects::new_effect("image");
    // Position and size are overwritten along with the rest, and the same value is passed as the
    // aspect below, so the placement grid is computed from nothing but bad numbers.
    for (auto& [k, v] : img.params) v = value;
    h.frames(2, [&](gui::Ui& ui) {
      page(ui, [&] {
        gui::scroll_area(ui, gui::Id::of("defile"), 2000.0f, [&] {
          hb::param_control(ui, crossed, a);
          hb::param_control(ui, choices, b);
          hb::param_control(ui, colour, c);
          hb::quick_placement(ui, img, kind("image").params, value, std::nullopt, "x");
        });
      });
    });
    EXPECT_EQ(h.bad_vertices(), 0u) << value;
  }
}

}  // namespace

namespace {

// The choices' texts are cut to their buttons' width, kept from frame to
// frame: a button drawn narrower, wider or with another text shows the text
// cut to what it is now.
TEST(ParamControl, ChoiceTextsFollowTheButtonsWidthFromFrameToFrame) {
  Harness h({400, 200});
  ASSERT_TRUE(h.ok());
  const std::vector<std::string_view> long_names = {"Une première possibilité", "Une seconde possibilité"};
  const std::vector<std::string_view> short_names = {"Oui", "Non"};
  // The first four steps change the width alone, down and back up; the last two keep 60 points and
  // change the texts. A kept text looked up by width only, or by text only, would be stale in one
  // of these steps.
  struct Step {
    float width;
    const std::vector<std::string_view>* choices;
  } steps[] = {{180.0f, &long_names}, {60.0f, &long_names}, {30.0f, &long_names}, {180.0f, &long_names},
               {60.0f, &short_names}, {60.0f, &long_names}};
  for (const Step& s : steps) {
    std::vector<std::string> want;
    float v = 0.0f;
    bool changed = false;
    // Two frames: the area takes its size in the first.
    h.frames(2, [&](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
        // The body runs once per frame, so without this the second frame would append its texts to
        // those of the first.
        want.clear();
        for (std::string_view c : *s.choices) {
          gui::TextRun run{gui::TextStyle{gui::Family::Ui, 11.5f, el::kHint}};
          // The text gets the button's width less 6 points: a 60-point button leaves 54 and a
          // 30-point one 24. Family and size must match the button's own text, or the cut would
          // fall elsewhere.
          run.max_width = s.width - 6.0f;
          want.push_back(gui::fit_text(ui, run, i18n::tr(c)));
        }
        hb::choice_buttons(ui, *s.choices, false, 0, s.width, v, changed);
      });
    });
    std::vector<std::string> shown;
    for (const ShapeRecord& t : shapes(h, ShapeRecord::Kind::Text))
      if (t.size == 11.5f) shown.push_back(t.text);
    EXPECT_EQ(shown, want) << s.width;
  }
}

}  // namespace
