// The show automaton, stepped frame by frame with a fake scene loader (a key
// put into the request is taken after the frame and is ready, or failed, a
// few frames later) and a steady sound that makes no detection by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "i18n/i18n.h"
#include "journal/cible/cible.h"
#include "live/show.h"
#include "project/config.h"

namespace {

// Checks when the live show changes scene, how it fades, and what it writes as status and log
// lines. A test typically sets fields of Live, asks for a change or plants a detection, steps
// frames, then compares phase, fade level and loaded keys. Show::frame copies the loader's state
// into a new Stage, lets run_show fill the shared request, and only then lets the loader take it,
// so the automaton sees the answer in a later frame. The tests of status lines, silence and bloom
// drive a bare Live without that loader.
struct Show {
  live::Live live{project::Config{}};
  std::optional<std::string> request;
  std::vector<std::string> loads;  // every key the loader took, in order
  std::set<std::string> failing;   // keys whose load fails
  // Counted from the frame that takes the key. With 1, frame N takes it, frame N+1 still sees
  // ready false and sets it at its end, and frame N+2 is the first to see the scene ready.
  int frames_to_ready = 1;
  int countdown = 0;
  bool ready = true;
  bool failed = false;
  bool cross_busy = false;
  bool thumbs_busy = false;
  float dt = 1.0f / 60.0f;
  int frames = 0;

  // Random order is off and the first scene is current, so the expected keys follow from the
  // index: the next scene is s1, then s2, then s0 again. With n = 0 there is no current scene.
  explicit Show(std::size_t n = 3) {
    for (std::size_t i = 0; i < n; ++i) live.scenes.push_back("scene:s" + std::to_string(i));
    live.current = n ? std::optional<std::size_t>(0) : std::nullopt;
    live.random = false;
    live.automatic = true;
    live.through_black = true;
  }
  void frame() {
    live::Stage s;
    s.dt = dt;
    s.ears.bass_raw = s.ears.mid_raw = s.ears.high_raw = 0.5f;  // a steady -30 dB
    s.scene_ready = ready;
    s.load_failed = failed;
    s.cross_busy = cross_busy;
    s.thumbs_busy = thumbs_busy;
    live::run_show(live, request, s);
    ++frames;
    // The loader runs after the automaton in the frame.
    if (request) {
      // Taking a key clears the result of the load before it, so a failure counts for one load
      // only. A key taken while another is still loading restarts the countdown.
      loads.push_back(*request);
      request.reset();
      ready = false;
      failed = false;
      countdown = frames_to_ready;
    } else if (!ready && --countdown <= 0) {
      ready = true;
      // Failure is looked up when the countdown ends, not when the key is taken. loads must not be
      // empty here, so a test that clears ready by hand does so after a load.
      failed = failing.count(loads.back()) > 0;
    }
  }
  void run(float seconds) {
    // Rounded because the float division can land just under a whole number and lose a frame. The
    // count follows dt: 10 s is 600 frames at 1/60 s but 20 at 0.5 s.
    const int n = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < n; ++i) frame();
  }
  // Frames until `done` holds (at most `limit`); -1 when it never does.
  template <typename F>
  int frames_until(F done, int limit = 100000) {
    // A frame runs before the first check, so the result is at least 1 even if the condition
    // already held.
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (done()) return i;
    }
    return -1;
  }
  // A detector that has heard enough to judge.
  void listen() {
    // Overwrites the gap, timer and length settings, so a test sets its own values after calling
    // this. The timer and the automatic length are both off because either could change the scene
    // during the 5 s.
    live.auto_length = false;
    live.min_gap = 1.0f;
    live.max_gap = 1000.0f;
    live.timer = false;
    run(5.0f);
    ASSERT_EQ(live::readiness(live), 1.0f);
  }
};

