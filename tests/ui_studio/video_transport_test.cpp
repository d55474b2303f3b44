// The video scene's transport row: play/pause, the time, the timeline's
// zoom, the direction, the speed field, the looped extract and the framing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/studio/video_transport.h"
#include "studio_page.h"

namespace {
using testing_studio::has_text;
using testing_studio::page;
using testing_studio::find_kind;
using testing_studio::kNaN;

using gui::testing::Harness;
namespace st = ui::studio;
// Checks the video transport in two ways: tables of numbers go straight to its helper functions,
// and the drawn row is clicked, dragged and typed into through a harness. Row owns the clip, the
// framing and the view, and lends them to the transport while drawing, so an edit can be read from
// the Row after the next frame. Frames come first so that the widgets are recorded, then the
// input, then at least one more frame before the checks. NaN, infinite, negative and reversed
// values stand beside ordinary ones, because a stored record may hold them.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A video scene's records and the timeline's inputs, as the clip timeline hands them.
struct Row {
  ui::UiState state;
  bool paused = true;
  std::optional<project::Clip> clip;
  std::optional<project::Cadrage> cadrage;
  // `position` and `shown` are separate inputs. Tests that move the playhead set both, so their
  // result does not depend on which one a button reads.
  float position = 5.0f, shown = 5.0f, duration = 12.0f;
  bool in_project = true;
  // Row does not clear this between frames; a test that wants to see a second edit on its own sets
  // it back to false first.
  bool changed = false;
  float width = 1240.0f;
  void draw(gui::Ui& ui) {
    page(ui, {10, 10, 10 + width, 60}, [&] {
      st::TransportInputs in;
      in.shown = shown;
      in.position = position;
      in.duration = duration;
      in.in_project = in_project;
      // No stored view means the whole video, at least 1 s long. fmax returns its other operand
      // for a NaN, so durations of 0.6, 0 and NaN give 0..1, while an infinite one gives an
      // infinite end.
      in.view = state.clip_view.value_or(std::pair<float, float>{0.0f, std::fmax(duration, 1.0f)});
      // The address of the optional itself, so the transport can create a record where there is
      // none.
      in.clip = &clip;
      in.cadrage = &cadrage;
      st::video_transport(ui, state, paused, in, changed);
    });
  }
  // Captures `this`: the Row must stay alive and in place while the body is in use.
  Harness::Body body() {
    return [this](gui::Ui& ui) { draw(ui); };
  }
};

// The first widget of `kind` whatever its label, or null. Null is an expected answer too: the
// speed field is not recorded under its kind while it is being typed in.
const gui::WidgetRecord* kind_of(const Harness& h, std::string_view kind) {
  for (const auto& w : h.record().widgets())
    if (w.kind == kind) return &w;
  return nullptr;
}
// Needs an earlier frame in which the button was recorded, and draws the frame that handles the
// click. The ASSERT leaves just this helper, which must return void for it; the calling test goes
// on.
void click_button(Harness& h, Row& row, std::string_view label) {
  const gui::WidgetRecord* b = find_kind(h, "button", label);
  ASSERT_NE(b, nullptr) << label;
  h.click(b->rect, 0);
  h.frame(row.body());
}

// Fields not set here keep the defaults of project::Clip, so an expected clip can be written on
// one line and compared whole.
project::Clip clip(float start, float end, bool on, project::PlayMode mode = project::PlayMode::Avant,
                   float speed = 1.0f) {
  project::Clip c;
  c.start = start;
  c.end = end;
  c.on = on;
  c.mode = mode;
  c.speed = speed;
  return c;
}

// The language is shared by the whole process. The destructor puts it back even when an ASSERT
// leaves the test early; otherwise later tests would read labels with another decimal sign.
struct LangGuard {
  std::uint8_t was = i18n::LANGUE.load();
  ~LangGuard() { i18n::LANGUE = was; }
};

TEST(VideoTransport, TimesViewsAndExtractsAsNumbers) {
  // Seconds are cut, not rounded: 3599.9 stays under the hour and 65.7 gives 1:05. The hours
  // appear from 3600 on, and negative or NaN times read as zero.
  EXPECT_EQ(st::transport_time(3599.9f), "59:59");
  EXPECT_EQ(st::transport_time(3600.0f), "1:00:00");
  EXPECT_EQ(st::transport_time(-4.0f), "0:00");
  EXPECT_EQ(st::transport_time(kNaN), "0:00");
  EXPECT_EQ(st::transport_time(65.7f), "1:05");

  struct Zoom {
    std::pair<float, float> view;
    float at, factor, duration;
    std::pair<float, float> expected;
  };
  // The factor multiplies the width and the anchor keeps its place: 10..20 around 15 by 2 starts
  // at 15 - 5 × 2 = 5 and is 20 wide. In the third case the start is 10.5 - 0.5 × 0.5 = 10.25, and
  // the width of 0.5 is then raised to 1, giving 11.25 as the end. An anchor of 500 is held to 120
  // first, hence 120 - 20 × 2 = 80.
  const Zoom zooms[] = {
      {{10, 20}, 15, 2.0f, 7200, {5, 25}},   // "−" on a 2-hour video
      {{5, 25}, 15, 0.5f, 7200, {10, 20}},   // "+" from there
      {{10, 11}, 10.5f, 0.5f, 7200, {10.25f, 11.25f}},  // never under 1 s
      {{0, 1}, 0.3f, 2.0f, 0.6f, {0, 1}},    // a video of 0.6 s
      {{0, 1}, 0.3f, 0.5f, 0.6f, {0, 1}},
      {{0, 1}, 0.3f, 2.0f, kNaN, {0, 1}},    // unknown: as 1 s
      {{0, 1}, 0.3f, 2.0f, -1.0f, {0, 1}},
      {{100, 120}, 500, 2.0f, 7200, {80, 120}},  // the anchor held inside the view
      {{7100, 7200}, 7200, 2.0f, 7200, {7000, 7200}},
  };
  for (const Zoom& z : zooms) {
    const auto v = st::zoom_view(z.view, z.at, z.factor, z.duration);
    EXPECT_NEAR(v.first, z.expected.first, 1e-3) << z.view.first << " f" << z.factor;
    EXPECT_NEAR(v.second, z.expected.second, 1e-3) << z.view.first << " f" << z.factor;
  }
  // The extract with its margins: 5..12 → m = 1.55.
  const auto e = st::extract_view(clip(5, 12, true), 12.0f);
  EXPECT_NEAR(e.first, 1.9f, 1e-3);  // 3.45 with its width of 10.1, moved to end with the video
  EXPECT_NEAR(e.second, 12.0f, 1e-3);
  // Reversed, NaN and infinite extracts: the exact view is left open, but it must be finite and in
  // order, since the timeline is drawn from it.
  for (const project::Clip& bad : {clip(9, 3, true), clip(kNaN, 4, true), clip(0, kInf, true)}) {
    const auto v = st::extract_view(bad, 12.0f);
    EXPECT_TRUE(std::isfinite(v.first) && std::isfinite(v.second));
    EXPECT_LE(v.first, v.second);
  }

  struct Default {
    float at, duration, start, end;
  };
  // Ten seconds from the position, cut at the video's end. At 11.8 of 12 the start moves back to
  // 11.5 so that half a second remains. A duration of 0 or NaN sets no limit. For -3 the end is
  // counted before the start is raised to 0, hence 0..7.
  const Default defaults[] = {{5, 12, 5, 12}, {0, 12, 0, 10}, {11.8f, 12, 11.5f, 12}, {5, 0, 5, 15},
                              {5, kNaN, 5, 15}, {-3, 12, 0, 7}, {kNaN, 1e9f, 0, 10}, {0.2f, 0.6f, 0.1f, 0.6f}};
  for (const Default& d : defaults) {
    const auto [s, en] = st::default_extract(d.at, d.duration);
    EXPECT_NEAR(s, d.start, 1e-3) << d.at << " of " << d.duration;
    EXPECT_NEAR(en, d.end, 1e-3) << d.at << " of " << d.duration;
  }

  struct Speed {
    std::optional<project::Clip> c;
    float shown;
  };
  // The speed shown lies within 0.25 to 3: 100 reads as 3 and 0 as 0.25. A missing clip or a NaN
  // reads as 1.
  const Speed speeds[] = {{std::nullopt, 1.0f}, {clip(0, 1, false, project::PlayMode::Avant, kNaN), 1.0f},
                          {clip(0, 1, false, project::PlayMode::Avant, 100.0f), 3.0f},
                          {clip(0, 1, false, project::PlayMode::Avant, 0.0f), 0.25f},
                          {clip(0, 1, false, project::PlayMode::Avant, 1.5f), 1.5f}};
  for (const Speed& s : speeds) EXPECT_EQ(st::shown_speed(s.c), s.shown);
}

TEST(VideoTransport, TheExtractSwitchCreatesMovesAndTurnsOff) {
  struct Case {
    const char* what;
    std::optional<project::Clip> before;
    float at;
    project::Clip after;
  };
  // Turning on outside the extract moves it to the position with its length, mode and speed: 5..12
  // at 3 becomes 3..10. Inside, the times stay. A length of 8 from 10 would reach 18 and is cut at
  // 12. Turning off changes the flag alone, so the times are there for the next time.
  const Case cases[] = {
      {"none at 0:05", std::nullopt, 5.0f, clip(5, 12, true, project::PlayMode::AllerRetour)},
      {"off, outside", clip(5, 12, false, project::PlayMode::Arriere, 2.0f), 3.0f,
       clip(3, 10, true, project::PlayMode::Arriere, 2.0f)},
      {"off, inside", clip(5, 12, false), 7.0f, clip(5, 12, true)},
      {"off, after, limited", clip(1, 9, false), 10.0f, clip(10, 12, true)},
      {"on", clip(5, 12, true), 3.0f, clip(5, 12, false)},
  };
  for (const Case& c : cases) {
    // toggle_extract edits its argument in place, so each case works on a copy.
    std::optional<project::Clip> x = c.before;
    st::toggle_extract(x, c.at, 12.0f);
    ASSERT_TRUE(x.has_value()) << c.what;
    EXPECT_EQ(*x, c.after) << c.what << ": " << x->start << ".." << x->end;
  }
  // Through the row: the label and the switch do the same; the extract's times show.
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  Row row;
  h.frames(2, row.body());
  ASSERT_NE(find_kind(h, "switch", "boucle"), nullptr);
  EXPECT_FALSE(find_kind(h, "switch", "boucle")->on);
  EXPECT_FALSE(has_text(h, "0:05 \u2192 0:12"));
  h.click(find_kind(h, "label_button", "Choisir un extrait")->rect);
  h.frame(row.body());
  ASSERT_TRUE(row.clip.has_value());
  EXPECT_EQ(*row.clip, clip(5, 12, true, project::PlayMode::AllerRetour));
  EXPECT_TRUE(row.changed);
  EXPECT_TRUE(has_text(h, "0:05 \u2192 0:12"));
  // This zoom button is there while the extract is on and goes away with it, as the check after
  // the second click shows.
  EXPECT_NE(find_kind(h, "button", "Extrait"), nullptr);
  // Cleared so that turning off must report a change of its own.
  row.changed = false;
  h.click(find_kind(h, "switch", "boucle")->rect);
  h.frame(row.body());
  EXPECT_FALSE(row.clip->on);
  EXPECT_TRUE(row.changed);
  EXPECT_EQ(find_kind(h, "button", "Extrait"), nullptr);
  EXPECT_EQ(find_kind(h, "button", "Début ici"), nullptr);
}

TEST(VideoTransport, DirectionAndLoopEnds) {
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  {
    Row row;
    h.frames(2, row.body());
    click_button(h, row, "Avant");  // already the mode: nothing
    EXPECT_FALSE(row.clip.has_value());
    EXPECT_FALSE(row.changed);
    click_button(h, row, "Arrière");
    ASSERT_TRUE(row.clip.has_value());
    // The direction needs a record to be stored in, so one is made with the default extract at the
    // position, 5..12, but its loop stays off.
    EXPECT_EQ(*row.clip, clip(5, 12, false, project::PlayMode::Arriere));
    EXPECT_TRUE(row.changed);
    click_button(h, row, "Aller-retour");
    EXPECT_EQ(row.clip->mode, project::PlayMode::AllerRetour);
  }
  struct End {
    const char* button;
    float at;
    project::Clip expected;
  };
  // A press that would bring the ends too close is dropped, not adjusted: 0.2 s between them is
  // refused, while exactly 0.25 s is accepted.
  const End ends[] = {
      {"Début ici", 11.9f, clip(5, 12, true)},  // 0.1 s before the end
      {"Début ici", 8.0f, clip(8, 12, true)},
      {"Fin ici", 5.2f, clip(5, 12, true)},     // 0.2 s after the start: not more
      {"Fin ici", 5.25f, clip(5, 5.25f, true)},
  };
  for (const End& e : ends) {
    Row row;
    row.clip = clip(5, 12, true);
    row.position = row.shown = e.at;
    h.frames(2, row.body());
    click_button(h, row, e.button);
    EXPECT_EQ(*row.clip, e.expected) << e.button << " at " << e.at << ": " << row.clip->start << ".." << row.clip->end;
    // A refused press must not mark the scene as changed either.
    EXPECT_EQ(row.changed, !(e.expected == clip(5, 12, true))) << e.button << " at " << e.at;
  }
}

TEST(VideoTransport, TheSpeedFieldReadsTypedDragsAndResets) {
  // The first labels below expect a decimal comma; the test ends in English, so the former
  // language has to be put back.
  LangGuard lang;
  struct Case {
    const char* typed;
    std::optional<float> speed;  // none: nothing written
  };
  // A comma or a point is read, with or without a leading x or ×. Finite numbers are brought into
  // the range, so 5 gives 3 and 0.01 gives 0.25. Text that gives no finite number leaves the speed
  // at 1.
  const Case cases[] = {{"x1,5", 1.5f}, {"\u00d7 1.5", 1.5f}, {"5", 3.0f}, {"0.01", 0.25f},
                        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt}, {"abc", std::nullopt}};
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  for (const Case& c : cases) {
    Row row;
    row.clip = clip(2, 8, false);
    h.frames(30, row.body());  // half a second: the last case's click is no double click with this one
    const gui::WidgetRecord* field = kind_of(h, "speed_field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->label, "\u00d7 1,00");
    h.click(field->rect);
    h.frames(2, row.body());
    h.text(c.typed);
    // A frame of its own, so the field has taken the text before Return arrives.
    h.frame(row.body());
    h.key(SDLK_RETURN);
    h.frame(row.body());
    h.frame(row.body());
    EXPECT_EQ(row.clip->speed, c.speed.value_or(1.0f)) << c.typed;
    EXPECT_EQ(row.changed, c.speed.has_value() && *c.speed != 1.0f) << c.typed;
    // The field is recorded under this kind again once typing has ended, after refused text as
    // well.
    ASSERT_NE(kind_of(h, "speed_field"), nullptr) << "the field is shown again after " << c.typed;
  }
  // Without a clip, a speed other than 1 makes one: forward, not looped.
  {
    Row row;
    h.frames(30, row.body());
    h.click(kind_of(h, "speed_field")->rect);
    h.frames(2, row.body());
    h.text("2");
    h.frame(row.body());
    h.key(SDLK_RETURN);
    h.frames(2, row.body());
    ASSERT_TRUE(row.clip.has_value());
    // The times come from the default extract at position 5 of 12, as when a direction makes the
    // clip.
    EXPECT_EQ(*row.clip, clip(5, 12, false, project::PlayMode::Avant, 2.0f));
  }
  // Dragged: 0.05 a point; a double click: 1.
  {
    Row row;
    row.clip = clip(2, 8, false, project::PlayMode::Avant, 2.0f);
    h.frames(30, row.body());
    const gui::Rect r = kind_of(h, "speed_field")->rect;
    // Ten points to the left at 0.05 a point take 0.5 off: 2.0 becomes 1.5.
    h.drag({r.cx(), r.cy()}, {r.cx() - 10.0f, r.cy()}, 5);
    h.frame(row.body());
    EXPECT_NEAR(row.clip->speed, 1.5f, 1e-4);
    EXPECT_TRUE(row.changed);
    // The drag ended 10 points to the left, so the pointer returns to the field's centre for the
    // double click.
    h.move(r.cx(), r.cy());
    h.frame(row.body());
    h.double_press();
    h.frame(row.body());
    h.release();
    h.frames(2, row.body());
    EXPECT_EQ(row.clip->speed, 1.0f);
    ASSERT_NE(kind_of(h, "speed_field"), nullptr);  // not typing after the double click
    // A click, then a second press soon after on the typing field: reset too.
    row.clip->speed = 2.0f;
    // Lets the double click above grow old, so the next click counts as a single one and opens the
    // typing field.
    h.frames(30, row.body());
    h.click(kind_of(h, "speed_field")->rect);
    h.frame(row.body());
    // Null here means that the field is being typed in, which the second press needs.
    ASSERT_EQ(kind_of(h, "speed_field"), nullptr);
    h.double_press();  // the second press of a double click
    h.frame(row.body());
    h.release();
    h.frames(2, row.body());
    EXPECT_EQ(row.clip->speed, 1.0f);
    ASSERT_NE(kind_of(h, "speed_field"), nullptr);
  }
  // A stored NaN shows 1 and a stored 100 shows 3, neither written back.
  for (float stored : {kNaN, 100.0f}) {
    Row row;
    row.clip = clip(2, 8, false, project::PlayMode::Avant, stored);
    h.frames(3, row.body());
    EXPECT_EQ(kind_of(h, "speed_field")->label, std::isnan(stored) ? "\u00d7 1,00" : "\u00d7 3,00");
    EXPECT_FALSE(row.changed);
    // NaN is not equal to itself, so the stored value is compared through isnan.
    EXPECT_EQ(std::isnan(row.clip->speed), std::isnan(stored));
  }
  // The decimal sign follows the language at drawing time: 1,50 becomes 1.50.
  i18n::LANGUE = i18n::EN;
  Row row;
  row.clip = clip(2, 8, false, project::PlayMode::Avant, 1.5f);
  h.frames(2, row.body());
  EXPECT_EQ(kind_of(h, "speed_field")->label, "\u00d7 1.50");
}

TEST(VideoTransport, ZoomButtonsSetTheTimelineView) {
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  Row row;
  row.duration = 7200.0f;
  row.position = row.shown = 15.0f;
  // The position 15 is the middle of this view, so both zoom buttons keep it centred: 5..25, then
  // 10..20 again.
  row.state.clip_view = std::pair<float, float>{10.0f, 20.0f};
  h.frames(2, row.body());
  click_button(h, row, "\u2212");
  ASSERT_TRUE(row.state.clip_view.has_value());
  EXPECT_NEAR(row.state.clip_view->first, 5.0f, 1e-3);
  EXPECT_NEAR(row.state.clip_view->second, 25.0f, 1e-3);
  click_button(h, row, "+");
  EXPECT_NEAR(row.state.clip_view->first, 10.0f, 1e-3);
  EXPECT_NEAR(row.state.clip_view->second, 20.0f, 1e-3);
  click_button(h, row, "Tout");
  // The whole video is stored as no view rather than 0..7200, so the view goes on following the
  // duration.
  EXPECT_FALSE(row.state.clip_view.has_value());
  row.clip = clip(100, 120, true);
  // The "Extrait" button is drawn just while an extract is on, so it has to be recorded before it
  // can be clicked.
  h.frames(2, row.body());
  click_button(h, row, "Extrait");
  ASSERT_TRUE(row.state.clip_view.has_value());
  // The margin is 3.5 s for this extract of 20 s and 1.55 s for the earlier one of 7 s: both equal
  // 0.5 s plus 0.15 of the length.
  EXPECT_NEAR(row.state.clip_view->first, 96.5f, 1e-3);
  EXPECT_NEAR(row.state.clip_view->second, 123.5f, 1e-3);
  EXPECT_FALSE(row.changed);  // the view is no record of the scene
}

TEST(VideoTransport, FramingButtonsWriteTheRecord) {
  struct Case {
    const char* button;
    std::optional<project::Cadrage> before;
    std::optional<project::Cadrage> after;
  };
  project::Cadrage framed;
  framed.entiere = true;
  framed.x = 0.2f;
  framed.y = 0.9f;
  framed.zoom = 2.5f;
  project::Cadrage recentred = framed;
  recentred.x = recentred.y = 0.5f;
  recentred.zoom = 1.0f;
  project::Cadrage whole;
  whole.entiere = true;
  // A button writes when the result differs from what is shown. "Remplir" on a missing record
  // leaves it missing, but on a whole framing it leaves a default record in place instead of
  // removing it.
  const Case cases[] = {
      {"Recentrer", framed, recentred},          // "Entière" kept
      {"Recentrer", std::nullopt, std::nullopt}, // the values shown already: nothing written
      {"Entière", std::nullopt, whole},
      {"Remplir", std::nullopt, std::nullopt},
      {"Remplir", whole, project::Cadrage{}},
  };
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  for (const Case& c : cases) {
    Row row;
    row.cadrage = c.before;
    h.frames(2, row.body());
    EXPECT_TRUE(has_text(h, c.before && c.before->zoom == 2.5f ? "250 %" : "100 %")) << c.button;
    click_button(h, row, c.button);
    EXPECT_EQ(row.cadrage, c.after) << c.button;
    // Comparing the optionals also counts a record that appears, even if its values are near the
    // defaults.
    EXPECT_EQ(row.changed, c.before != c.after) << c.button;
  }
  // Laid out from the right end: "Recentrer" last, at the row's right edge.
  Row row;
  h.frames(2, row.body());
  const gui::WidgetRecord* r = find_kind(h, "button", "Recentrer");
  const gui::WidgetRecord* fill = find_kind(h, "button", "Remplir");
  ASSERT_TRUE(r && fill);
  // The page starts at x = 10, so the right edge is 10 + 1240 = 1250.
  EXPECT_NEAR(r->rect.x1, 10.0f + row.width, 1.0f);
  EXPECT_LT(fill->rect.x1, r->rect.x0);
  EXPECT_TRUE(has_text(h, "100 %"));
}

TEST(VideoTransport, PlayButtonAndASceneOutsideTheProject) {
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  Row row;
  // Outside the project the row offers a hint in place of the extract, direction, speed and
  // framing controls; playing and zooming still work.
  row.in_project = false;
  row.duration = 0.0f;
  row.shown = -2.0f;
  h.frames(2, row.body());
  EXPECT_TRUE(has_text(h, "Ajoutez la vidéo à une playlist pour boucler un extrait."));
  // The negative time reads as 0:00, and a duration of 0 shows as an ellipsis because it is not
  // known.
  EXPECT_TRUE(has_text(h, "0:00 / \u2026"));
  for (const char* gone : {"Avant", "Arrière", "Recentrer", "Remplir"}) EXPECT_EQ(find_kind(h, "button", gone), nullptr);
  EXPECT_EQ(kind_of(h, "speed_field"), nullptr);
  const gui::WidgetRecord* play = kind_of(h, "play");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->label, "Lecture (P)");
  h.click(play->rect);
  h.frame(row.body());
  EXPECT_FALSE(row.paused);
  EXPECT_EQ(kind_of(h, "play")->label, "Pause (P)");
  click_button(h, row, "+");
  ASSERT_TRUE(row.state.clip_view.has_value());  // zoom works, as for a 1 s video
  // The view cannot go under 1 s, so "+" leaves 0..1 but now stores it.
  EXPECT_EQ(*row.state.clip_view, (std::pair<float, float>{0.0f, 1.0f}));
  EXPECT_FALSE(row.clip.has_value());
  EXPECT_FALSE(row.cadrage.has_value());
  EXPECT_FALSE(row.changed);
}

