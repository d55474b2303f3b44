// The clip timeline: its ruler, slots and frame requests, the loop, the
// view's zoom and scroll, and what it paints, over a fake grabber that
// answers at once, fails, sends pictures of the wrong size or never answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "media/grabber.h"
#include "media/stream.h"
#include "project/scene.h"
#include "ui/mod/clip_timeline.h"
#include "ui/mod/setup.h"
#include "ui/state/ui_state.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ClipTimeline, RulerStepsMinorTicksAndLabels) {
  struct Row {
    double length, width;
    double step;
    int minor;
  };
  const Row rows[] = {
      {1, 900, 0.1, 4},     {3, 900, 0.5, 5},        {10, 900, 1, 4},          {60, 900, 10, 4},
      {600, 900, 60, 5},    {7200, 900, 900, 5},     {72000, 900, 7200, 5},
      // Past the largest step: whole multiples of it, never more ticks than fit.
      {1e9, 900, 7200.0 * std::ceil(1e9 * 90 / 900 / 7200), 5}, {10, 1, 900, 5},
  };
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(ui::timeline_step(r.length, r.width, 90.0), r.step) << r.length << " / " << r.width;
    EXPECT_EQ(ui::minor_steps(ui::timeline_step(r.length, r.width, 90.0)), r.minor) << r.length;
  }
  struct Label {
    double t;
    bool tenths;
    const char* text;
  };
  const Label labels[] = {{0, false, "0:00"},         {5.7, false, "0:05"},     {65.25, true, "1:05.3"},
                          {59.96, true, "0:59.9"},    {3599, false, "59:59"},   {3725, false, "1:02:05"},
                          {36000, false, "10:00:00"}, {kNaN, false, "0:00"}};
  for (const Label& l : labels) EXPECT_EQ(ui::timeline_label(l.t, l.tenths), l.text) << l.t;
}

TEST(ClipTimeline, TheViewIsClampedToTheVideo) {
  struct Row {
    double start, length;
    float duration;
    std::pair<float, float> want;
  };
  const Row rows[] = {
      {-5, 0.2, 100, {0, 1}},      {99.5, 10, 100, {90, 100}}, {0, 1e6, 100, {0, 100}},
      {0, 1, 0.6f, {0, 1}},        {3, 2, 0.6f, {0, 1}},       {kNaN, kNaN, 100, {0, 100}},
      {0, 5, kInf, {0, 1}},        {0, 5, -1, {0, 1}},
  };
  for (const Row& r : rows) {
    const auto v = ui::studio::clamp_view(r.start, r.length, r.duration);
    EXPECT_FLOAT_EQ(v.first, r.want.first) << r.start << " " << r.length << " " << r.duration;
    EXPECT_FLOAT_EQ(v.second, r.want.second) << r.start << " " << r.length << " " << r.duration;
  }
  EXPECT_EQ(ui::clip_view_in_use(std::nullopt, 0.6f), (std::pair<float, float>{0, 1}));
  // TIRLUNE_TL_VIEW "2.5,7" on a 100-second video, and past the end of a 5-second one.
  std::optional<std::pair<float, float>> view;
  ui::apply_clip_view("2.5,7", view);
  EXPECT_EQ(ui::clip_view_in_use(view, 100), (std::pair<float, float>{2.5f, 7}));
  EXPECT_EQ(ui::clip_view_in_use(view, 5), (std::pair<float, float>{0.5f, 5}));
}

TEST(ClipTimeline, SlotKeysAndTheirRequestOrder) {
  std::vector<ui::ClipSlot> slots;
  // A 0.6-second video: slots of 0.5 s, the second one's key D - 0.1.
  ui::clip_slots(0, 1, 0.6f, 900, slots);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].key, 250u);
  EXPECT_EQ(slots[1].key, 500u);
  // 10 s on 1000 points: slots of 5 s (250.67 points of 100 per second).
  ui::clip_slots(3, 13, 60, 1000, slots);
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].key, 2500u);
  EXPECT_EQ(slots[2].key, 12500u);
  // The keys nearest the view's middle (8 s) come last: they are grabbed first.
  std::vector<std::uint32_t> keys = {2500, 7500, 12500, 17500};
  ui::request_order(keys, 3, 13);
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{17500, 2500, 12500, 7500}));
  // Durations that are not known give no slot; a huge one a bounded count.
  for (float d : {0.0f, -1.0f, kNaN, kInf}) {
    ui::clip_slots(0, 1, d, 900, slots);
    EXPECT_TRUE(slots.empty()) << d;
  }
  ui::clip_slots(0, 1e9f, 1e9f, 900, slots);
  EXPECT_LE(slots.size(), 6u);
  ui::clip_slots(0, 1e9f, 1e9f, 1, slots);
  EXPECT_LE(slots.size(), 2u);
}