TEST(Show, AFadeToBlackTakesHalfTheFadeLengthAndAManualOneAtMostAnEighth) {
  struct Row {
    float fade;
    bool manual;
    int frames;
  };
  // Frames are half the fade at 60 per second: 0.8 s gives 0.4 s, or 24. A manual change is cut to
  // 0.12 s, 7.2 frames, so the eighth ends it; with a 0.1 s fade the half, 0.05 s or 3 frames, is
  // already shorter.
  const Row rows[] = {{0.8f, false, 24}, {0.8f, true, 8}, {2.0f, false, 60}, {0.1f, true, 3}};
  for (const Row& r : rows) {
    Show s;
    s.live.fade = r.fade;
    if (r.manual) live::step_scene(s.live, 1);
    else live::next_scene(s.live, live::reason::TIMER);
    const int n = s.frames_until([&] { return s.live.phase == live::PHASE_WAIT; });
    EXPECT_NEAR(n, r.frames, 1) << r.fade << " " << r.manual;
    EXPECT_EQ(s.live.fade_level, 0.0f);
    EXPECT_EQ(s.live.current, 1u);
    EXPECT_EQ(s.loads, std::vector<std::string>{"scene:s1"});
    // Back in: ready, 0.12 s, then the same length up.
    const int back = s.frames_until([&] { return s.live.phase == live::PHASE_SHOW; });
    // The way up uses half the fade even for a manual change: 0.8 s gives 24 frames up although
    // the way down took 8. Added to it are one frame for the load and 8 for the 0.12 s hold.
    EXPECT_NEAR(back, (r.manual ? std::lround(r.fade * 30.0f) : r.frames) + 1 + 8, 2) << r.fade;
    EXPECT_EQ(s.live.fade_level, 1.0f);
  }
}

TEST(Show, AShortFadeIsACut) {
  Show s;
  s.live.fade = 0.04f;
  live::next_scene(s.live, live::reason::TIMER);
  // A gradual fade over half of 0.04 s would need 1.2 frames, so two; reaching the wait after a
  // single frame shows that the level was not stepped down.
  s.frame();
  EXPECT_EQ(s.live.phase, live::PHASE_WAIT) << "switched on the next run";
  EXPECT_EQ(s.loads.size(), 1u);
  // Ready after one frame, then 0.12 s, then full at once.
  std::vector<float> levels;
  while (s.live.phase != live::PHASE_SHOW) {
    s.frame();
    levels.push_back(s.live.fade_level);
    ASSERT_LT(levels.size(), 30u);
  }
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) EXPECT_EQ(levels[i], 0.0f) << i;
  EXPECT_EQ(levels.back(), 1.0f);
  // One frame for the load plus 8 for the 0.12 s hold.
  EXPECT_NEAR(static_cast<float>(levels.size()), 9.0f, 1.0f);
}

TEST(Show, ACrossFadeIsAskedAtOnceAndASecondWaitsWhileOneRuns) {
  Show s;
  s.live.through_black = false;
  live::next_scene(s.live, live::reason::TIMER);
  s.frame();
  EXPECT_TRUE(s.live.cross_request);
  EXPECT_EQ(s.live.phase, live::PHASE_WAIT);
  EXPECT_EQ(s.live.fade_level, 0.0f);
  s.live.cross_request = false;  // taken by transition::begin
  s.cross_busy = true;
  s.run(0.5f);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW);
  EXPECT_EQ(s.live.fade_level, 1.0f) << "no fade-in of its own: the overlay fades";
  // While the first cross fade is busy, the second change stays in the leave phase and neither
  // loads a scene nor raises cross_request. One frame after cross_busy clears it does both.
  live::next_scene(s.live, live::reason::TIMER);
  s.run(1.0f);
  EXPECT_EQ(s.live.phase, live::PHASE_LEAVE);
  EXPECT_FALSE(s.live.cross_request);
  EXPECT_EQ(s.loads.size(), 1u);
  s.cross_busy = false;
  s.frame();
  EXPECT_TRUE(s.live.cross_request);
  EXPECT_EQ(s.loads.size(), 2u);
  EXPECT_EQ(s.live.current, 2u);
}

TEST(Show, TheSwitchCarriesTheRequestOut) {
  Show s;
  // With no fade, a single frame both leaves the old scene and switches, so every result can be
  // checked right after it.
  s.live.fade = 0.0f;
  live::request_scene(s.live, 2, live::reason::MARKER);
  s.live.style_at_switch = live::StyleChoice("st2");
  // The value 2 comes out as fx_change_manual and leaves fx_change unset, and the switch puts the
  // field back to 0 so that it is not applied again.
  s.live.fx_at_switch = 2;
  s.frame();
  EXPECT_EQ(s.live.current, 2u);
  EXPECT_STREQ(*s.live.shown_reason, "repère du morceau");
  EXPECT_STREQ(*s.live.last_change_reason, "repère du morceau");
  EXPECT_EQ(s.live.changes, 1u);
  EXPECT_FALSE(s.live.pending);
  EXPECT_FALSE(s.live.style_at_switch);
  EXPECT_EQ(s.live.style_now, live::StyleChange(live::StyleChoice("st2")));
  EXPECT_EQ(s.live.fx_at_switch, 0u);
  EXPECT_TRUE(s.live.fx_change_manual);
  EXPECT_FALSE(s.live.fx_change);
}

