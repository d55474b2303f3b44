// The show state: settings read when it is built, the scene requests, the
// shuffle bag, the scene list replaced under a running show, reason labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "live/live.h"
#include "project/config.h"
#include "support/temp_dir.h"
#include "transition/cross.h"

namespace {

// Percentages snap to the nearest of 0.5, 0.75 and 1, so the rows straddle the midpoints 62.5 and
// 87.5: 62 gives 0.5 and 63 gives 0.75, 87 gives 0.75 and 88 gives 1. An absent value counts as
// full definition, and 0 and 250 stay within the lowest and highest steps.
TEST(LiveSettings, OutputDefinitionFrameCapAndLightFadeFromTheSettingsFile) {
  struct Row {
    std::optional<std::uint32_t> percent;
    float definition;
  };
  const Row rows[] = {{std::nullopt, 1.0f}, {88, 1.0f}, {87, 0.75f}, {63, 0.75f}, {62, 0.5f}, {0, 0.5f}, {250, 1.0f}};
  for (const Row& r : rows) {
    project::Config c;
    c.definition_sortie = r.percent;
    // Exact comparison is fine here: 0.5, 0.75 and 1 have exact float forms.
    EXPECT_EQ(live::Live(c).definition, r.definition) << (r.percent ? std::to_string(*r.percent) : "absent");
  }
  project::Config c;
  EXPECT_EQ(live::Live(c).frame_cap, 60u);
  EXPECT_TRUE(live::Live(c).light_fade);
  // Zero must come through as 0 and not be taken for an absent value, which would give the default
  // 60.
  c.cadence = 0;
  c.fondu_allege = false;
  EXPECT_EQ(live::Live(c).frame_cap, 0u);
  EXPECT_FALSE(live::Live(c).light_fade);
}

TEST(LiveSettings, TheDefaultResourceReadsTheSettingsFile) {
  project::Config c = project::Config::load();
  c.definition_sortie = 70;
  c.cadence = 144;
  c.fondu_allege = false;
  project::Config::save(c);
  // Built without a Config, so 70, 144 and false can only reach it through the file saved just
  // above.
  const live::Live live;
  EXPECT_EQ(live.definition, 0.75f);
  EXPECT_EQ(live.frame_cap, 144u);
  EXPECT_FALSE(live.light_fade);
  // Everything else at its default.
  EXPECT_EQ(live.phase, live::PHASE_SHOW);
  EXPECT_TRUE(live.restart);
  EXPECT_EQ(live.fade_level, 1.0f);
  EXPECT_EQ(live.rng, 0x9e3779b9u);
  EXPECT_EQ(live.pressure, 4.0f);
  EXPECT_EQ(live.scene_length, 25.0f);
  EXPECT_TRUE(live.armed);
  // Puts the defaults back, or a later Live built without a Config would start from this test's
  // values. The checks above are EXPECT, not ASSERT, so a failure still gets here.
  project::Config::save(project::Config{});
}

// Scenes are named s0 to s(n-1), and `current` is taken as given, without a check against n.
// Random order is turned off so that next_scene walks the list; tests of the shuffle turn it back
// on.
live::Live show_of(std::size_t n, std::optional<std::size_t> current) {
  live::Live live{project::Config{}};
  for (std::size_t i = 0; i < n; ++i) live.scenes.push_back("scene:s" + std::to_string(i));
  live.current = current;
  live.random = false;
  return live;
}

TEST(SceneRequests, StepWrapsBothWaysAndStartsAtTheFirstWithNothingShown) {
  struct Row {
    std::size_t n;
    std::optional<std::size_t> current;
    std::int32_t offset;
    std::optional<std::size_t> want;
  };
  // The target is (current + offset) modulo n, brought back to a positive index: 2 - 7 = -5 gives
  // 0, 1 + 13 = 14 gives 4, and 0 - 1 gives 4, where C++'s own % would leave -1. With nothing
  // shown the offset is ignored. A single scene is requested again, and an empty list requests
  // nothing.
  const Row rows[] = {
      {5, 0, -1, 4}, {5, 4, 1, 0}, {5, 2, 1, 3}, {5, 2, -7, 0}, {5, 1, 13, 4},
      {5, std::nullopt, 3, 0}, {5, std::nullopt, -1, 0}, {1, 0, 1, 0}, {0, std::nullopt, 1, std::nullopt},
  };
  for (const Row& r : rows) {
    live::Live live = show_of(r.n, r.current);
    live::step_scene(live, r.offset);
    EXPECT_EQ(live.pending, r.want) << r.n << " scenes, offset " << r.offset;
    if (r.want) {
      EXPECT_TRUE(live.manual);
      EXPECT_STREQ(live.reason, "manuel");
      EXPECT_EQ(live.phase, live::PHASE_LEAVE);
    } else {
      EXPECT_EQ(live.phase, live::PHASE_SHOW);
    }
  }
}

TEST(SceneRequests, TheRequestStopsTheTourAndClearsTheStyleToApply) {
  live::Live live = show_of(3, 2);
  // Each field starts away from its cleared value, so the checks below can tell a reset from a
  // field that was never touched.
  live.phase = live::PHASE_TOUR;
  live.warmup = {0, 1};
  live.style_at_switch = live::StyleChoice("st1");
  live.since_change = 12.0f;
  live::request_scene(live, 1, live::reason::TIMER);
  EXPECT_TRUE(live.warmup.empty());
  EXPECT_FALSE(live.style_at_switch);
  EXPECT_EQ(live.pending, 1u);
  EXPECT_FALSE(live.manual);
  EXPECT_EQ(live.phase, live::PHASE_LEAVE);
  EXPECT_EQ(live.since_change, 0.0f);
  EXPECT_STREQ(live.reason, "scène longue");
  // A reason that reads "manuel" is a manual change whatever its storage.
  const std::string manual = "manuel";
  live::request_scene(live, 0, manual.c_str());
  EXPECT_TRUE(live.manual);
}

TEST(SceneRequests, NextInOrder) {
  live::Live live = show_of(3, 2);
  live::next_scene(live, live::reason::VARIATION);
  EXPECT_EQ(live.pending, 0u);
  live = show_of(3, std::nullopt);
  live::next_scene(live, live::reason::VARIATION);
  EXPECT_EQ(live.pending, 0u);
  // Unlike step_scene, which requests a lone scene again, next_scene leaves it playing in both
  // orders.
  for (bool random : {false, true}) {
    live = show_of(1, 0);
    live.random = random;
    live::next_scene(live, live::reason::VARIATION);
    EXPECT_FALSE(live.pending) << random;
    EXPECT_EQ(live.phase, live::PHASE_SHOW) << random;
    EXPECT_EQ(live.rng, 0x9e3779b9u) << "the generator does not move for a single scene";
  }
}

// The generator, written out here from its definition.
std::uint32_t xorshift(std::uint32_t x) {
  // The shift order 13, 17, 5 is part of the sequence, as are the bits lost beyond 32. Zero would
  // map to itself for good, so the seed must not be 0.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

TEST(SceneRequests, TheShuffleBagPlaysEveryOtherSceneOnceARound) {
  live::Live live = show_of(3, 0);
  live.random = true;
  // Must equal the seed a new Live starts with, as the test predicts each pick from it.
  std::uint32_t x = 0x9e3779b9u;
  // Round one: the bag is {1, 2}.
  std::vector<std::size_t> bag = {1, 2};
  std::set<std::size_t> picked;
  for (int pick = 0; pick < 2; ++pick) {
    x = xorshift(x);
    // Same removal as the bag under test: the last entry fills the hole, so the order left behind
    // matters for later picks. From {1, 2}, k = 0 plays 1 and leaves {2}; the second draw is then
    // modulo 1 and can only give 2, yet the generator still advances.
    const std::size_t k = x % bag.size();
    const std::size_t want = bag[k];
    bag[k] = bag.back();
    bag.pop_back();
    live::next_scene(live, live::reason::VARIATION);
    // ASSERT, because `pending` is dereferenced just below.
    ASSERT_EQ(live.pending, want) << "pick " << pick;
    EXPECT_EQ(live.rng, x);
    picked.insert(*live.pending);
    live.current = live.pending;  // shown before the next pick
    live.pending.reset();
  }
  EXPECT_EQ(picked, (std::set<std::size_t>{1, 2}));
  // Round two starts without the scene then shown.
  const std::size_t shown = *live.current;
  // The empty bag is refilled with the two scenes not shown, and one is drawn at once, which
  // leaves one.
  live::random_scene(live, live::reason::VARIATION);
  ASSERT_TRUE(live.pending);
  EXPECT_NE(*live.pending, shown);
  EXPECT_EQ(live.bag.size(), 1u);
}

TEST(SceneRequests, TheBagForgetsIndexesBeyondTheListAndTheSceneShown) {
  live::Live live = show_of(4, 1);
  // With four scenes, 7 is out of range and 1 is on screen, so only 3 remains and the result
  // doesn't depend on the generator. The emptied bag is not refilled until another pick needs it.
  live.bag = {7, 1, 3};
  live::random_scene(live, live::reason::MANUAL);
  EXPECT_EQ(live.pending, 3u);  // the only one left
  EXPECT_TRUE(live.bag.empty());
  EXPECT_TRUE(live.manual);
}

TEST(SceneList, ReplacedListsKeepTheShownAndRequestedScenesByText) {
  live::Live live{project::Config{}};
  live.scenes = {"scene:a", "scene:b", "scene:c"};
  live.current = 1;
  live.pending = 2;
  live.warmup = {0, 2};
  live.bag = {2, 0};
  // Each index follows its text: a goes from 0 to 1, b from 1 to 2, c from 2 to 0. The warmup and
  // the bag keep their order, so {0, 2} becomes {1, 0}.
  live::set_scenes(live, {"scene:c", "scene:a", "scene:b"});
  EXPECT_EQ(live.current, 2u);
  EXPECT_EQ(live.pending, 0u);
  EXPECT_EQ(live.warmup, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(live.bag, (std::vector<std::size_t>{0, 1}));

  // The scene shown removed: nothing is shown, the next step starts at the first.
  live::set_scenes(live, {"scene:c", "scene:a"});
  EXPECT_FALSE(live.current);
  EXPECT_EQ(live.pending, 0u);
  EXPECT_EQ(live.warmup, (std::vector<std::size_t>{1, 0}));
  live.random = false;
  live::next_scene(live, live::reason::TIMER);
  EXPECT_EQ(live.pending, 0u);

  // A text listed twice: the first of the two.
  live.current = 1;
  live::set_scenes(live, {"scene:x", "scene:a", "scene:a"});
  EXPECT_EQ(live.current, 1u);
  // Index 2 holds the same text before and after, yet the lookup goes by text and settles on the
  // first match, 0.
  live.current = 2;
  live::set_scenes(live, {"scene:a", "scene:y", "scene:a"});
  EXPECT_EQ(live.current, 0u);

  // An empty list, and an index that already lay beyond the old one.
  live.pending = 9;
  live::set_scenes(live, {});
  EXPECT_FALSE(live.current);
  EXPECT_FALSE(live.pending);
  EXPECT_TRUE(live.scenes.empty());
}

// During the tour the answer is 0 even though scene 2 is current; outside it, a pending request
// wins over the scene shown.
TEST(SceneList, ShownOrPendingDuringTheTourIsTheFirstScene) {
  live::Live live = show_of(3, 2);
  live.phase = live::PHASE_TOUR;
  EXPECT_EQ(live.shown_or_pending(), 0u);
  live.phase = live::PHASE_SHOW;
  EXPECT_EQ(live.shown_or_pending(), 2u);
  live.pending = 1;
  EXPECT_EQ(live.shown_or_pending(), 1u);
}

class ReasonLabels : public ::testing::Test {
protected:
  // The language is a global, so it is set back after each test, even one that stopped at a
  // failure.
  void TearDown() override { i18n::LANGUE = i18n::FR; }
};

TEST_F(ReasonLabels, EveryReasonIsTranslatedInEveryLanguageAndOtherTextsStayAsTheyAre) {
  // Kept by hand: a new reason is only checked once it is added here.
  const char* all[] = {live::reason::MANUAL,     live::reason::VARIATION, live::reason::BREAK,
                       live::reason::DROP,       live::reason::RETURN,    live::reason::BUILD,
                       live::reason::PEAK,       live::reason::TIMER,     live::reason::SONG_BREAK,
                       live::reason::UNREADABLE, live::reason::MARKER,    live::reason::TOO_SOON,
                       live::reason::IN_TRANSITION};
  i18n::LANGUE = i18n::FR;
  // The French text is itself the lookup key, so in French a label equals its reason.
  for (const char* r : all) EXPECT_EQ(live::reason_label(r), r);
  i18n::LANGUE = i18n::EN;
  EXPECT_EQ(live::reason_label("scène longue"), "long scene");
  for (std::uint8_t lang : {i18n::EN, i18n::DE, i18n::IT, i18n::ES}) {
    i18n::LANGUE = lang;
    std::set<std::string> texts;
    for (const char* r : all) {
      const std::string_view t = live::reason_label(r);
      EXPECT_FALSE(t.empty()) << r;
      texts.insert(std::string(t));
    }
    // Words borrowed as they are ("break", "drop") are fine; two reasons
    // sharing one text are not.
    EXPECT_EQ(texts.size(), std::size(all)) << static_cast<int>(lang);
  }
  i18n::LANGUE = i18n::EN;
  EXPECT_EQ(live::reason_label("pas une raison"), "pas une raison");
  EXPECT_EQ(live::reason_label(""), "");
}

TEST(Cross, AtStartNoChangeIsInProgress) {
  const transition::Cross c;
  EXPECT_FALSE(c.root);
  EXPECT_FALSE(c.busy());
  EXPECT_TRUE(c.images.empty());
  EXPECT_TRUE(c.entities.empty());
  EXPECT_FALSE(c.overlay);
  EXPECT_EQ(c.alpha, 0.0f);
  EXPECT_EQ(c.held, 0.0f);
}

}  // namespace
