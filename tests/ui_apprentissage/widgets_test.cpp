// The learnable widgets through the harness: the plain rows they draw, the
// outline and badge of learn mode, a press on an outline picking the control
// without moving it, and bad inputs drawing no NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "ui/apprentissage/widgets.h"
#include "ui/apprentissage/window.h"
#include "ui/elements/buttons.h"
#include "ui/elements/look.h"

namespace {

namespace ap = ui::apprentissage;
namespace el = ui::elements;
using gui::ShapeRecord;
using gui::testing::Harness;

// Both mode colours are written out here because the tests recognise outlines and badges by them;
// another colour in the widgets would leave the expected marks unfound.
constexpr gui::Colour kMidi{77, 163, 255};
constexpr gui::Colour kKeys{92, 214, 122};

// A page of the interface: its background (18, 18, 20), a 300-point column
// at (10, 10), the learn view of the frame published first (as the main window does).
struct Page {
  // Kept between frames: a test changes the mode or the chosen path here, and the next frame
  // publishes a view built from it.
  midi::Midi midi;
  std::vector<project::Assoc> bindings;
  std::optional<std::string> picked;  // taken after the body, as the main window does

  // The order matters: the slot is emptied and the view published before the body, since the
  // controls read both while drawing, and a pick is collected once they have drawn.
  void operator()(gui::Ui& ui, const std::function<void()>& body) {
    ui.style().interact_size.y = 22.0f;
    // Drops a path that the frame before named and no control took, which would otherwise attach
    // to the first learnable control of this one.
    ap::take_current();  // as the main window does before any panel
    ap::publish_view(ui, ap::build_view(midi, bindings));
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 500, 400}, gui::Colour(18, 18, 20));
    gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
      // An allocation without height gives the column its width. Its right edge is then at 10 +
      // 300 = 310, the figure the geometry checks use.
      ui.allocate({300, 0});
      body();
    });
    // The view of this frame is already published, so a pick shows as chosen from the next frame
    // on. The copy in picked stays until a test resets it.
    if (auto p = ap::take_chosen(ui)) {
      picked = *p;
      midi.chosen = *p;
    }
  }
};

project::Assoc key_binding(std::string path, std::string key) {
  project::Assoc a;
  a.chemin = std::move(path);
  a.ctl = project::ctl::Touche{std::move(key)};
  return a;
}
// The channel is fixed at 1, which is the last figure of badges such as "CC 7 · 1".
project::Assoc cc_binding(std::string path, std::uint8_t num) {
  project::Assoc a;
  a.chemin = std::move(path);
  a.ctl = project::ctl::Cc{1, num, {}};
  return a;
}

// The shapes painted in the mode colour (fills scaled by the strength, strokes at full colour).
struct Outline {
  // These point into the harness's record and are null when nothing matched. They hold until the
  // next frame rebuilds the record, so they must be fetched again after drawing.
  const ShapeRecord* fill = nullptr;
  const ShapeRecord* stroke = nullptr;
  const ShapeRecord* badge = nullptr;
  const ShapeRecord* badge_text = nullptr;
};
// Each match overwrites the one before, so with several outlined controls the result describes the
// last shapes painted. A null member means that no such shape was drawn in this colour.
Outline outline_of(const Harness& h, gui::Colour c) {
  Outline o;
  for (const ShapeRecord& s : h.record().shapes()) {
    // The corner radius separates the two fills: 5 for an outline, 3 for a badge. The three
    // factors are the idle, hovered and chosen strengths.
    if (s.kind == ShapeRecord::Kind::RectFilled && s.radius == 5.0f &&
        (s.colour == c.scaled(0.12f) || s.colour == c.scaled(0.25f) || s.colour == c.scaled(0.45f)))
      o.fill = &s;
    if (s.kind == ShapeRecord::Kind::Rect && s.colour == c && s.radius == 5.0f) o.stroke = &s;
    if (s.kind == ShapeRecord::Kind::RectFilled && s.colour == c && s.radius == 3.0f) o.badge = &s;
    if (s.kind == ShapeRecord::Kind::Text && s.colour == el::kInk && s.size == 9.5f) o.badge_text = &s;
  }
  return o;
}