TEST(Show, APendingIndexBeyondTheListLoadsNothingAndTheShowGoesOn) {
  Show s;
  s.live.fade = 0.0f;
  live::request_scene(s.live, 7, live::reason::MANUAL);
  s.run(0.5f);
  EXPECT_TRUE(s.loads.empty());
  EXPECT_EQ(s.live.current, 0u);
  EXPECT_EQ(s.live.changes, 0u);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW);
  EXPECT_EQ(s.live.fade_level, 1.0f);
}

TEST(Show, DetectionsAreJudgedByKindGapAndPass) {
  struct Row {
    const char* name;
    live::Detection d;
    float since_change;
    float min_gap;
    std::uint32_t handled;
    const char* reason;  // nullptr: no change
    const char* ignored_cause;
  };
  using live::CrossKind;
  // A drop or return passes once since_change is over the minimum gap or over 1.5 s, whichever
  // comes first; the other crossings need the minimum gap. A peak refused here leaves no ignored
  // entry. A pass that already made the last change loses the 1.5 s rule: its drop at 3 s is
  // refused against a minimum of 8 s.
  const Row rows[] = {
      {"drop 1.2 s after a change, min 1", live::Cross{CrossKind::Drop, 5}, 1.2f, 1.0f, 0, "drop", nullptr},
      {"drop 1.2 s after a change, min 2", live::Cross{CrossKind::Drop, 5}, 1.2f, 2.0f, 0, nullptr, "écart minimum"},
      {"drop past 1.5 s, whatever the minimum", live::Cross{CrossKind::Drop, 5}, 1.6f, 8.0f, 0, "drop", nullptr},
      {"return past 1.5 s", live::Cross{CrossKind::Return, 5}, 1.6f, 8.0f, 0, "reprise", nullptr},
      {"variation under the minimum", live::Cross{CrossKind::Variation, 5}, 3.0f, 8.0f, 0, nullptr, "écart minimum"},
      {"variation past the minimum", live::Cross{CrossKind::Variation, 5}, 9.0f, 8.0f, 0, "variation", nullptr},
      {"build past the minimum", live::Cross{CrossKind::Build, 5}, 9.0f, 8.0f, 0, "montée sans drop", nullptr},
      {"break past the minimum", live::Cross{CrossKind::Break, 5}, 9.0f, 8.0f, 0, "break", nullptr},
      {"peak", live::Peak{5}, 1.6f, 8.0f, 0, "la musique explose", nullptr},
      {"peak of the pass that made the last change", live::Peak{5}, 30.0f, 8.0f, 5, nullptr, nullptr},
      {"peak too soon", live::Peak{6}, 1.0f, 0.5f, 5, nullptr, nullptr},
      {"drop of the handled pass is judged like a variation", live::Cross{CrossKind::Drop, 5}, 3.0f, 8.0f, 5, nullptr,
       "écart minimum"},
  };
  for (const Row& r : rows) {
    Show s;
    // Must come before the row's values, since listen sets min_gap itself and its 5 s move
    // since_change on.
    s.listen();
    s.live.min_gap = r.min_gap;
    s.live.handled_pass = r.handled;
    // The frame adds dt before it judges, so one dt is taken off to make the decision see exactly
    // the table's value.
    s.live.since_change = r.since_change - s.dt;
    s.live.event = r.d;
    s.live.ignored.clear();
    s.frame();
    if (r.reason) {
      EXPECT_EQ(s.live.phase, live::PHASE_LEAVE) << r.name;
      EXPECT_STREQ(s.live.reason, r.reason) << r.name;
      EXPECT_EQ(s.live.handled_pass, live::pass_of(r.d)) << r.name;
    } else {
      EXPECT_EQ(s.live.phase, live::PHASE_SHOW) << r.name;
      EXPECT_EQ(s.live.handled_pass, r.handled) << r.name;
    }
    EXPECT_FALSE(s.live.event) << r.name << ": taken either way";
    if (r.ignored_cause) {
      ASSERT_EQ(s.live.ignored.size(), 1u) << r.name;
      EXPECT_STREQ(s.live.ignored[0].first, live::reason_of(r.d)) << r.name;
      EXPECT_STREQ(s.live.ignored[0].second, r.ignored_cause) << r.name;
    } else {
      EXPECT_TRUE(s.live.ignored.empty()) << r.name;
    }
  }
}