TEST(ClipTimeline, CtrlClickPlacesTheLoop) {
  struct Row {
    const char* what;
    std::optional<project::Clip> current;
    float t;
    float start, end;
  };
  project::Clip four;
  four.on = false;
  four.start = 10;
  four.end = 14;
  four.speed = 2.0f;
  four.mode = project::PlayMode::Arriere;
  const Row rows[] = {
      {"3 s before the end, no loop", std::nullopt, 97, 97, 100},
      {"0.2 s before the end", std::nullopt, 99.8f, 99.5f, 100},
      {"the current loop's length", four, 50, 50, 54},
      {"before the start", std::nullopt, -20, 0, 10},
  };
  for (const Row& r : rows) {
    const project::Clip c = ui::loop_at(r.current, r.t, 100);
    EXPECT_FLOAT_EQ(c.start, r.start) << r.what;
    EXPECT_FLOAT_EQ(c.end, r.end) << r.what;
    EXPECT_TRUE(c.on) << r.what;
    EXPECT_EQ(c.speed, r.current ? 2.0f : 1.0f) << r.what;
    EXPECT_EQ(c.mode, r.current ? project::PlayMode::Arriere : project::PlayMode::AllerRetour) << r.what;
  }
}

// A grabber that answers at once (a picture of one colour per key), fails,
// sends a picture of the wrong size, or never answers; like the real one it
// ignores a pair it already has.
struct FakeGrabber {
  enum class Mode { AtOnce, Fail, WrongSize, Never } mode = Mode::AtOnce;
  std::vector<std::pair<std::string, std::uint32_t>> asked;
  std::set<std::pair<std::string, std::uint32_t>> waiting;
  std::vector<media::GrabResult> ready;
  std::vector<std::string> kept;
  ui::FrameSource source() {
    return {[this](const std::string& path, std::uint32_t ms) {
              asked.emplace_back(path, ms);
              if (!waiting.insert({path, ms}).second) return;
              media::GrabResult r{path, ms, std::nullopt};
              if (mode == Mode::AtOnce) r.picture = std::vector<std::uint8_t>(media::kGrabBytes, 255);
              if (mode == Mode::WrongSize) r.picture = std::vector<std::uint8_t>(100, 255);
              if (mode != Mode::Never) ready.push_back(std::move(r));
            },
            [this] {
              std::vector<media::GrabResult> out;
              out.swap(ready);
              for (const auto& r : out) waiting.erase({r.path, r.ms});
              return out;
            },
            [this](std::string_view keep) {
              kept.emplace_back(keep);
              std::erase_if(waiting, [&](const auto& w) { return w.first != keep; });
            }};
  }
  std::size_t times_asked(std::uint32_t ms) const {
    return static_cast<std::size_t>(std::count_if(asked.begin(), asked.end(), [&](const auto& a) { return a.second == ms; }));
  }
};