TEST(VideoTransport, PixelsOfTheDiscTheSwitchAndTheTime) {
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  Row row;
  row.clip = clip(5, 12, true);
  h.move(1270, 75);  // the pointer away from the disc: not hovered
  h.frames(30, row.body());  // the switch's knob settled
  const gui::Rect disc = kind_of(h, "play")->rect;
  // Coordinates are cut to whole pixels, and the first three bytes are compared exactly, so sample
  // points must lie well inside a flat colour.
  auto px = [&](float x, float y) {
    const std::uint8_t* p = h.picture().pixel(static_cast<int>(x), static_cast<int>(y));
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The disc's light ring and the dark triangle at its centre.
  EXPECT_EQ(px(disc.cx(), disc.y0 + 3.0f), (std::array<int, 3>{233, 231, 226}));
  EXPECT_EQ(px(disc.cx(), disc.cy()), (std::array<int, 3>{11, 11, 12}));
  // The orange track right of the switch's knob, left of its end.
  const gui::Rect sw = find_kind(h, "switch", "boucle")->rect;
  EXPECT_EQ(px(sw.x0 + 4.0f, sw.cy()), (std::array<int, 3>{255, 154, 31}));
  // The time label is orange.
  bool orange = false;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "0:05 / 0:12") orange = s.colour == gui::Colour(255, 154, 31);
  EXPECT_TRUE(orange);
  // Playing: the two bars leave the centre light, dark 3 points each side.
  row.paused = false;
  // The disc has not moved, so its rectangle from the paused frames still serves.
  h.frames(2, row.body());
  EXPECT_EQ(px(disc.cx() - 3.0f, disc.cy()), (std::array<int, 3>{11, 11, 12}));
  EXPECT_EQ(px(disc.cx(), disc.cy()), (std::array<int, 3>{233, 231, 226}));
}