TEST(Show, AnEarlyOrdinaryDetectionRaisesThePressureUnlessItIsFixed) {
  for (bool fixed : {false, true}) {
    Show s;
    s.listen();
    s.live.fixed_pressure = fixed;
    s.live.pressure = 4.0f;
    s.live.scene_length = 20.0f;
    s.live.since_change = 10.0f - s.dt;  // 10 s when the decision is made
    s.live.event = live::Cross{live::CrossKind::Variation, 9};
    s.frame();
    ASSERT_EQ(s.live.phase, live::PHASE_LEAVE);
    if (fixed) EXPECT_EQ(s.live.pressure, 4.0f);
    else EXPECT_NEAR(s.live.pressure, 4.0f * (1.0f + 0.35f * 0.5f), 0.01f);
  }
}

TEST(Show, WithTheSongsBreaksOnlyABreakPassedChangesTheScene) {
  Show s;
  s.listen();
  s.live.ruptures = 3u;
  s.live.timer = true;
  // The timer is on and its limit already reached, and a peak is waiting, so either would change
  // the scene if the song's breaks did not take over.
  s.live.max_gap = 1.0f;
  s.live.since_change = 1.0f;
  s.live.rupture_hit = true;
  s.live.event = live::Peak{9};
  s.frame();
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW) << "under 1.5 s the break is forgotten";
  EXPECT_FALSE(s.live.rupture_hit);
  EXPECT_FALSE(s.live.event);
  i18n::LANGUE = i18n::FR;
  EXPECT_EQ(s.live.status,
            "suit les 3 ruptures du morceau · clic droit sur la forme d'onde : en ajouter ou en retirer");
  s.run(2.0f);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW) << "neither the timer nor detections";
  // fx_auto is read when the change is asked for: fx_at_switch already holds 1 in the leave phase,
  // before any switch.
  s.live.fx_auto = 1;
  s.live.rupture_hit = true;
  s.frame();
  EXPECT_EQ(s.live.phase, live::PHASE_LEAVE);
  EXPECT_STREQ(s.live.reason, "rupture du morceau");
  EXPECT_EQ(s.live.fx_at_switch, 1u);
}

TEST(Show, TheTimerChangesLongScenesAndWithoutItNothingDoes) {
  Show s;
  s.listen();
  s.live.timer = false;
  s.run(120.0f);
  EXPECT_EQ(s.live.changes, 0u);
  EXPECT_TRUE(s.loads.empty());
  s.live.timer = true;
  s.live.max_gap = 2.0f;
  s.live.since_change = 0.0f;
  const int n = s.frames_until([&] { return s.live.phase == live::PHASE_LEAVE; });
  // 2 s at 60 frames a second, counted from since_change = 0.
  EXPECT_NEAR(n, 120, 1);
  EXPECT_STREQ(s.live.reason, "scène longue");
  // With the automatic length the timer is on whatever it says: 3 x the scene length.
  Show t;
  t.listen();
  t.live.timer = false;
  t.live.auto_length = true;
  t.live.scene_length = 2.0f;
  t.live.reactivity = 2;
  t.live.since_change = 0.0f;
  float length_at_change = 0.0f;
  // The limit of 3600 frames is 60 s. It leaves room even if the length got all the way to 12 s,
  // since three times that is 36 s.
  EXPECT_GT(t.frames_until(
                [&] {
                  length_at_change = t.live.scene_length;
                  return t.live.phase == live::PHASE_LEAVE;
                },
                60 * 60),
            0);
  EXPECT_STREQ(t.live.reason, "scène longue");
  // since_change is back at zero as soon as the change is asked for, not when the new scene is
  // shown.
  EXPECT_NEAR(t.live.since_change, 0.0f, 1e-6f);
  EXPECT_GT(length_at_change, 2.0f) << "the length moved towards the level's 12 s meanwhile";
}