// The timeline in the bottom panel of a 1000 x 300 window, on a 60-second video.
struct Timeline {
  gui::testing::Harness h{{1000, 300}};
  ui::UiState state;
  media::VideoCtl video;
  FakeGrabber grabber;
  ui::FrameSource source = grabber.source();
  project::SceneDef scene;
  bool with_scene = true;
  bool paused = false;
  ui::ClipTimelineRects rects;
  bool changed = false;
  explicit Timeline(float duration = 60.0f, FakeGrabber::Mode mode = FakeGrabber::Mode::AtOnce) {
    grabber.mode = mode;
    video.path = "/videos/a.mp4";
    video.duration = duration;
    video.position = 20.0f;
    scene.id = "s1";
    // The harness lays the window out in its first frame: the timeline has its width from the second.
    frame();
    frame();
    grabber.asked.clear();
    frame();
  }
  // The keys of the slots in view.
  std::vector<std::uint32_t> keys() const {
    std::vector<ui::ClipSlot> sl;
    const auto [s, e] = view();
    ui::clip_slots(s, e, video.duration, rects.strip.width(), sl);
    std::vector<std::uint32_t> out;
    for (const auto& c : sl) out.push_back(c.key);
    return out;
  }
  // In the window's bottom panel, as the Studio lays it out.
  void frame() {
    h.frame([&](gui::Ui& ui) {
      const gui::PanelSpec spec{gui::Side::Bottom, "frise_video", 255.0f, 0.0f, 255.0f, false,
                                gui::Colour(20, 20, 22), gui::Vec2{18.0f, 9.0f}, std::nullopt};
      gui::panel(ui, spec, [&] {
        changed = ui::clip_timeline(ui, state, video, source, with_scene ? &scene : nullptr, paused, &rects);
      });
    });
  }
  std::pair<float, float> view() const { return ui::clip_view_in_use(state.clip_view, video.duration); }
  float x_of(float t) const {
    const auto [s, e] = view();
    return rects.strip.x0 + (t - s) / (e - s) * rects.strip.width();
  }
  void loop(float start, float end) {
    project::Clip c;
    c.on = true;
    c.start = start;
    c.end = end;
    scene.clip = c;
  }
  bool pixel_near(float x, float y, int r, int g, int b, int tol) {
    const std::uint8_t* px = h.picture().pixel(static_cast<int>(x), static_cast<int>(y));
    return std::abs(px[0] - r) <= tol && std::abs(px[1] - g) <= tol && std::abs(px[2] - b) <= tol;
  }
};

TEST(ClipTimelineFrames, AnsweredFramesShowFailuresStayEmptyAndAreNotAskedAgain) {
  Timeline t;
  const std::vector<std::uint32_t> keys = t.keys();
  ASSERT_GE(keys.size(), 1u);
  t.frame();
  ASSERT_EQ(t.state.clip_frames.frames.size(), keys.size());
  EXPECT_TRUE(t.h.ui().textures().get("tl" + std::to_string(keys[0])));
  t.frame();
  // A frame of white tinted (200, 200, 200) in the first slot.
  EXPECT_TRUE(t.pixel_near(t.x_of(3), t.rects.strip.cy(), 200, 200, 200, 3));
  EXPECT_TRUE(t.grabber.asked.empty()) << "nothing asked again";

  for (FakeGrabber::Mode m : {FakeGrabber::Mode::Fail, FakeGrabber::Mode::WrongSize}) {
    Timeline f(60.0f, m);
    f.frame();
    f.frame();
    f.frame();
    ASSERT_EQ(f.state.clip_frames.frames.size(), f.keys().size());
    for (const auto& [key, tex] : f.state.clip_frames.frames) EXPECT_FALSE(tex) << key;
    EXPECT_LE(f.grabber.times_asked(f.keys()[0]), 1u) << "a failure mark is not asked for again";
    // The strip's background shows.
    EXPECT_TRUE(f.pixel_near(f.x_of(3), f.rects.strip.cy(), 11, 11, 12, 3));
  }
  // Never answered: the slot keeps its faint white and stays asked for.
  Timeline n(60.0f, FakeGrabber::Mode::Never);
  n.frame();
  EXPECT_TRUE(n.state.clip_frames.frames.empty());
  EXPECT_GE(n.grabber.times_asked(n.keys()[0]), 1u);
}

TEST(ClipTimelineFrames, AnotherVideoEmptiesTheCacheAndAnOldVideosAnswerIsDropped) {
  Timeline t;
  t.frame();
  const std::uint32_t first = t.keys()[0];
  ASSERT_EQ(t.state.clip_frames.frames.size(), t.keys().size());
  t.video.path = "/videos/b.mp4";
  t.frame();
  EXPECT_EQ(t.grabber.kept.back(), "/videos/b.mp4");
  EXPECT_EQ(t.state.clip_frames.source, "/videos/b.mp4");
  // An answer of the first video arriving now is dropped.
  t.grabber.ready.push_back({"/videos/a.mp4", 99000, std::vector<std::uint8_t>(media::kGrabBytes, 9)});
  t.frame();
  EXPECT_EQ(t.state.clip_frames.frames.count(99000), 0u);
  // Back to the first: its frames are asked for and shown again.
  const std::size_t before = t.grabber.times_asked(first);
  t.video.path = "/videos/a.mp4";
  t.frame();
  t.frame();
  EXPECT_GT(t.grabber.times_asked(first), before);
  EXPECT_EQ(t.state.clip_frames.source, "/videos/a.mp4");
  ASSERT_TRUE(t.state.clip_frames.frames.count(first));
  EXPECT_TRUE(t.state.clip_frames.frames.at(first));
}