// Four labels in three columns force a second row. The call reports the index clicked and leaves
// it to the caller to change the selection.
TEST(PlainRows, ButtonGridOfEqualButtonsReportsTheClickAndLeavesTheSelection) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  const std::vector<std::string> labels{"Douce", "Normale", "Intense", "Folle"};
  std::size_t selected = 1;
  std::optional<std::size_t> got;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      // Written only when a click is reported, so the index survives the frames drawn after it.
      if (auto i = ap::button_row(ui, "intensite", labels, selected, 3)) got = i;
    });
  };
  // Parks the pointer in the far corner, since a hovered button could be drawn in other colours
  // than the idle ones checked below.
  h.move(480, 390);
  h.frames(2, body);
  std::vector<const gui::WidgetRecord*> buttons;
  for (const auto& w : h.record().widgets())
    if (w.kind == "grid_button") buttons.push_back(&w);
  ASSERT_EQ(buttons.size(), 4u);
  for (const auto* b : buttons) {
    // Three equal buttons share the 300-point column with two gaps of 6: (300 - 12) / 3 = 96.
    EXPECT_FLOAT_EQ(b->rect.width(), 96.0f);
    EXPECT_FLOAT_EQ(b->rect.height(), 30.0f);
  }
  EXPECT_FLOAT_EQ(buttons[1]->rect.x0 - buttons[0]->rect.x1, 6.0f);
  EXPECT_FLOAT_EQ(buttons[3]->rect.y0 - buttons[0]->rect.y1, 6.0f) << "after three, the next grid row";
  EXPECT_FLOAT_EQ(buttons[3]->rect.x0, buttons[0]->rect.x0);
  EXPECT_TRUE(buttons[1]->on);
  // Selected: veil 12 and a light outline, light text; idle: the outline colour, grey text.
  int veils = 0;
  for (const ShapeRecord& s : h.record().shapes()) {
    // Counts the fills that cover exactly the selected button and have the veil's colour; the
    // total must be one, so a veil painted twice fails too.
    if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == buttons[1]->rect) veils += s.colour == el::kVeil12;
    if (s.kind == ShapeRecord::Kind::Text && s.text == "Normale") { EXPECT_EQ(s.colour, el::kText); }
    if (s.kind == ShapeRecord::Kind::Text && s.text == "Douce") { EXPECT_EQ(s.colour, el::kHint); }
    if (s.kind == ShapeRecord::Kind::Rect && s.rect == buttons[0]->rect) { EXPECT_EQ(s.colour, el::kOutline); }
  }
  EXPECT_EQ(veils, 1);
  h.click(buttons[2]->rect);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 2u);
  // The third button was clicked, yet the selection is still the second, because nothing here
  // applies the reported index.
  EXPECT_EQ(selected, 1u);
}

// The last argument chooses the header: false writes the value as text, true puts a number field
// there that can be dragged.
TEST(PlainRows, SliderHeaderShowsTheValueOrANumberFieldDraggedByTheDecimals) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  float shown = 1.5f, typed = 2.0f;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      ap::slider_widget(ui, "Vitesse", shown, {0.0f, 4.0f}, 2, "x", false);
      ap::slider_widget(ui, "Gain", typed, {0.0f, 3.5f}, 1, " dB", true);
    });
  };
  h.move(480, 390);
  h.frames(2, body);
  bool text = false;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == "1.50x") {
      EXPECT_EQ(s.colour, el::kHint);
      EXPECT_EQ(s.size, 11.5f);
      text = true;
    }
  EXPECT_TRUE(text);
  const gui::WidgetRecord* field = nullptr;
  for (const auto& w : h.record().widgets())
    if (w.kind == "drag_number") field = &w;
  ASSERT_TRUE(field);
  EXPECT_FLOAT_EQ(field->rect.width(), 64.0f);
  EXPECT_FLOAT_EQ(field->rect.height(), 18.0f);
  EXPECT_NEAR(field->rect.x1, 310.0f, 0.5f) << "flush with the right edge";
  // Copied out as a plain point, because field points into a record that the next frame rebuilds,
  // and the position is needed for both drags.
  const gui::Point from{field->rect.cx(), field->rect.cy()};
  // Ten points at 0.1 each add 1.0 to the starting 2.0.
  h.drag(from, {from.x + 10.0f, from.y}, 1);
  h.frame(body);
  EXPECT_NEAR(typed, 3.0f, 1e-4f) << "one decimal: 0.1 a point";
  h.frames(30, body);  // not a double click (that would type in the field)
  // Forty points would add 4.0 and reach 7.0, so the value has to stop at the upper bound of 3.5.
  h.drag(from, {from.x + 40.0f, from.y}, 1);
  h.frame(body);
  EXPECT_FLOAT_EQ(typed, 3.5f) << "kept in the range";
}

