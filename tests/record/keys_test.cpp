// The live keyboard shortcuts as a table: what each key asks, and when none acts.
#include <gtest/gtest.h>

#include "live/keyboard.h"
#include "live/live.h"
#include "project/config.h"

namespace {

// A show on its first scene, with keys scene:s0, scene:s1 and so on. current and phase are set
// after set_scenes, so they hold whatever it leaves there.
live::Live show(std::size_t scenes) {
  live::Live l{project::Config{}};
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < scenes; ++i) keys.push_back("scene:s" + std::to_string(i));
  live::set_scenes(l, keys);
  l.current = 0;
  l.phase = live::PHASE_SHOW;
  return l;
}

TEST(LiveKeys, EachKeyAsksWhatItShould) {
  {
    live::Live l = show(3);
    live::apply_keys(l, {{"ArrowRight"}});
    // The key only asks for scene 1 through pending; the switch itself is not made here.
    EXPECT_EQ(l.pending, std::optional<std::size_t>(1));
    EXPECT_TRUE(l.manual);
  }
  {
    live::Live l = show(3);
    live::apply_keys(l, {{"ArrowLeft"}});
    // From scene 0 the left arrow wraps round to the last, which is 2 of three.
    EXPECT_EQ(l.pending, std::optional<std::size_t>(2));
  }
  {
    live::Live l = show(3);
    live::apply_keys(l, {{"KeyR"}});
    // The pick is random, so the test asks for a scene other than the current one, not for a given
    // index.
    EXPECT_TRUE(l.pending && *l.pending != 0);
    EXPECT_STREQ(l.reason, "manuel");
  }
  {
    live::Live l = show(1);
    live::apply_keys(l, {{"Digit0"}});
    EXPECT_FALSE(l.pending);  // one scene: only new effects
    EXPECT_TRUE(l.fx_change_manual);
  }
  {
    live::Live l = show(2);
    live::apply_keys(l, {{"Numpad0"}});
    // With another scene to go to, the new effects wait for the switch (fx_at_switch) instead of
    // coming at once, so fx_change_manual stays false.
    EXPECT_EQ(l.pending, std::optional<std::size_t>(1));
    EXPECT_EQ(l.fx_at_switch, 2);
    EXPECT_FALSE(l.fx_change_manual);
  }
  {
    live::Live l = show(2);
    live::apply_keys(l, {{"Digit2"}});
    EXPECT_TRUE(l.fx_change_manual);
  }
  {
    live::Live l = show(2);
    l.automatic = false;
    l.since_change = 9.0f;
    live::apply_keys(l, {{"KeyA", "ArrowRight"}});  // both act in one frame
    EXPECT_TRUE(l.automatic);
    // Turning automatic on restarts the wait, or the 9 s already passed could bring a change at
    // once.
    EXPECT_EQ(l.since_change, 0.0f);
    EXPECT_EQ(l.pending, std::optional<std::size_t>(1));
  }
  live::Live l = show(2);
  // These three come back as requests for the caller to carry out.
  const live::KeyRequests r = live::apply_keys(l, {{"KeyE", "KeyH", "Space"}});
  EXPECT_TRUE(r.record);
  EXPECT_TRUE(r.dressing);
  EXPECT_TRUE(r.pause);
  EXPECT_FALSE(r.output_window);
}

TEST(LiveKeys, TheOutputWindowKeys) {
  struct Row {
    const char* key;
    bool open, focused, overlay, acts;
  };
  // F acts while the output window is closed. Escape acts when it is open, the main window lacks
  // the focus and no overlay text is held. Both set the same flag, so the caller has to tell
  // opening from closing by the window's state.
  const Row rows[] = {
      {"KeyF", false, true, false, true},    {"KeyF", true, true, false, false},
      {"Escape", true, false, false, true},  {"Escape", true, true, false, false},
      {"Escape", false, false, false, false}, {"Escape", true, false, true, false},
  };
  for (const Row& row : rows) {
    live::Live l = show(2);
    live::KeyFrame k{{row.key}};
    k.output_open = row.open;
    k.main_focused = row.focused;
    k.overlay_text = row.overlay;
    EXPECT_EQ(live::apply_keys(l, k).output_window, row.acts) << row.key << row.open << row.focused;
  }
}

TEST(LiveKeys, NothingActsOffTheLiveScreenBlockedLearningOrWithAModifier) {
  // One obstacle per pass: 0 is another screen, 1 blocked, 2 learning a key, 3 a modifier held.
  // Each must be enough alone to stop both a scene change and a recording request.
  for (int which = 0; which < 4; ++which) {
    live::Live l = show(3);
    live::KeyFrame k{{"ArrowRight", "KeyE", "KeyA"}};
    k.live_screen = which != 0;
    k.blocked = which == 1;
    k.learning = which == 2;
    k.modifier = which == 3;
    const auto r = live::apply_keys(l, k);
    EXPECT_FALSE(l.pending) << which;
    EXPECT_FALSE(r.record) << which;
  }
}

TEST(LiveKeys, ABoundKeyLosesItsShortcutOthersStillAct) {
  live::Live l = show(3);
  live::KeyFrame k{{"KeyR", "Digit2"}};
  // The binding takes out KeyR alone. Digit2, pressed in the same frame, still asks for new
  // effects.
  k.bound = {"KeyR"};
  live::apply_keys(l, k);
  EXPECT_FALSE(l.pending);
  EXPECT_TRUE(l.fx_change_manual);
  // The arrows wait while the overlay holds a text.
  live::Live m = show(3);
  live::KeyFrame o{{"ArrowRight"}};
  o.overlay_text = true;
  live::apply_keys(m, o);
  EXPECT_FALSE(m.pending);
}

}  // namespace