TEST(ClipTimelineFrames, The601stEntryEmptiesTheCache) {
  Timeline t;
  t.frame();
  for (std::uint32_t k = 0; t.state.clip_frames.frames.size() < 600; ++k) t.state.clip_frames.frames[100000 + k] = std::nullopt;
  t.grabber.ready.push_back({"/videos/a.mp4", 90000, std::nullopt});
  t.frame();
  EXPECT_TRUE(t.state.clip_frames.frames.empty());
  EXPECT_FALSE(t.h.ui().textures().get("tl" + std::to_string(t.keys()[0])));
  t.frame();  // asked again
  t.frame();  // answered
  EXPECT_EQ(t.state.clip_frames.frames.size(), t.keys().size()) << "the visible frames asked for again";
}

TEST(ClipTimelineView, ZoomScrollKeysAndTheOverviewBar) {
  // Ctrl+wheel in on a 2-hour video stops at 1 s, out at the whole video.
  Timeline t(7200);
  t.h.move(t.rects.strip.cx(), t.rects.strip.cy());
  t.frame();
  t.h.key_down(SDLK_LCTRL, KMOD_LCTRL);
  for (int i = 0; i < 200; ++i) {
    t.h.wheel(0, 1);
    t.frame();
  }
  EXPECT_FLOAT_EQ(t.view().second - t.view().first, 1.0f);
  for (int i = 0; i < 300; ++i) {
    t.h.wheel(0, -1);
    t.frame();
  }
  EXPECT_EQ(t.view(), (std::pair<float, float>{0, 7200}));
  t.h.key_up(SDLK_LCTRL);

  // Keys: Plus halves, Minus doubles, both halve; about the playhead.
  Timeline k;
  k.state.clip_view = std::pair{10.0f, 30.0f};
  struct Key {
    std::vector<SDL_Keycode> keys;
    float length;
  };
  for (const Key& row : {Key{{SDLK_PLUS}, 10}, Key{{SDLK_EQUALS}, 5}, Key{{SDLK_MINUS}, 10}, Key{{SDLK_MINUS, SDLK_EQUALS}, 5}}) {
    for (SDL_Keycode key : row.keys) k.h.key(key);
    k.frame();
    EXPECT_FLOAT_EQ(k.view().second - k.view().first, row.length);
    EXPECT_LE(k.view().first, 20.0f);
    EXPECT_GE(k.view().second, 20.0f);
  }

  // A plain wheel scrolls by its points; a sideways scroll larger than the vertical wins.
  Timeline s;
  s.state.clip_view = std::pair{10.0f, 20.0f};
  s.h.move(s.rects.strip.cx(), s.rects.strip.cy());
  s.frame();
  const float W = s.rects.strip.width();
  s.h.wheel(0, -1);  // 50 points down: the view moves later by 50 / W of its length
  s.frame();
  EXPECT_NEAR(s.view().first, 10.0f + 50.0f / W * 10.0f, 1e-3f);
  const float before = s.view().first;
  s.h.wheel(2, 1);
  s.frame();
  EXPECT_NEAR(s.view().first, before - 100.0f / W * 10.0f, 1e-3f);
  // A secondary-button drag follows the pointer.
  const float at = s.view().first;
  s.h.drag({s.rects.strip.cx(), s.rects.strip.cy()}, {s.rects.strip.cx() - 100, s.rects.strip.cy()}, 4, 1);
  EXPECT_NEAR(s.view().first, at + 100.0f / W * 10.0f, 0.05f);
  // A press on the overview bar centres the view there, its length kept.
  s.h.click_at(s.rects.bar.x0 + 0.75f * s.rects.bar.width(), s.rects.bar.cy());
  EXPECT_NEAR((s.view().first + s.view().second) / 2, 45.0f, 0.1f);
  EXPECT_NEAR(s.view().second - s.view().first, 10.0f, 1e-4f);
  // The tooltip over the strip: the time under the pointer, without tenths.
  s.h.move(s.x_of(42.4f), s.rects.strip.cy());
  s.frame();
  s.frame();
  EXPECT_TRUE(s.h.record().find("0:42"));
}