// An empty or reversed range and a NaN value put the knob at fraction 0, and a value above the
// range puts it at 1. The number handed in is left as it was, even when it lies outside the range.
TEST(PlainRows, SliderKnobStaysFiniteWithBadRangesAndValues) {
  struct Case {
    const char* what;
    float value;
    ap::Bounds range;
    unsigned decimals;
    float fraction;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"min = max", 2.0f, {2.0f, 2.0f}, 2, 0.0f},
      {"NaN value", nan, {0.0f, 1.0f}, 2, 0.0f},
      {"min above max", 0.5f, {1.0f, 0.0f}, 2, 0.0f},
      {"above the range", 9.0f, {0.0f, 1.0f}, 9, 1.0f},
      {"middle", 0.25f, {0.0f, 0.5f}, 0, 0.5f},
  };
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  for (const Case& c : cases) {
    // For a usable range the fraction is the value's distance from the minimum over the width:
    // 0.25 in 0 to 0.5 gives 0.5. With equal bounds that division would be 0 / 0, hence the fixed
    // 0.
    EXPECT_FLOAT_EQ(ap::knob_fraction(c.value, c.range), c.fraction) << c.what;
    float v = c.value;
    gui::Rect rail;
    auto body = [&](gui::Ui& ui) {
      page(ui, [&] {
        ap::slider_widget(ui, "", v, c.range, c.decimals, "", true);
        ap::slider_widget(ui, "", v, c.range, c.decimals, "", false);
      });
    };
    h.frames(2, body);
    EXPECT_EQ(h.bad_vertices(), 0u) << c.what;
    // Keeps the last slider's rail. Both sliders fill the same column, so this one rail serves to
    // check the horizontal place of either knob.
    for (const auto& w : h.record().widgets())
      if (w.kind == "slider") rail = w.rect;
    for (const ShapeRecord& s : h.record().shapes())
      if (s.kind == ShapeRecord::Kind::CircleFilled && std::fabs(s.radius - (14.0f / 2.5f + 0.5f)) < 1e-4f) {
        // The knob's centre stays 5.6 points inside both ends of the rail. On a rail 300 points
        // wide, fraction 0.5 gives 5.6 + 0.5 × 288.8 = 150, the middle.
        const float k = 14.0f / 2.5f;
        EXPECT_NEAR(s.points[0].x, rail.x0 + k + c.fraction * (rail.width() - 2.0f * k), 1e-3f) << c.what;
      }
    // NaN never equals itself, so the comparison is left out for that case.
    if (!std::isnan(c.value)) { EXPECT_EQ(v, c.value) << c.what << ": drawing never changes the value"; }
  }
  EXPECT_EQ(ap::value_text(1.5f, 2, "x"), "1.50x");
  EXPECT_EQ(ap::value_text(2.0f, 0, ""), "2");
  // "0." and twelve digits make 14 characters, so the 40 decimals asked for were cut to 12.
  EXPECT_EQ(ap::value_text(0.5f, 40, "").size(), 14u) << "at most 12 decimals";
}

TEST(PlainRows, SwitchRowPutsTheSwitchAtTheRightEdge) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  bool on = false, clicked = false;
  auto body = [&](gui::Ui& ui) {
    // The row is called before the ||, so it is drawn on every frame; the other way round, a
    // remembered click would skip it.
    page(ui, [&] { clicked = ap::switch_row(ui, "Boucle", std::string_view("Rejouer la section"), on) || clicked; });
  };
  h.frames(2, body);
  const gui::WidgetRecord* sw = nullptr;
  for (const auto& w : h.record().widgets())
    if (w.kind == "switch") sw = &w;
  ASSERT_TRUE(sw);
  EXPECT_NEAR(sw->rect.x1, 310.0f, 0.5f);
  h.click(sw->rect);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(on);
}

// The control has a path and a key binding, so the mode alone decides that nothing is marked. The
// click then flips the switch and picks nothing.
TEST(Marking, OffModeDrawsNoOutlineAndClicksReachTheControl) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  page.bindings = {key_binding("live/auto", "KeyQ")};
  bool on = false;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      ap::set_current_str("live/auto");
      ap::learnable_switch(ui, "Automatique", std::nullopt, on);
    });
  };
  h.frames(2, body);
  EXPECT_FALSE(outline_of(h, kMidi).stroke);
  EXPECT_FALSE(outline_of(h, kKeys).stroke);
  const gui::WidgetRecord* sw = nullptr;
  for (const auto& w : h.record().widgets())
    if (w.kind == "switch") sw = &w;
  ASSERT_TRUE(sw);
  h.click(sw->rect);
  EXPECT_TRUE(on);
  EXPECT_FALSE(page.picked);
}

// The view is kept in each interface's own memory, under view_id. A frame that publishes nothing
// goes on with the view its interface last received.
TEST(Marking, EachInterfaceMarksByItsOwnViewWhicheverWasPublishedLast) {
  // Two interfaces on one thread, as the tests and a second window make
  // them: the view last published in one never stands for the other's.
  Harness a({500, 400}), b({500, 400});
  ASSERT_TRUE(a.ok() && b.ok());
  float value = 0.5f;
  auto draw = [&](std::optional<midi::Learn> publish) {
    // The mode is captured by copy because draw has returned, and its parameter is gone, by the
    // time the frame runs this function.
    return [&, publish](gui::Ui& ui) {
      ap::take_current();
      // Without a value nothing is published, which lets a test see what the interface still
      // remembers.
      if (publish) {
        midi::Midi m;
        m.learn = *publish;
        ap::publish_view(ui, ap::build_view(m, {cc_binding("w/curseur", 7)}));
      }
      gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
        ui.allocate({300, 0});
        ap::set_current_str("w/curseur");
        ap::learnable_slider(ui, "Sensibilité", value, {0.0f, 1.0f}, 2);
      });
    };
  };
  a.frames(2, draw(midi::Learn::Midi));
  ASSERT_TRUE(outline_of(a, kMidi).badge_text);
  // The other interface publishes its off view last. A view shared by the thread would now be off
  // for the first one too.
  b.frames(2, draw(midi::Learn::None));
  EXPECT_FALSE(outline_of(b, kMidi).stroke);
  a.frames(2, draw(std::nullopt));
  ASSERT_TRUE(outline_of(a, kMidi).stroke) << "the other interface's off view left this one's marks";
  EXPECT_EQ(outline_of(a, kMidi).badge_text->text, "CC 7 · 1");
  // Off, then the mode again, in the same interface.
  a.frames(2, draw(midi::Learn::None));
  EXPECT_FALSE(outline_of(a, kMidi).stroke);
  a.frames(2, draw(std::nullopt));
  EXPECT_FALSE(outline_of(a, kMidi).stroke) << "off stays off until another view is published";
  a.frames(2, draw(midi::Learn::Midi));
  EXPECT_TRUE(outline_of(a, kMidi).stroke);
  // Once the view is gone from memory, nothing is marked either.
  a.ui().memory().forget(ap::view_id());
  // Nothing is published after the view was forgotten, so a missing view has to count as learn
  // mode off.
  a.frames(2, draw(std::nullopt));
  EXPECT_FALSE(outline_of(a, kMidi).stroke);
}