TEST(Show, ADetectionDuringAChangeWaitsThenIsRecordedAsIgnored) {
  for (std::uint8_t phase : {live::PHASE_LEAVE, live::PHASE_WAIT, live::PHASE_ENTER}) {
    Show s;
    s.listen();
    // Half of it is 30 s each way, so the leave and enter phases outlast the 0.63 s watched below.
    s.live.fade = 60.0f;  // a long change
    live::next_scene(s.live, live::reason::TIMER);
    while (s.live.phase != phase) s.frame();
    s.live.event = live::Cross{live::CrossKind::Variation, 3};
    s.live.event_age = 0.0f;
    // The wait phase would end as soon as the scene is ready, so the load is held back; the
    // countdown already running has to be raised as well, because frames_to_ready counts only for
    // the next key.
    s.ready = phase != live::PHASE_WAIT ? s.ready : false;
    s.frames_to_ready = 1000;
    s.countdown = 1000;
    // The two runs stand on either side of 0.6 s: 35 frames make 0.583 s, and 3 more make 0.633 s.
    s.run(0.58f);
    EXPECT_TRUE(s.live.event) << static_cast<int>(phase);
    s.run(0.05f);
    EXPECT_FALSE(s.live.event) << static_cast<int>(phase);
    ASSERT_EQ(s.live.ignored.size(), 1u);
    EXPECT_STREQ(s.live.ignored[0].first, "variation");
    EXPECT_STREQ(s.live.ignored[0].second, "transition en cours");
    // A peak that waits too long is dropped without an entry, so the list still holds only the
    // variation.
    s.live.event = live::Peak{4};
    s.run(0.7f);
    EXPECT_FALSE(s.live.event);
    EXPECT_EQ(s.live.ignored.size(), 1u);
  }
}

TEST(Show, ScenesThatFailToLoadAreSkippedAtMostOnceEachInARow) {
  Show s;
  s.live.fade = 0.0f;
  s.failing = {"scene:s1", "scene:s2", "scene:s0"};
  live::next_scene(s.live, live::reason::TIMER);
  s.run(3.0f);
  // s1, then three skips (s2, s0, s1): as many as the list has scenes.
  EXPECT_EQ(s.loads, (std::vector<std::string>{"scene:s1", "scene:s2", "scene:s0", "scene:s1"}));
  // s1 is tried twice, so the limit is a count of skips in a row and not a memory of which scenes
  // failed.
  EXPECT_EQ(s.live.unreadable_skips, 3u);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW) << "the failed scene stays and the show goes on";
  EXPECT_STREQ(s.live.reason, "scène illisible");
  // A scene that loads resets the count.
  s.failing.clear();
  live::next_scene(s.live, live::reason::TIMER);
  s.run(1.0f);
  EXPECT_EQ(s.live.unreadable_skips, 0u);
  // Without automatic changes a failed scene is never skipped.
  Show m;
  m.live.fade = 0.0f;
  m.live.automatic = false;
  m.failing = {"scene:s1"};
  live::step_scene(m.live, 1);
  m.run(1.0f);
  EXPECT_EQ(m.loads.size(), 1u);
  EXPECT_EQ(m.live.phase, live::PHASE_SHOW);
}

TEST(Show, ARequestWhileWaitingOrEnteringFadesOnFromTheCurrentLevel) {
  for (std::uint8_t phase : {live::PHASE_WAIT, live::PHASE_ENTER}) {
    Show s;
    s.live.fade = 1.0f;
    live::next_scene(s.live, live::reason::TIMER);
    while (s.live.phase != phase) s.frame();
    // 0.2 s of the 0.5 s way up brings the level to about 0.4.
    if (phase == live::PHASE_ENTER) s.run(0.2f);  // part of the way up
    const float level = s.live.fade_level;
    live::step_scene(s.live, 1);
    EXPECT_EQ(s.live.phase, live::PHASE_LEAVE);
    s.frame();
    // The manual step goes down over 0.12 s, about 0.139 a frame, from where the level stands: 0.4
    // becomes about 0.26. In the wait phase the level is already 0 and stays there.
    EXPECT_NEAR(s.live.fade_level, std::fmax(level - s.dt / 0.12f, 0.0f), 1e-4f) << static_cast<int>(phase);
  }
}