TEST(ClipTimelineLoop, ScrubHandlesAndCtrlClick) {
  Timeline t;
  t.loop(10, 20);
  t.frame();
  // A press within 16 points of the loop start in the ruler scrubs; in the strip it takes the handle.
  const float ruler_y = t.rects.area.y0 + 5, strip_y = t.rects.strip.cy();
  t.h.drag({t.x_of(10) + 10, ruler_y}, {t.x_of(30), ruler_y}, 4);
  ASSERT_TRUE(t.video.seek);
  EXPECT_NEAR(*t.video.seek, 30.0f, 0.1f);
  EXPECT_FLOAT_EQ(t.scene.clip->start, 10.0f);
  EXPECT_FALSE(t.state.clip_drag);
  t.video.seek.reset();
  t.h.drag({t.x_of(10) + 10, strip_y}, {t.x_of(5), strip_y}, 4);
  EXPECT_NEAR(t.scene.clip->start, 5.0f, 0.1f);
  EXPECT_FALSE(t.video.seek) << "a handle's drag does not seek";
  // The end dragged left past the start: 0.2 s long.
  t.h.drag({t.x_of(20) - 5, strip_y}, {t.x_of(0), strip_y}, 4);
  EXPECT_NEAR(t.scene.clip->end - t.scene.clip->start, 0.2f, 1e-4f);

  // Ctrl+click on a scene without a loop, 3 s before the end.
  Timeline c;
  c.h.key_down(SDLK_LCTRL, KMOD_LCTRL);
  c.h.click_at(c.x_of(57), strip_y);
  ASSERT_TRUE(c.scene.clip);
  EXPECT_NEAR(c.scene.clip->start, 57.0f, 0.1f);
  EXPECT_FLOAT_EQ(c.scene.clip->end, 60.0f);
  EXPECT_EQ(c.scene.clip->mode, project::PlayMode::AllerRetour);
  EXPECT_TRUE(c.scene.clip->on);
  ASSERT_TRUE(c.video.seek);
  EXPECT_NEAR(*c.video.seek, 57.0f, 0.1f);
  // A source opened alone: no loop, the view still scrolls.
  Timeline alone;
  alone.with_scene = false;
  alone.state.clip_view = std::pair{10.0f, 20.0f};
  alone.h.key_down(SDLK_LCTRL, KMOD_LCTRL);
  alone.h.click_at(alone.x_of(15), strip_y);
  alone.h.key_up(SDLK_LCTRL);
  EXPECT_FALSE(alone.scene.clip);
  alone.h.move(alone.rects.strip.cx(), strip_y);
  alone.frame();
  alone.h.wheel(0, -1);
  alone.frame();
  EXPECT_GT(alone.view().first, 10.0f);
}

TEST(ClipTimelineLook, LoopPlayheadAndOverviewColours) {
  Timeline t(60.0f, FakeGrabber::Mode::Never);
  t.loop(20, 40);
  t.video.position = 30;
  t.frame();
  t.frame();
  const float y = t.rects.strip.cy();
  // Outside the loop: the strip's faint white under black at 150; the handles orange.
  const std::uint8_t* out = t.h.picture().pixel(static_cast<int>(t.x_of(5)), static_cast<int>(y + 30));
  const std::uint8_t* in = t.h.picture().pixel(static_cast<int>(t.x_of(25)), static_cast<int>(y + 30));
  EXPECT_LT(out[0], in[0]);
  EXPECT_TRUE(t.pixel_near(t.x_of(20) + 3, y, 255, 154, 31, 3));
  EXPECT_TRUE(t.pixel_near(t.x_of(40) - 3, y, 255, 154, 31, 3));
  // The handle's grip line at its middle: one point of the strip's fill,
  // smoothed over two pixel columns when the handle starts between pixels.
  int darkest = 255;
  for (float dx : {5.0f, 6.0f, 7.0f})
    darkest = std::min(darkest, int(t.h.picture().pixel(static_cast<int>(t.x_of(20) + dx), static_cast<int>(y))[0]));
  EXPECT_LT(darkest, 128);
  // The playhead over the ruler and strip.
  for (float py : {t.rects.area.y0 + 10, y + 40})
    EXPECT_TRUE(t.pixel_near(t.x_of(30), py, 233, 231, 226, 20)) << py;
  // The overview bar's loop span at 60 % orange over its fill.
  const float bx = t.rects.bar.x0 + t.rects.bar.width() * 25.0f / 60.0f;
  EXPECT_TRUE(t.pixel_near(bx, t.rects.bar.cy(), 38 + (255 - 38) * 6 / 10, 38 + (154 - 38) * 6 / 10,
                           42 + (31 - 42) * 6 / 10, 6));
}