// An outline says that a control can be bound, a badge that it is bound with the mode's kind. The
// control here has two keys and no controller, which shows each case in turn.
TEST(Marking, BadgesFollowTheModesKindAndSitAtTheTopRightCorner) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  page.bindings = {key_binding("live/auto", "KeyW"), key_binding("live/auto", "KeyQ")};
  bool on = false;
  gui::Rect scope;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      ap::set_current_str("live/auto");
      // The scope returns the rectangle of everything drawn inside it, which is the area the
      // outline is measured from below.
      scope = ui.scope([&] { ap::learnable_switch(ui, "Automatique", std::nullopt, on); });
    });
  };
  page.midi.learn = midi::Learn::Midi;
  h.frames(2, body);
  Outline o = outline_of(h, kMidi);
  ASSERT_TRUE(o.stroke) << "bound only to a key: outlined in MIDI mode";
  EXPECT_FALSE(o.badge) << "but without a badge";

  page.midi.learn = midi::Learn::Keyboard;
  h.frames(2, body);
  o = outline_of(h, kKeys);
  ASSERT_TRUE(o.stroke && o.badge && o.badge_text);
  EXPECT_EQ(o.badge_text->text, "Q") << "the later binding's badge";
  // The outline stands 2 points outside the control on every side.
  const gui::Rect grown{scope.x0 - 2.0f, scope.y0 - 2.0f, scope.x1 + 2.0f, scope.y1 + 2.0f};
  const float w = o.badge_text->rect.width(), th = o.badge_text->rect.height();
  // The edges at -w - 8 and -2 leave a badge of w + 6, the text with 3 points on each side: a text
  // 20 points wide gets a badge of 26. In height the text gets 1 point above and 1 below.
  EXPECT_NEAR(o.badge->rect.x0, grown.x1 - w - 8.0f, 1e-3f);
  EXPECT_NEAR(o.badge->rect.x1, grown.x1 - 2.0f, 1e-3f);
  EXPECT_NEAR(o.badge->rect.y0, scope.y0, 1e-3f);
  EXPECT_NEAR(o.badge->rect.y1, scope.y0 + th + 2.0f, 1e-3f);
  EXPECT_NEAR(o.badge_text->rect.x0, o.badge->rect.x0 + 3.0f, 1e-3f);
  EXPECT_NEAR(o.badge_text->rect.y0, o.badge->rect.y0 + 1.0f, 1e-3f);
}

// Calls mark directly with a rectangle and a path, without the current slot, to check the three
// strengths with no widget underneath.
TEST(Marking, OutlineStrengthsAndTheFillReadBackOverThePanel) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  page.midi.learn = midi::Learn::Midi;
  gui::Rect control;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      ui.space(50.0f);
      control = ui.allocate({140.0f, 40.0f});
      ap::mark(ui, control, std::string_view("son/sens"));
    });
  };
  // This frame is drawn to learn where the control lands; the pointer positions in the cases are
  // computed from it.
  h.frame(body);
  struct Case {
    const char* what;
    bool chosen;
    gui::Point pointer;
    float strength, width;
  };
  const Case cases[] = {
      {"idle", false, {450, 350}, 0.12f, 1.0f},
      {"hovered", false, {control.cx(), control.cy()}, 0.25f, 1.0f},
      {"chosen", true, {450, 350}, 0.45f, 2.0f},
  };
  for (const Case& c : cases) {
    // Chosen is set before the frames, so the view they publish already carries it.
    page.midi.chosen = c.chosen ? std::optional<std::string>("son/sens") : std::nullopt;
    h.move(c.pointer.x, c.pointer.y);
    h.frames(2, body);
    const Outline o = outline_of(h, kMidi);
    ASSERT_TRUE(o.fill && o.stroke) << c.what;
    EXPECT_EQ(o.fill->colour, kMidi.scaled(c.strength)) << c.what;
    EXPECT_FLOAT_EQ(o.stroke->thickness, c.width) << c.what;
    // The rectangle must be the same in all three states: hovering and choosing change the
    // strength or the thickness, never the extent.
    EXPECT_EQ(o.fill->rect, (gui::Rect{control.x0 - 2.0f, control.y0 - 2.0f, control.x1 + 2.0f, control.y1 + 2.0f})) << c.what;
  }
  // The idle fill over the panel's (18, 18, 20) reads (25, 36, 49).
  page.midi.chosen.reset();
  h.move(450, 350);
  h.frames(2, body);
  // Nothing else is painted at the control's centre, so the pixel holds the background and the
  // fill alone.
  const std::uint8_t* px = h.picture().pixel(static_cast<int>(control.cx()), static_cast<int>(control.cy()));
  // Red, for example: 0.12 × 77 + 0.88 × 18 is about 25. The tolerance of 1 absorbs rounding in
  // the blend.
  EXPECT_NEAR(px[0], 25, 1);
  EXPECT_NEAR(px[1], 36, 1);
  EXPECT_NEAR(px[2], 49, 1);
}