TEST(VideoTransport, BadInputsDrawFiniteShapes) {
  Harness h({1280, 80});
  ASSERT_TRUE(h.ok());
  // Five durations with three clips make 15 rows, each new so that a view stored by one case
  // cannot help the next.
  for (float d : {0.0f, -1.0f, kNaN, 1e9f, kInf}) {
    for (const std::optional<project::Clip>& c :
         {std::optional<project::Clip>{}, std::optional<project::Clip>(clip(9, 3, true)),
          std::optional<project::Clip>(clip(kNaN, kInf, true, project::PlayMode::AllerRetour, kNaN))}) {
      Row row;
      row.duration = d;
      row.clip = c;
      row.position = row.shown = kNaN;
      h.frames(2, row.body());
      EXPECT_EQ(h.bad_vertices(), 0u) << d;
      click_button(h, row, "\u2212");
      ASSERT_TRUE(row.state.clip_view.has_value());
      // For an infinite duration the view handed in already ends at infinity, and the position is
      // NaN; the zoom must still store finite numbers, since later frames are drawn from them.
      EXPECT_TRUE(std::isfinite(row.state.clip_view->first) && std::isfinite(row.state.clip_view->second)) << d;
      // Turns the bad extract on or off, or creates one from a NaN position, and the frame after
      // it must again draw finite shapes.
      h.click(find_kind(h, "label_button", "Choisir un extrait")->rect);
      h.frame(row.body());
      EXPECT_EQ(h.bad_vertices(), 0u) << d;
    }
  }
  Row narrow;
  // Far narrower than the controls, which puts the layout from the right end under strain: no
  // shape may get bad coordinates.
  narrow.width = 1.0f;
  narrow.clip = clip(5, 12, true);
  h.frames(3, narrow.body());
  EXPECT_EQ(h.bad_vertices(), 0u);
}

}  // namespace
