// The style's effect chain: what a chain draws (heavy effects left out, the
// wire, badges and switches), what the pointer asks of it, and how the
// frame's requests change the style and the selection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "effects/table.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"
#include "ui/styles/chain.h"
#include "support.h"

namespace {

namespace st = ui::styles;
namespace el = ui::elements;
using gui::testing::Harness;
using styles_test::fx;
using styles_test::page;
using styles_test::texts;
using Drag = ui::elements::CardDrag;

// The chain with the state it is drawn from and the requests it produces. action and remove_all
// stay set from frame to frame until a test resets them, so a test resets action before it looks
// for the next request.
struct Chain {
  std::vector<project::EffectDef> effects;
  ui::UiState state;
  std::vector<gui::Rect> rows;
  std::optional<st::ChainAction> action;
  bool remove_all = false;
  gui::Rect header;

  // Draws the header, then the list, both writing to the same action. The returned function holds
  // `this`, so the Chain must outlive it and stay in place.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      page(ui, {10, 10}, 460, [&] {
        // The list adds its rectangles to rows, so they are cleared first; otherwise two frames of
        // four cards would leave eight.
        rows.clear();
        st::style_effects(ui, effects, remove_all, action, state.style_cut);
        // Taken between the two calls, while the header is still the last thing drawn.
        header = ui.last_rect();
        st::effect_list(ui, effects, state, rows, action);
      });
    };
  }
};

std::vector<project::EffectDef> kinds(std::initializer_list<const char*> ks) {
  std::vector<project::EffectDef> out;
  for (const char* k : ks) out.push_back(fx(k));
  return out;
}