// In learn mode the press belongs to the outline, not to the slider below it: it yields a path,
// and the value and the change report stay untouched.
TEST(Marking, APressOnAnOutlinedSliderPicksItWithoutMovingIt) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  page.midi.learn = midi::Learn::Midi;
  float value = 1.0f;
  bool changed = false;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      ap::set_current_str("son/sens");
      // The slider comes before the || so that it is drawn each frame, and a change in any frame
      // is remembered.
      changed = ap::learnable_slider(ui, "Sensibilité", value, {0.0f, 3.0f}, 2) || changed;
      ap::set_current_str("son/lissage");
      float other = 0.5f;
      ap::learnable_slider(ui, "Lissage", other, {0.0f, 1.0f}, 2);
    });
  };
  h.frames(2, body);
  gui::Rect rail;
  // Stops at the first slider recorded, the one for "son/sens", which is drawn first.
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider") {
      rail = w.rect;
      break;
    }
  // Close to the right end, where a slider that took the press would jump from 1.0 to nearly 3.0.
  h.click_at(rail.x1 - 10.0f, rail.cy());
  h.frame(body);
  EXPECT_EQ(page.picked, "son/sens");
  EXPECT_EQ(value, 1.0f);
  EXPECT_FALSE(changed);
  // Chosen from the next frame: the thick outline.
  h.frame(body);
  bool thick = false;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Rect && s.colour == kMidi && s.thickness == 2.0f) thick = true;
  EXPECT_TRUE(thick);
  // A drag started on the other one picks it, and moves nothing either.
  page.picked.reset();
  gui::Rect second;
  int n = 0;
  // The counter advances for sliders alone, because && skips it for other widgets; the value 1 is
  // therefore the second slider.
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider" && n++ == 1) second = w.rect;
  h.drag({second.x0 + 10.0f, second.cy()}, {second.x1 - 10.0f, second.cy()}, 4);
  h.frame(body);
  EXPECT_EQ(page.picked, "son/lissage");
  EXPECT_EQ(value, 1.0f);
  EXPECT_FALSE(changed);
}

// A path belongs to the pass that named it. Left in the slot, it would mark the next frame's first
// learnable control and bind the wrong one.
TEST(Marking, APathSetAndNeverTakenIsGoneAtTheNextPass) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  page.midi.learn = midi::Learn::Keyboard;
  bool set = true;
  float v = 0.0f;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      if (set) ap::set_current_str("live/min_gap");  // no wrapper follows in this frame
    });
  };
  h.frame(body);
  set = false;
  // This slider is given no path of its own, so any outline around it could come only from the
  // stale one.
  auto next = [&](gui::Ui& ui) { page(ui, [&] { ap::learnable_slider(ui, "Écart", v, {0.0f, 1.0f}, 2); }); };
  h.frames(2, next);
  EXPECT_FALSE(outline_of(h, kKeys).stroke) << "the old path never names another control";
}