TEST(Show, TheStatusLines) {
  i18n::LANGUE = i18n::FR;
  struct Row {
    const char* want;
    void (*set)(live::Live&);
  };
  // Times are shown in whole seconds: a rise of 7.4 s reads 7, and 8.0 - 5.5 = 2.5 s left reads 3.
  const Row rows[] = {
      {"silence : scène conservée", [](live::Live& l) { l.silent = true; l.silence_mode = 0; }},
      {"silence : image assombrie", [](live::Live& l) { l.silent = true; l.silence_mode = 1; }},
      {"silence : image au noir", [](live::Live& l) { l.silent = true; l.silence_mode = 2; }},
      {"break en cours", [](live::Live& l) { l.rise_state = 1; }},
      {"montée en cours : attend le drop (7 s)", [](live::Live& l) { l.rise_state = 2; l.rise_time = 7.4f; }},
      {"écart minimum : encore 3 s", [](live::Live& l) { l.since_change = 5.5f; l.min_gap = 8.0f; }},
      {"prêt : attend une rupture", [](live::Live& l) { l.since_change = 9.0f; }},
      {"passage en cours : attend qu'il retombe", [](live::Live& l) { l.since_change = 9.0f; l.armed = false; }},
  };
  for (const Row& r : rows) {
    live::Live l{project::Config{}};
    l.scenes = {"a", "b"};
    l.automatic = true;
    l.auto_length = false;
    l.max_gap = 100.0f;
    // Stands for enough sound heard. Without these entries the status would be "écoute…", as with
    // the fresh Live below.
    for (int i = 0; i < 400; ++i) l.levels.push_back({-30.0f, -30.0f, -30.0f});
    r.set(l);
    live::decide(l, live::Stage{});
    EXPECT_EQ(l.status, r.want);
  }
  live::Live l{project::Config{}};
  l.scenes = {"a", "b"};
  l.automatic = true;
  live::decide(l, live::Stage{});
  EXPECT_EQ(l.status, "écoute…");
  live::Stage busy;
  busy.thumbs_busy = true;
  l.event = live::Peak{1};
  l.since_change = 100.0f;
  live::decide(l, busy);
  EXPECT_EQ(l.status, "attend : vignette en préparation");
  EXPECT_TRUE(l.event) << "a thumbnail run holds the decision back";
  EXPECT_EQ(l.phase, live::PHASE_SHOW);
  // With automatic changes off, the detection held back so far is dropped and the status emptied.
  l.automatic = false;
  live::decide(l, live::Stage{});
  EXPECT_EQ(l.status, "");
  EXPECT_FALSE(l.event);
  // During a change with automatic changes on.
  l.automatic = true;
  l.phase = live::PHASE_WAIT;
  std::optional<std::string> request;
  live::Stage waiting;
  live::run_show(l, request, waiting);
  EXPECT_EQ(l.status, "transition…");
}

// Collects the messages the live mode logs.
class LiveLog {
  struct Sink final : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    // The payload is copied because it only views the message's buffer, which may be gone after
    // the call.
    void sink_it_(const spdlog::details::log_msg& m) override { lines.emplace_back(m.payload.begin(), m.payload.end()); }
    void flush_() override {}
  };

public:
  LiveLog() : sink_(std::make_shared<Sink>()) { journal::target("kelvaro::live")->sinks().push_back(sink_); }
  ~LiveLog() {
    // The logger outlives the test, so the sink is taken out again; otherwise it would go on
    // collecting messages from later tests.
    auto& s = journal::target("kelvaro::live")->sinks();
    s.erase(std::remove(s.begin(), s.end(), sink_), s.end());
  }
  const std::vector<std::string>& lines() const { return sink_->lines; }

private:
  std::shared_ptr<Sink> sink_;
};

TEST(Show, TheSwitchIsLogged) {
  LiveLog log;
  Show s;
  s.live.fade = 0.0f;
  s.live.pressure = 3.25f;
  s.live.scene_length = 17.6f;
  live::next_scene(s.live, live::reason::TIMER);
  s.frame();
  s.live.tempo = 127.6f;
  live::request_scene(s.live, 0, live::reason::DROP);
  s.frame();
  ASSERT_EQ(log.lines().size(), 2u);
  // Scenes are numbered from 1, so index 1 reads 2. 3.25 is exact in binary and its tie goes to
  // the even digit, 3.2; 17.6 rounds to 18. The tempo is a dash until one is set.
  EXPECT_EQ(log.lines()[0], "live : scène 2 (scène longue) · repère 3.2 · tempo — · rythme 18 s");
  EXPECT_EQ(log.lines()[1], "live : scène 1 (drop) · repère 3.2 · tempo 128 · rythme 18 s");
}