// ignored_effects gives one flag for each effect. It counts enabled heavy effects from the start
// and flags those after the third; disabled, light and unknown ones neither count nor get flagged.
TEST(ChainIgnored, EnabledHeavyEffectsPastThreeAreLeftOut) {
  struct Case {
    const char* what;
    std::vector<project::EffectDef> chain;
    std::vector<bool> ignored;
  };
  // Takes its argument by value, so it switches off a copy, and the comma expression returns that
  // copy.
  auto off = [](project::EffectDef e) { return e.enabled = false, e; };
  // In the mixed chain neon, ascii and aquarelle, at positions 0, 2 and 4, use up the three
  // places, so prisme at 5 and croquis at 6 are flagged while zoom and miroir are not.
  const std::vector<Case> cases = {
      {"four heavy", kinds({"neon", "ascii", "aquarelle", "prisme"}), {false, false, false, true}},
      {"one of the first three off", {fx("neon"), off(fx("ascii")), fx("aquarelle"), fx("prisme")}, {false, false, false, false}},
      {"a disabled heavy is not counted", {fx("neon"), fx("ascii"), off(fx("tramage")), fx("aquarelle"), fx("prisme")},
       {false, false, false, false, true}},
      {"light effects between", kinds({"neon", "zoom", "ascii", "miroir", "aquarelle", "prisme", "croquis"}),
       {false, false, false, false, false, true, true}},
      {"unknown kinds are never heavy", kinds({"neon", "x", "ascii", "aquarelle", "y"}), {false, false, false, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(st::ignored_effects(c.chain), c.ignored) << c.what;
}

// apply_chain turns one frame's requests into changes of the effects and the selection, and
// returns whether the style was modified. Selecting alone is not a modification.
TEST(ChainApply, EachRequestChangesTheStyleAndTheSelectionAsTheTableSays) {
  const auto four = kinds({"zoom", "miroir", "rotation", "pixels"});
  // Shortens a chain to the first letters of its kinds. The four start with different letters, so
  // "zmrp" describes their order fully.
  auto order = [](const std::vector<project::EffectDef>& v) {
    std::string s;
    for (const auto& e : v) s += e.kind.substr(0, 1);
    return s;
  };
  struct Case {
    const char* what;
    bool remove_all;
    std::optional<st::ChainAction> action;
    const char* order;       // first letters after
    std::optional<std::size_t> selected;
    bool modified;
  };
  const Drag first{Drag::ChainEffect, 0, "Zoom"};
  // An insertion point is a gap counted before the effect is taken out, so 0 to 4 are valid for
  // four effects. Zoom dropped at 3 goes between rotation and pixels and, once its old place
  // closes up, ends at index 2: "mrzp". Gap 4 is the end and gives index 3. A drop on its own
  // place keeps the order but still counts as a modification.
  const std::vector<Case> cases = {
      {"first dropped at insertion 3", false, st::ChainAction::drop(first, 3), "mrzp", 2, true},
      {"first dropped at insertion 4", false, st::ChainAction::drop(first, 4), "mrpz", 3, true},
      {"last dropped at the top", false, st::ChainAction::drop({Drag::ChainEffect, 3, ""}, 0), "pzmr", 0, true},
      {"dropped on its own place", false, st::ChainAction::drop({Drag::ChainEffect, 1, ""}, 1), "zmrp", 1, true},
      {"insertion past the end", false, st::ChainAction::drop(first, 5), "zmrp", 9, false},
      {"source past the end", false, st::ChainAction::drop({Drag::ChainEffect, 4, ""}, 0), "zmrp", 9, false},
      {"a payload of another kind", false, st::ChainAction::drop({Drag::LiveStyle, 0, ""}, 3), "zmrp", 9, false},
      {"select", false, st::ChainAction::select(2), "zmrp", 2, false},
      {"select past the end", false, st::ChainAction::select(4), "zmrp", 9, false},
      {"toggle", false, st::ChainAction::toggle(1), "zmrp", 9, true},
      {"remove", false, st::ChainAction::remove(1), "zrp", std::nullopt, true},
      {"remove past the end", false, st::ChainAction::remove(7), "zmrp", 9, false},
      {"duplicate the last", false, st::ChainAction::duplicate(3), "zmrpp", 4, true},
      {"remove-all with a select", true, st::ChainAction::select(1), "", std::nullopt, true},
      {"randomise", false, st::ChainAction::randomise(), "n", 0, true},
  };
  for (const Case& c : cases) {
    auto effects = four;
    // 9 lies outside the chain, so finding it again afterwards shows that the request left the
    // selection alone. A removal clears it instead.
    std::optional<std::size_t> selected = 9;
    // The last argument supplies the chain for a randomise request. A fixed neon makes the outcome
    // predictable: the order "n" with the first effect selected. With remove_all set, the select
    // that comes with it has no effect.
    const bool modified = st::apply_chain(effects, selected, c.remove_all, c.action,
                                          [] { return std::vector{effects::new_effect("neon")}; });
    EXPECT_EQ(order(effects), c.order) << c.what;
    EXPECT_EQ(selected, c.selected) << c.what;
    EXPECT_EQ(modified, c.modified) << c.what;
  }
  auto effects = four;
  std::optional<std::size_t> selected;
  // The empty supplier is enough here, since neither a toggle nor a duplicate asks for a new
  // chain.
  st::apply_chain(effects, selected, false, st::ChainAction::toggle(1), {});
  EXPECT_FALSE(effects[1].enabled);
  // A parameter and an id are set before duplicating, so that the copy has more to carry over than
  // its kind.
  effects[3].params["taille"] = 12.0f;
  effects[3].id = "e7";
  st::apply_chain(effects, selected, false, st::ChainAction::duplicate(3), {});
  EXPECT_EQ(effects[4], effects[3]) << "an exact copy";
}

// Goes from the drawn text to the tooltips, the switch and the outline of the fourth card, then
// frees a place and checks that the limit no longer applies.
TEST(ChainDraw, FourHeavyEffectsShowTheFourthCutWithTheLimitTextAndHint) {
  Harness h({500, 420});
  ASSERT_TRUE(h.ok());
  Chain c;
  c.effects = kinds({"neon", "ascii", "aquarelle", "prisme"});
  h.frames(2, c.body());
  ASSERT_EQ(c.rows.size(), 4u);
  EXPECT_EQ(texts(h.record(), "coupé").size(), 1u);
  const std::string limit = st::heavy_limit_text();
  EXPECT_NE(limit.find("Au plus 3 effets lourds"), std::string::npos);
  EXPECT_NE(h.record().find(limit), nullptr) << "the hint below the chain";
  // Copied rather than referenced, because body() clears and refills rows in each frame.
  const gui::Rect fourth = c.rows[3];
  // Hovering the card: the heavy-limit tooltip; its switch still reads "Couper l'effet".
  h.move(fourth.x0 + 120.0f, fourth.cy());
  h.frames(2, c.body());
  EXPECT_TRUE(styles_test::has_tooltip(h.record(), limit));
  // 24 in from the right edge is on the switch, whose left end lies 39 in from that edge. The
  // switch has a tooltip of its own there, in place of the card's.
  h.move(fourth.x1 - 24.0f, fourth.cy());
  h.frames(2, c.body());
  EXPECT_TRUE(styles_test::has_tooltip(h.record(), "Couper l'effet"));
  // The switch drawn off: its light knob 8 in from the left end.
  bool knob_left = false;
  // The knob is recognised as a filled circle of radius 5 on the card's middle line. In the off
  // position its centre is at x1 - 39 + 8, which is 31 in from the right edge.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::CircleFilled && s.radius == 5.0f && s.points[0].y == fourth.cy())
      knob_left = s.points[0].x == fourth.x1 - 39.0f + 8.0f && s.colour == el::kText;
  EXPECT_TRUE(knob_left);
  // A dashed outline: along the top edge, outline ink and gaps of card fill.
  h.move(2.0f, 2.0f);
  // The pointer has been moved off the card first, so the pixels are read without hover or
  // tooltip.
  h.frames(2, c.body());
  int ink = 0, gaps = 0;
  // Samples 40 columns of the top edge. Each looks at three rows, because the line can fall on
  // either side of the edge, and counts as ink when one of them has red of 32 or more. A solid
  // line would give no gaps and a missing one no ink, so both counts have a minimum.
  for (float x = fourth.x0 + 40.0f; x < fourth.x0 + 80.0f; x += 1.0f) {
    bool on_line = false;
    for (float dy : {-1.0f, 0.0f, 1.0f}) on_line = on_line || styles_test::px(h, x, fourth.y0 + dy).r >= 32;
    if (on_line) ++ink;
    else ++gaps;
  }
  EXPECT_GT(ink, 10);
  EXPECT_GT(gaps, 8);

  // One of the first three switched off: the fourth is active again.
  c.effects[1].enabled = false;
  // With ascii off, neon, aquarelle and prisme are the three heavy effects that count, so the
  // limit text goes. The one remaining "coupé" belongs to ascii.
  h.frames(2, c.body());
  EXPECT_EQ(h.record().find(limit), nullptr);
  EXPECT_EQ(texts(h.record(), "coupé").size(), 1u) << "only the switched-off one";
}

// One gesture after another on the same three cards. The pointer's requests arrive in action in
// the frame drawn after the click, so each step clicks, draws and then compares.
TEST(ChainDraw, ClicksSwitchesMenusAndTheDragPayload) {
  Harness h({500, 420});
  ASSERT_TRUE(h.ok());
  Chain c;
  c.effects = kinds({"zoom", "miroir", "rotation"});
  // One reaction on the third effect is what makes its card show "réagit au son".
  c.effects[2].react.push_back(project::FxReact{"bass", "angle", 0.1f});
  c.state.selected_effect = 1;
  h.frames(2, c.body());
  ASSERT_EQ(c.rows.size(), 3u);
  EXPECT_EQ(texts(h.record(), "réagit au son").size(), 1u);
  const gui::Rect sel = c.rows[1];

  // The selected card: its fill, its orange badge and the header's orange pill.
  EXPECT_TRUE(styles_test::near(styles_test::px(h, sel.x1 - 60.0f, sel.y0 + 4.0f), {43, 29, 12}, 3));
  const auto badge = texts(h.record(), "2");
  ASSERT_FALSE(badge.empty());
  // The point is 7 above the card's middle so that it hits the badge's fill and misses the digit.
  EXPECT_TRUE(styles_test::near(styles_test::px(h, sel.x0 + 26.0f + 12.0f, sel.cy() - 7.0f), {255, 154, 31}, 3));
  bool pill = false;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == el::kAccent && s.points[1].y - s.points[0].y == 18.0f) {
      pill = true;
      EXPECT_TRUE(styles_test::near(styles_test::px(h, s.points[0].x + 3.0f, (s.points[0].y + s.points[1].y) * 0.5f),
                                    {255, 154, 31}, 3));
    }
  EXPECT_TRUE(pill);
  // Three effects make the pill read "3", the same text as the badge of the third card, hence two
  // matches.
  ASSERT_EQ(texts(h.record(), "3").size(), 2u) << "the pill's count and the third badge";

  // The switch of the selected card: Toggle, the selection kept.
  h.click_at(sel.x1 - 24.0f, sel.cy());
  h.frame(c.body());
  EXPECT_EQ(c.action, st::ChainAction::toggle(1));
  // The switch lies inside the card, so its click must not also select the card.
  EXPECT_EQ(c.state.selected_effect, 1u);
  // Elsewhere on a card: Select.
  c.action.reset();
  h.click_at(c.rows[2].x0 + 150.0f, c.rows[2].cy());
  h.frame(c.body());
  EXPECT_EQ(c.action, st::ChainAction::select(2));
  // A secondary click: the effect menu; "Retirer" in it.
  c.action.reset();
  // The last argument picks the secondary button. The two frames after it let the menu open before
  // its entries are looked up.
  h.click_at(c.rows[0].x0 + 150.0f, c.rows[0].cy(), 1);
  h.frames(2, c.body());
  const gui::WidgetRecord* remove = h.record().find("Retirer");
  ASSERT_NE(remove, nullptr);
  EXPECT_NE(h.record().find("Dupliquer"), nullptr);
  ASSERT_TRUE(styles_test::click_settled(h, "Retirer", c.body()));
  h.frame(c.body());
  EXPECT_EQ(c.action, st::ChainAction::remove(0));

  // A drag started on a card: the chain kind with its position and label.
  c.action.reset();
  const gui::Rect third = c.rows[2];
  const Drag* seen = nullptr;
  Drag got;
  // Draws as usual, then copies the payload while one exists. The copy in `got` stays valid after
  // the frame, which the pointer need not.
  auto watch = [&](gui::Ui& ui) {
    c.body()(ui);
    if ((seen = ui.payload<Drag>())) got = *seen;
  };
  h.move(third.x0 + 150.0f, third.cy());
  h.frame(watch);
  h.press();
  h.frame(watch);
  // The pointer travels 48 up in four steps of 12 with a frame after each, so that the press is
  // seen as a drag and not as a click.
  for (int i = 1; i <= 4; ++i) {
    h.move(third.x0 + 150.0f, third.cy() - 12.0f * static_cast<float>(i));
    h.frame(watch);
  }
  EXPECT_EQ(got, (Drag{Drag::ChainEffect, 2, std::string(i18n::tr("Rotation"))}));
  h.release();
  h.frame(watch);
}

// Uses the header on an empty chain, then on one with an unknown kind, then its two other
// controls.
TEST(ChainDraw, HeaderMenuDiceAndPreviewSwitch) {
  Harness h({800, 300});
  ASSERT_TRUE(h.ok());
  Chain c;
  h.frames(2, c.body());
  EXPECT_NE(h.record().find("Glissez un effet de la bibliothèque ici."), nullptr);
  EXPECT_TRUE(c.rows.empty());
  ASSERT_EQ(texts(h.record(), "0").size(), 1u) << "the pill counts nothing";
  // The options menu: its one entry disabled on an empty chain.
  // The header's icon buttons from the right edge (470): the gear, then the dice.
  float header_y = 0.0f;
  // The buttons are not looked up by a label: their height on the page comes from the middle of
  // the pill, the accent rectangle 18 high.
  for (const auto& sh : h.record().shapes())
    if (sh.kind == gui::ShapeRecord::Kind::RectFilled && sh.colour == el::kAccent && sh.points[1].y - sh.points[0].y == 18.0f)
      header_y = (sh.points[0].y + sh.points[1].y) * 0.5f;
  const float gap = h.ui().style().item_spacing.x;
  // The page starts at 10 and is 460 wide, so the gear ends at 470. It is 26 wide, and the dice
  // ends one item spacing to its left.
  auto button = [&](const char* which) {
    const float x1 = std::string_view(which) == "gear" ? 470.0f : 470.0f - 26.0f - gap;
    return gui::Rect{x1 - 26.0f, header_y - 13.0f, x1, header_y + 13.0f};
  };
  const gui::Rect gear = button("gear");
  ASSERT_GT(gear.width(), 0.0f);
  EXPECT_NEAR(gear.x1, 470.0f, 0.5f) << "from the right edge";
  h.click(gear);
  h.frames(2, c.body());
  const gui::WidgetRecord* all = h.record().find("Retirer tous les effets");
  ASSERT_NE(all, nullptr);
  EXPECT_FALSE(all->enabled);
  h.click_at(2.0f, 290.0f);
  h.frames(2, c.body());
  EXPECT_EQ(h.record().find("Retirer tous les effets"), nullptr) << "a click outside closes it";
  // Unknown kinds count in the pill, draw nothing.
  c.effects = kinds({"zoom", "inconnu", "miroir"});
  h.frames(2, c.body());
  // Rows leave out unknown kinds, so a row's index is not the effect's position: rows[1] is
  // miroir, the effect at position 2, whose badge reads 3.
  EXPECT_EQ(c.rows.size(), 2u);
  EXPECT_EQ(texts(h.record(), "3").size(), 2u) << "the pill and the third badge (miroir at position 2)";
  h.click(gear);
  h.frames(2, c.body());
  all = h.record().find("Retirer tous les effets");
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(all->enabled);
  ASSERT_TRUE(styles_test::click_settled(h, "Retirer tous les effets", c.body()));
  h.frame(c.body());
  EXPECT_TRUE(c.remove_all);
  // The dice: Randomise; the preview switch: the cut flag.
  h.click(button("dice"));
  h.frame(c.body());
  EXPECT_EQ(c.action, st::ChainAction::randomise());
  EXPECT_FALSE(c.state.style_cut);
  // The first switch is the preview's. It shows the opposite of style_cut: on while the flag is
  // false, and a click sets the flag. The loop ends right after the new frame, so it does not go
  // on over the earlier frame's widgets.
  for (const auto& w : h.record().widgets())
    if (w.kind == "switch") {
      EXPECT_TRUE(w.on) << "on while the style is shown";
      h.click(w.rect);
      h.frame(c.body());
      break;
    }
  EXPECT_TRUE(c.state.style_cut);
}

// Draws a chain far longer than the view and checks that no vertex comes out bad.
TEST(ChainDraw, TenThousandEffectsAndLongNamesDrawNoBadVertex) {
  Harness h({500, 300});
  ASSERT_TRUE(h.ok());
  Chain c;
  // The remainder walks round the table of kinds, so all of them appear and all 10000 effects are
  // known.
  for (int i = 0; i < 10000; ++i) c.effects.push_back(fx(effects::KINDS[static_cast<std::size_t>(i) % effects::kKindCount].id.data()));
  // A kind of 500 letters that is not in the table, so it gets no row: the count below is 10000,
  // not 10001.
  c.effects.push_back(fx(std::string(500, 'z')));
  auto body = [&](gui::Ui& ui) {
    page(ui, {10, 10}, 460, [&] {
      c.rows.clear();
      st::style_effects(ui, c.effects, c.remove_all, c.action, c.state.style_cut);
      // The area is 240 high, yet rows also holds the cards outside the visible part.
      gui::scroll_area(ui, gui::Id::of("chaine"), 240.0f, [&] { st::effect_list(ui, c.effects, c.state, c.rows, c.action); });
    });
  };
  h.frames(2, body);
  EXPECT_EQ(c.rows.size(), 10000u);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

}  // namespace