// Each toggle takes its state and then whether it is enabled. The three tiles show chosen, hovered
// and idle side by side in a single frame.
TEST(Learnables, ToggleLooksAndATileOfEachState) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  int clicks_off = 0, clicks_disabled = 0;
  gui::Rect tiles[3];
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      ap::learnable_toggle(ui, "Figer la scène (P)", true, true);
      if (ap::learnable_toggle(ui, "Gras", false, true).clicked) ++clicks_off;
      if (ap::learnable_toggle(ui, "Italique", false, false).clicked) ++clicks_disabled;
      ui.row(60.0f, false, [&] {
        for (int i = 0; i < 3; ++i) {
          // The tiles carry no label, so the pushed id is what tells them apart.
          ui.push_id(gui::Id::of("tuile", i));
          tiles[i] = ap::learnable_choice(ui, 80.0f, 50.0f, i == 0).rect;
          ui.pop_id();
        }
      });
    });
  };
  h.frames(2, body);
  // Checked before the copies below, which dereference the results.
  ASSERT_TRUE(h.record().find("Figer la scène (P)") && h.record().find("Gras") && h.record().find("Italique"));
  // Copied: the record is rebuilt every frame.
  const gui::WidgetRecord on_copy = *h.record().find("Figer la scène (P)"), off_copy = *h.record().find("Gras"),
                          disabled_copy = *h.record().find("Italique");
  const gui::WidgetRecord *on = &on_copy, *off = &off_copy, *disabled = &disabled_copy;
  EXPECT_GE(on->rect.height(), 30.0f);
  for (const ShapeRecord& s : h.record().shapes()) {
    if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == on->rect) { EXPECT_EQ(s.colour, el::kAccent); }
    if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == off->rect) { EXPECT_EQ(s.colour, gui::Colour(9, 9, 10, 217)); }
    if (s.kind == ShapeRecord::Kind::Text && s.text == "Figer la scène (P)") { EXPECT_EQ(s.colour, el::kInk); }
    if (s.kind == ShapeRecord::Kind::Text && s.text == "Gras") { EXPECT_EQ(s.colour, el::kText); }
  }
  EXPECT_FALSE(disabled->enabled);
  // Both toggles receive the same click through the positions copied earlier; one counts it and
  // the other has to ignore it.
  h.click(off->rect);
  h.click(disabled->rect);
  EXPECT_EQ(clicks_off, 1);
  EXPECT_EQ(clicks_disabled, 0) << "a toggle that is not enabled does not respond";

  // Over the middle tile: the first is chosen, this one hovered and the last idle, which is the
  // order of the table below.
  h.move(tiles[1].cx(), tiles[1].cy());
  h.frames(2, body);
  struct Want {
    gui::Colour fill, stroke;
    float width;
  };
  const Want want[3] = {{{43, 29, 12}, el::kAccent, 1.5f}, {{29, 29, 33}, el::kOutline, 1.0f}, {{22, 22, 25}, el::kOutline, 1.0f}};
  for (int i = 0; i < 3; ++i) {
    bool fill = false, stroke = false;
    for (const ShapeRecord& s : h.record().shapes()) {
      // Assigned rather than accumulated, so the last fill painted on exactly this rectangle
      // decides.
      if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == tiles[i]) fill = s.colour == want[i].fill && s.radius == 8.0f;
      if (s.kind == ShapeRecord::Kind::Rect && s.rect == tiles[i])
        stroke = s.colour == want[i].stroke && s.thickness == want[i].width;
    }
    EXPECT_TRUE(fill) << i;
    EXPECT_TRUE(stroke) << i;
  }
}

// Learn mode is on and "a" is bound, so the outline and badge code also runs around controls fed
// with NaN, a reversed range or empty labels.
TEST(Learnables, BadInputsDrawNoNaN) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  Page page;
  page.midi.learn = midi::Learn::Midi;
  page.bindings = {cc_binding("a", 7)};
  std::vector<std::string> many;
  for (int i = 0; i < 200; ++i) many.push_back(std::to_string(i));
  const std::vector<std::string> empties{"", "", ""};
  float nan = std::numeric_limits<float>::quiet_NaN(), crossed = 5.0f, wide = 0.123456789f;
  bool flag = false;
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      ap::set_current_str("a");
      ap::learnable_slider(ui, "", nan, {0.0f, 1.0f}, 2);
      ap::set_current_str("b");
      ap::learnable_slider(ui, "Croisé", crossed, {3.0f, 1.0f}, 9);
      // No path is named after "b" was taken, so this slider goes through the unmarked route.
      ap::learnable_slider(ui, "Neuf", wide, {0.0f, 1.0f}, 9);
      ap::set_current_str("c");
      ap::learnable_row(ui, "zero", empties, 0, 0);
      ap::learnable_switch(ui, "", std::nullopt, flag);
      // The selection, 500, lies beyond the 200 labels.
      ap::button_row(ui, "deux_cents", many, 500, 7);
      ap::learnable_choice(ui, std::numeric_limits<float>::quiet_NaN(), -5.0f, false);
    });
  };
  h.frames(3, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  // A frame that drew nothing would have no bad vertex either, so something must have been drawn.
  EXPECT_GT(h.vertices(), 0u);
  int grid = 0;
  // The 200 numbered buttons have labels and the three empty ones do not, which singles out the
  // row asked for with 0 columns.
  for (const auto& w : h.record().widgets()) grid += w.kind == "grid_button" && w.label.empty();
  EXPECT_EQ(grid, 3) << "0 columns read as 1";
}