TEST(Show, SilenceDarkensTheSceneAfterTwoSeconds) {
  struct Row {
    std::uint8_t mode;
    float target;
  };
  for (const Row& r : {Row{0, 1.0f}, Row{1, 0.3f}, Row{2, 0.0f}}) {
    live::Live l{project::Config{}};
    l.silence_mode = r.mode;
    std::optional<std::string> request;
    live::Stage st;
    st.dt = 1.0f / 60.0f;
    st.ears.bass_raw = st.ears.mid_raw = st.ears.high_raw = -1.0f;  // silence
    for (int i = 0; i < 60 * 2; ++i) live::run_show(l, request, st);
    EXPECT_NEAR(l.dim, 1.0f, 0.05f) << "not yet";
    for (int i = 0; i < 60 * 6; ++i) live::run_show(l, request, st);
    EXPECT_NEAR(l.dim, r.target, 0.01f) << static_cast<int>(r.mode);
    // Sound again: back up, faster than it went down.
    st.ears.bass_raw = st.ears.mid_raw = st.ears.high_raw = 0.5f;
    // One second is enough to come back from full black to within 0.03, while the way down is
    // given six.
    for (int i = 0; i < 60; ++i) live::run_show(l, request, st);
    EXPECT_NEAR(l.dim, 1.0f, 0.03f);
  }
}

// --- The start of the show.

TEST(StartOfShow, TheTourLoadsEveryScenesAtBlackThenFadesInOnTheFirst) {
  Show s;
  // Cleared so that the index 2 checked below can only come from start_show.
  s.live.current.reset();
  s.live.automatic = false;
  s.live.fade = 0.8f;
  s.frames_to_ready = 5;
  live::start_show(s.live, s.request, false);
  EXPECT_FALSE(s.live.restart);
  EXPECT_EQ(s.live.phase, live::PHASE_TOUR);
  EXPECT_EQ(s.live.current, 2u);
  std::vector<int> loaded_at;
  std::size_t seen = 0;
  bool dark = true;
  // The frame limit ends the loop if the tour never finishes; the checks after it then fail
  // instead of the test hanging.
  while (s.live.phase != live::PHASE_SHOW && s.frames < 1000) {
    if (s.live.phase == live::PHASE_TOUR) dark = dark && s.live.fade_level == 0.0f;
    s.frame();
    if (s.loads.size() > seen) {
      seen = s.loads.size();
      loaded_at.push_back(s.frames);
    }
  }
  EXPECT_TRUE(dark);
  // The tour goes from the last scene to the first, so the scene it ends on is already loaded when
  // the fade-in starts.
  EXPECT_EQ(s.loads, (std::vector<std::string>{"scene:s2", "scene:s1", "scene:s0"}));
  ASSERT_EQ(loaded_at.size(), 3u);
  // Each next scene 0.35 s after the one before became ready (5 frames to load).
  EXPECT_NEAR(loaded_at[1] - loaded_at[0], 5 + 21, 1);
  EXPECT_NEAR(loaded_at[2] - loaded_at[1], 5 + 21, 1);
  EXPECT_EQ(s.live.current, 0u);
  EXPECT_EQ(s.live.fade_level, 1.0f);
  EXPECT_EQ(s.live.changes, 0u) << "the tour is no change";
}

TEST(StartOfShow, ARequestDuringTheTourEndsIt) {
  Show s;
  live::start_show(s.live, s.request, false);
  s.frame();
  live::step_scene(s.live, 1);
  // The step empties the tour's list at once, before another frame runs.
  EXPECT_TRUE(s.live.warmup.empty());
  s.run(2.0f);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW);
  EXPECT_EQ(s.live.current, 0u) << "the step from scene 2 wraps to the first";
}

TEST(StartOfShow, ANamedModelOrAnEmptyList) {
  Show s;
  live::start_show(s.live, s.request, true);
  EXPECT_FALSE(s.live.restart);
  EXPECT_FALSE(s.request);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW);
  Show e(0);
  e.live.current = 4;
  live::start_show(e.live, e.request, false);
  EXPECT_EQ(e.request, std::optional<std::string>(""));
  EXPECT_FALSE(e.live.current);
  // Only when asked.
  e.request.reset();
  // The start is made once: with no new ask, a second call leaves the request unset.
  live::start_show(e.live, e.request, false);
  EXPECT_FALSE(e.request);
}