TEST(ClipTimelineLook, BadDurationsAndATinyWindowStayFinite) {
  for (float d : {0.0f, -1.0f, kNaN, kInf, 1e9f}) {
    Timeline t(d);
    t.loop(1, 5);
    t.h.move(t.rects.strip.cx(), t.rects.strip.cy());
    t.frame();
    t.h.wheel(0, 1);
    t.frame();
    t.h.key(SDLK_PLUS);
    t.frame();
    t.h.click_at(t.rects.strip.cx(), t.rects.strip.cy());
    EXPECT_EQ(t.h.bad_vertices(), 0u) << d;
    if (!ui::known_duration(d)) {
      EXPECT_TRUE(t.grabber.asked.empty()) << d;
      EXPECT_FALSE(t.video.seek) << d;
    }
    const auto v = t.view();
    EXPECT_TRUE(std::isfinite(v.first) && std::isfinite(v.second)) << d;
    EXPECT_LE(t.grabber.asked.size(), 40u) << d;
  }
  gui::testing::Harness h({1, 200});
  ui::UiState state;
  media::VideoCtl video;
  video.path = "/v.mp4";
  video.duration = 100;
  FakeGrabber g;
  const ui::FrameSource src = g.source();
  bool paused = false;
  for (int i = 0; i < 3; ++i) h.frame([&](gui::Ui& ui) { ui::clip_timeline(ui, state, video, src, nullptr, paused); });
  EXPECT_EQ(h.bad_vertices(), 0u);
  EXPECT_LE(g.asked.size(), 6u);
}

}  // namespace

namespace {

const gui::WidgetRecord* widget(const gui::testing::Harness& h, std::string_view kind, std::string_view label) {
  for (const auto& w : h.record().widgets())
    if (w.kind == kind && w.label == label) return &w;
  return nullptr;
}

// The studio's transport row heads the timeline: above the ruler, its zoom
// changes the view the strip shows, its play disc pauses the studio's
// picture, its loop switch edits the scene (reported as a change); a source
// opened alone gets the playlist hint and nothing to edit.
TEST(ClipTimelineTransport, TheRowAboveTheRulerDrivesTheViewThePauseAndTheLoop) {
  Timeline t;
  const gui::WidgetRecord* plus = widget(t.h, "button", "+");
  ASSERT_NE(plus, nullptr);
  EXPECT_LE(plus->rect.y1, t.rects.area.y0);
  t.h.click(plus->rect);
  // Halved about the position (20 s): 10 to 40.
  EXPECT_EQ(t.view(), (std::pair<float, float>{10.0f, 40.0f}));
  EXPECT_FALSE(t.changed) << "the view is not the scene's";
  t.frame();
  std::vector<ui::ClipSlot> slots;
  ui::clip_slots(10.0f, 40.0f, 60.0f, t.rects.strip.width(), slots);
  EXPECT_EQ(t.keys().size(), slots.size());
  t.h.click(widget(t.h, "button", "Tout")->rect);
  EXPECT_EQ(t.view(), (std::pair<float, float>{0.0f, 60.0f}));

  const gui::WidgetRecord* play = widget(t.h, "play", "Pause (P)");
  ASSERT_NE(play, nullptr);
  t.h.click(play->rect);
  EXPECT_TRUE(t.paused);

  ASSERT_FALSE(t.scene.clip);
  const gui::WidgetRecord* extract = widget(t.h, "label_button", "Choisir un extrait");
  ASSERT_NE(extract, nullptr);
  t.h.click(extract->rect);
  EXPECT_TRUE(t.changed) << "the scene's change is the timeline's";
  ASSERT_TRUE(t.scene.clip);
  EXPECT_TRUE(t.scene.clip->on);

  Timeline alone;
  alone.with_scene = false;
  alone.frame();
  bool hint = false;
  for (const auto& shape : alone.h.record().shapes())
    hint = hint || (shape.kind == gui::ShapeRecord::Kind::Text && shape.text.starts_with("Ajoutez la vid"));
  EXPECT_TRUE(hint) << "the playlist hint";
  EXPECT_EQ(widget(alone.h, "label_button", "Choisir un extrait"), nullptr);
  EXPECT_NE(widget(alone.h, "button", "+"), nullptr);
}

}  // namespace