// One page of every shared button and learnable control, in each mode:
// each learnable outlined in the mode's colour (and nothing else), a badge on
// exactly the controls bound with the mode's kind. KELVARO_GARDER_CAPTURES=dir
// keeps the three pictures.
// The wrappers paint their outlines once the window's content is drawn, all
// in one pass; the picture is the one of marking each control at once after
// drawing it, whether the frame is recorded (shape by shape) or not (the
// pass), in a column and in a scroll area that hides part of its sliders.
TEST(Marking, OutlinesPaintedAfterTheWindowShowWhatMarkingEachControlAtOnceShows) {
  // The same page is drawn twice for each recording mode, first with the late outlines and then
  // with each control marked at once, and the two pictures are compared byte by byte.
  Harness h({420, 520});
  ASSERT_TRUE(h.ok());
  Page page;
  page.midi.learn = midi::Learn::Midi;
  page.midi.chosen = "c/curseur/2";
  // Only even indices are bound, so sliders with and without a badge alternate; index 4, for
  // example, gets CC 5.
  for (int i = 0; i < 10; i += 2) page.bindings.push_back(cc_binding("c/curseur/" + std::to_string(i), static_cast<std::uint8_t>(i + 1)));
  page.bindings.push_back(cc_binding("c/bascule/0", 64));
  page.bindings.push_back(cc_binding("c/pilule", 90));
  page.bindings.push_back(cc_binding("c/grille", 12));
  page.bindings.push_back(cc_binding("c/defile/1", 100));
  // The first six values serve the column and the last four the sliders in the scroll area.
  std::vector<float> values(10, 0.3f);
  bool sw[2] = {true, false};
  const std::vector<std::string> labels = {"Doux", "Moyen", "Fort"};
  // Each wrapper as it stands (late), or without a path and marked at once
  // after it; the late outlines unchanged from frame to frame are copied.
  bool at_once = false;
  // Late, the path is named before drawing so that the wrapper takes it. At once, no path is
  // named, the wrapper marks nothing, and mark must follow immediately, while last_rect is still
  // that control's.
  auto learnable = [&](gui::Ui& ui, const std::string& path, const std::function<void()>& draw) {
    if (!at_once) ap::set_current_str(path);
    draw();
    if (at_once) ap::mark(ui, ui.last_rect(), std::string_view(path));
  };
  auto body = [&](gui::Ui& ui) {
    page(ui, [&] {
      for (int i = 0; i < 6; ++i)
        learnable(ui, "c/curseur/" + std::to_string(i),
                  [&] { ap::learnable_slider(ui, "Réglage " + std::to_string(i), values[i], {0.0f, 1.0f}, 2); });
      for (int i = 0; i < 2; ++i)
        learnable(ui, "c/bascule/" + std::to_string(i), [&] { ap::learnable_switch(ui, "Boucle", std::nullopt, sw[i]); });
      learnable(ui, "c/pilule", [&] { ap::learnable_toggle(ui, "Figer la scène (P)", true, true); });
      learnable(ui, "c/grille", [&] { ap::learnable_row(ui, "intensite", labels, 1, 3); });
      // Four sliders do not fit in 70 points. An outline painted after the content must still be
      // cut at the area's edge, or it would show over the page.
      gui::scroll_area(ui, gui::Id::of("defile"), 70.0f, [&] {
        for (int i = 0; i < 4; ++i)
          learnable(ui, "c/defile/" + std::to_string(i),
                    [&] { ap::learnable_slider(ui, "Caché " + std::to_string(i), values[6 + i], {0.0f, 1.0f}, 2); });
      });
    });
  };
  for (const bool recorded : {false, true}) {
    h.gui().record().set_enabled(recorded);
    gfx::Image pictures[2];
    for (int once = 0; once < 2; ++once) {
      at_once = once == 1;
      h.move(60.0f, 75.0f);  // over the second slider
      // Read before the frames, so that any increase belongs to this run.
      const std::size_t copies = h.ui().late().copies();
      // The first frame sizes the page, the second and third draw the same
      // late outlines (kept), the fourth copies them when unrecorded and
      // the fifth finds its copy in place.
      h.frames(5, body);
      pictures[once] = h.picture();
      if (!recorded && !at_once) {
        // Proves that the copying route really ran; otherwise equal pictures would say nothing
        // about it.
        EXPECT_GT(h.ui().late().copies(), copies);
      }
    }
    ASSERT_TRUE(pictures[0].valid());
    // The loop indexes both buffers with one counter, so equal sizes have to be established first.
    ASSERT_EQ(pictures[0].rgba.size(), pictures[1].rgba.size());
    std::size_t differ = 0, first = 0;
    // Counts every differing byte but notes the place of the first alone, divided by 4 because a
    // pixel has four bytes.
    for (std::size_t i = 0; i < pictures[0].rgba.size(); ++i)
      if (pictures[0].rgba[i] != pictures[1].rgba[i] && differ++ == 0) first = i / 4;
    // The canvas is 420 pixels wide, so the remainder is the column and the quotient the row:
    // pixel 845 is at (5, 2).
    EXPECT_EQ(differ, 0u) << (recorded ? "recorded" : "not recorded") << ", first at (" << first % 420 << ", "
                          << first / 420 << ")";
    // Something was marked: the mode colour's stroke shows in the column.
    bool blue = false;
    // Two pictures without any mark would also be equal, so at least one pixel must have the exact
    // stroke colour.
    for (std::size_t i = 0; i + 3 < pictures[0].rgba.size(); i += 4)
      blue = blue || (pictures[0].rgba[i] == kMidi.r && pictures[0].rgba[i + 1] == kMidi.g && pictures[0].rgba[i + 2] == kMidi.b);
    EXPECT_TRUE(blue);
  }
  h.gui().record().set_enabled(true);
}