TEST(StartOfShow, TheListReplacedDuringTheTourOrEmptied) {
  Show s;
  live::start_show(s.live, s.request, false);
  s.frame();
  // The rest of the tour follows the new list: s2 was already taken, s1 is gone and is never
  // loaded, and s0 ends the tour.
  live::set_scenes(s.live, {"scene:s0"});
  s.run(2.0f);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW);
  EXPECT_EQ(s.loads, (std::vector<std::string>{"scene:s2", "scene:s0"}));
  live::set_scenes(s.live, {});
  s.run(1.0f);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW);
}

TEST(StartOfShow, ASceneThatNeverBecomesReadyHoldsTheShow) {
  Show s;
  // Far beyond the 600 frames run here. The tour has no time limit of its own within these 10 s:
  // it stays black and asks for no other scene.
  s.frames_to_ready = 1 << 30;
  live::start_show(s.live, s.request, false);
  s.run(10.0f);
  EXPECT_EQ(s.live.phase, live::PHASE_TOUR);
  EXPECT_EQ(s.loads.size(), 1u);
  EXPECT_EQ(s.live.fade_level, 0.0f);
}

TEST(Show, LongFramesAndBrokenFadeLengths) {
  Show s;
  s.dt = 0.5f;
  s.live.fade = 0.8f;
  live::next_scene(s.live, live::reason::TIMER);
  s.frame();
  // A 0.5 s frame moves a fade by 0.1 s at most.
  EXPECT_NEAR(s.live.fade_level, 1.0f - 0.1f / 0.4f, 1e-5f);
  // Only 20 frames, but with 0.1 s counted in each, 4 bring the level down and 4 bring it up,
  // which leaves enough for the load and the hold.
  s.run(10.0f);
  EXPECT_EQ(s.live.phase, live::PHASE_SHOW);
  EXPECT_EQ(s.live.fade_level, 1.0f);
  // A huge length may not finish its fade in 3 s, so only the ranges are checked, not the phase. A
  // NaN level or pressure would fail these comparisons too.
  for (float fade : {std::nanf(""), -3.0f, 1e30f}) {
    Show t;
    t.live.fade = fade;
    live::next_scene(t.live, live::reason::TIMER);
    t.run(3.0f);
    EXPECT_GE(t.live.fade_level, 0.0f) << fade;
    EXPECT_LE(t.live.fade_level, 1.0f) << fade;
    EXPECT_GE(t.live.pressure, 1.0f);
    EXPECT_LE(t.live.pressure, 17.0f);
  }
}

// --- The camera fade.

TEST(CameraFade, TheFadeFactorAndTheBloom) {
  struct Row {
    bool through_black;
    std::uint8_t phase;
    float fade_level, dim, bloom, want;
  };
  // The bloom is multiplied by dim, and by the fade level only when fading through black or during
  // the tour: in the second row 0.3 x 0.5 = 0.15 although the level is 0. The factor stays within
  // 0 and 1, so 1.7 x 2.0 leaves 0.3 unchanged, and a negative or NaN input gives 0.
  const Row rows[] = {
      {false, live::PHASE_SHOW, 0.3f, 1.0f, 0.25f, 0.25f},
      {false, live::PHASE_WAIT, 0.0f, 0.5f, 0.3f, 0.15f},
      {true, live::PHASE_SHOW, 0.25f, 1.0f, 0.3f, 0.075f},
      {false, live::PHASE_TOUR, 0.0f, 1.0f, 0.3f, 0.0f},
      {true, live::PHASE_LEAVE, 1.7f, 2.0f, 0.3f, 0.3f},
      {true, live::PHASE_LEAVE, -0.4f, 1.0f, 0.3f, 0.0f},
      {true, live::PHASE_SHOW, 1.0f, -1.0f, 0.3f, 0.0f},
      {true, live::PHASE_SHOW, std::nanf(""), 1.0f, 0.3f, 0.0f},
  };
  for (const Row& r : rows) {
    live::Live l{project::Config{}};
    l.through_black = r.through_black;
    l.phase = r.phase;
    l.fade_level = r.fade_level;
    l.dim = r.dim;
    EXPECT_NEAR(live::faded_bloom(l, r.bloom), r.want, 1e-6f) << r.through_black << " " << int(r.phase) << " " << r.fade_level;
  }
}

}  // namespace