// The page mixes plain and learnable controls under one set of bindings, and the mode alone
// changes from case to case. "w/grille" has both a controller and a key, so its badge must change
// with the mode.
TEST(Marking, APageOfEveryWidgetInEachMode) {
  Harness h({340, 440});
  ASSERT_TRUE(h.ok());
  Page page;
  page.bindings = {cc_binding("w/curseur", 7), key_binding("w/bascule", "KeyB"), cc_binding("w/pilule", 20),
                   key_binding("w/tuile", "Digit3"), cc_binding("w/grille", 11), key_binding("w/grille", "KeyG")};
  float value = 1.25f, plain = 0.4f;
  bool on = true, sw = false, plain_on = true;
  const std::vector<std::string> labels = {"Doux", "Moyen", "Fort"};
  auto body = [&](gui::Ui& ui) {
    // The page's own background stops at 400 points, and this canvas is 440 high.
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 340, 440}, gui::Colour(18, 18, 20));
    page(ui, [&] {
      ui.row(0.0f, false, [&] {
        el::add_button(ui, "Ajouter");
        el::new_button(ui, "Nouveau");
        el::icon_button(ui, ui.fonts().icon("pencil"), "Renommer");
        el::icon_button(ui, ui.fonts().icon("trash-2"), "Vider", false);
        el::switch_(ui, on, gui::Id::of("page", "interrupteur"));
      });
      el::wide_button(ui, "Ouvrir le dossier", 300.0f);
      const gui::Rect card = ui.allocate({300.0f, 40.0f});
      ui.painter().rect_filled(card, el::kCardPanel, gui::Rounding::all(8.0f));
      el::favourite_star(ui, gui::Id::of("page", "carte"), true, true, {card.x1 - 14.0f, card.cy()});
      el::dots_button(ui, gui::Id::of("page", "carte"), {card.x1 - 44.0f, card.cy()}, "Options");
      el::round_icon_button(ui, gui::Id::of("page", "carte"), {card.x0 + 16.0f, card.cy()}, ui.fonts().icon("image"), "Lancer");
      // This row and the next have no path, so they must stay without an outline in either mode.
      ap::slider_widget(ui, "Vitesse", plain, {0.0f, 1.0f}, 2, "x", true);
      ap::switch_row(ui, "Boucle", std::nullopt, plain_on);
      ap::set_current_str("w/curseur");
      ap::learnable_slider(ui, "Sensibilité", value, {0.0f, 3.0f}, 2);
      ap::set_current_str("w/bascule");
      ap::learnable_switch(ui, "Automatique", std::nullopt, sw);
      ap::set_current_str("w/pilule");
      ap::learnable_toggle(ui, "Figer la scène (P)", true, true);
      // A toggle that is not enabled can still be bound: it is outlined and counts among the
      // seven.
      ap::set_current_str("w/pilule_grise");
      ap::learnable_toggle(ui, "Italique", false, false);
      ui.row(60.0f, false, [&] {
        ap::set_current_str("w/tuile");
        ap::learnable_choice(ui, 90.0f, 50.0f, true);
        ap::set_current_str("w/tuile_2");
        ap::learnable_choice(ui, 90.0f, 50.0f, false);
      });
      ap::set_current_str("w/grille");
      ap::learnable_row(ui, "intensite", labels, 1, 3);
    });
  };
  struct Case {
    const char* name;
    midi::Learn mode;
    std::vector<std::string> badges;
  };
  const Case cases[] = {
      {"off", midi::Learn::None, {}},
      {"midi", midi::Learn::Midi, {"CC 7 · 1", "CC 20 · 1", "CC 11 · 1"}},
      {"clavier", midi::Learn::Keyboard, {"B", "3", "G"}},
  };
  // One for each path named in the body: slider, switch, two toggles, two tiles and the grid.
  constexpr int kLearnables = 7;
  for (const Case& c : cases) {
    page.midi.learn = c.mode;
    h.move(335.0f, 435.0f);
    h.frames(3, body);
    EXPECT_EQ(h.bad_vertices(), 0u) << c.name;
    int midi_strokes = 0, key_strokes = 0;
    std::vector<std::string> badges;
    for (const ShapeRecord& s : h.record().shapes()) {
      if (s.kind == ShapeRecord::Kind::Rect && s.radius == 5.0f) {
        // Each mode's strokes are counted apart, so an outline in the wrong colour fails twice:
        // one missing here, one too many there.
        midi_strokes += s.colour == kMidi;
        key_strokes += s.colour == kKeys;
      }
      if (s.kind == ShapeRecord::Kind::Text && s.colour == el::kInk && s.size == 9.5f) badges.push_back(s.text);
    }
    EXPECT_EQ(midi_strokes, c.mode == midi::Learn::Midi ? kLearnables : 0) << c.name;
    EXPECT_EQ(key_strokes, c.mode == midi::Learn::Keyboard ? kLearnables : 0) << c.name;
    // Compared as a list, so order counts too: badges appear in the order the controls were drawn,
    // hence 7, 20, 11 in MIDI mode.
    EXPECT_EQ(badges, c.badges) << c.name;
    // Without the variable no file is written, and the result of a write is discarded, so a failed
    // one does not fail the test.
    if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
      (void)gfx::write_png(std::filesystem::path(keep) / (std::string("widgets-") + c.name + ".png"), h.picture());
  }
}

}  // namespace
