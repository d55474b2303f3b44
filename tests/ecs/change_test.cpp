/*
 * Checks when a component or resource counts as added or changed. Every write is stamped with a
 * tick, and a system's Added and Changed queries compare that stamp with the system's own last
 * run, so two systems can see one write in different frames. Some tests observe this through
 * systems in an App, the others read the ticks straight from a World, where the test has to
 * advance the change tick by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ecs/app.h"

namespace {

// Compared by value, so a second Score{3} equals the stored one; the set_if_changed tests rest on
// this.
struct Score {
  int v = 0;
  friend bool operator==(const Score&, const Score&) = default;
};
struct Level {
  int n = 0;
  friend bool operator==(const Level&, const Level&) = default;
};

// Two observers with their own last runs see the same change once each.
TEST(ChangeDetection, AddedAndChangedRelativeToEachSystemsLastRun) {
  ecs::App app;
  ecs::Entity e;
  int frame = 0;
  std::vector<std::string> log;
  // Builds the same system body under different names. The name is captured by copy because the
  // parameter is gone once the factory returns; the log and frame are the test's own locals and
  // are captured by reference. Each matching entity gives one log entry.
  auto watcher = [&](const char* name) {
    return [&, name](ecs::SystemContext& ctx) {
      for (std::size_t i = ctx.query<ecs::Added<Score>>().count(); i > 0; --i)
        log.push_back(std::string(name) + ":added@" + std::to_string(frame));
      for (std::size_t i = ctx.query<ecs::Changed<Score>>().count(); i > 0; --i)
        log.push_back(std::string(name) + ":changed@" + std::to_string(frame));
    };
  };
  app.add_systems(ecs::Schedule::Update,
                  ecs::chain(ecs::system("writer",
                                         [&](ecs::SystemContext& ctx) {
                                           if (frame == 0) e = ctx.world().spawn(Score{1});
                                           if (frame == 2) ctx.get_mut<Score>(e)->v = 2;
                                         }),
                             ecs::system("early", watcher("early"))));
  // "late" runs only on odd frames: it must still see the frame-0 spawn
  // and the frame-2 change once.
  app.add_systems(ecs::Schedule::Last, ecs::system("late", watcher("late")).run_if([&] {
    // "late" runs at frames 1 and 3. At 1 it finds the spawn of frame 0, and at 3 the write of
    // frame 2, though "early" saw both before it.
    return frame % 2 == 1;
  }));
  for (frame = 0; frame < 5; ++frame) app.update();
  // A new component counts as changed as well as added, hence the pairs at frames 0 and 1.
  EXPECT_EQ(log, (std::vector<std::string>{"early:added@0", "early:changed@0", "late:added@1",
                                           "late:changed@1", "early:changed@2",
                                           "late:changed@3"}));
}

TEST(ChangeDetection, SetIfChangedLeavesTickAloneForEqualValue) {
  ecs::World w;
  const auto e = w.spawn(Score{3});
  const ecs::Tick t0 = w.ticks<Score>(e)->changed;
  // Moves the world past t0. Without this step a real write could carry the same tick as the
  // spawn, and the greater-than check below could not tell them apart.
  w.increment_change_tick();
  EXPECT_FALSE(w.set_if_changed(e, Score{3}));
  EXPECT_EQ(w.ticks<Score>(e)->changed, t0);
  EXPECT_FALSE(w.get_mut<Score>(e).set_if_changed(Score{3}));
  EXPECT_EQ(w.ticks<Score>(e)->changed, t0);
  EXPECT_TRUE(w.set_if_changed(e, Score{4}));
  EXPECT_GT(w.ticks<Score>(e)->changed, t0);
  EXPECT_EQ(w.ticks<Score>(e)->added, t0) << "a change is not an addition";
}

TEST(ChangeDetection, ReadAndBypassDoNotMarkExplicitMarkDoes) {
  ecs::World w;
  const auto e = w.spawn(Score{3});
  const ecs::Tick t0 = w.ticks<Score>(e)->changed;
  w.increment_change_tick();
  auto m = w.get_mut<Score>(e);
  EXPECT_EQ(m.read().v, 3);
  // The value does become 4, but the tick stays at t0, so Changed queries would miss it until
  // mark_changed is called.
  m.bypass_change_detection().v = 4;
  EXPECT_EQ(w.ticks<Score>(e)->changed, t0);
  EXPECT_TRUE(w.mark_changed<Score>(e));
  EXPECT_GT(w.ticks<Score>(e)->changed, t0);
}

TEST(ChangeDetection, ResourcesAddedChangedAndSetIfChanged) {
  ecs::App app;
  std::vector<std::string> log;
  int frame = 0;
  app.add_systems(
      ecs::Schedule::Update,
      ecs::chain(ecs::system("writer",
                             [&](ecs::SystemContext& ctx) {
                               if (frame == 0) ctx.world().insert_resource(Level{1});
                               // Level already holds 1, so nothing is stamped and the log has no
                               // entry for frame 1.
                               if (frame == 1) ctx.res_mut<Level>().set_if_changed(Level{1});
                               if (frame == 2) ctx.res_mut<Level>().set_if_changed(Level{2});
                               // Reported as changed at frame 3 although the value is still 2.
                               if (frame == 3) ctx.res_mut<Level>().mark_changed();
                             }),
                 ecs::system("reader", [&](ecs::SystemContext& ctx) {
                   if (ctx.resource_added<Level>()) log.push_back("added@" + std::to_string(frame));
                   if (ctx.resource_changed<Level>())
                     log.push_back("changed@" + std::to_string(frame));
                 })));
  for (frame = 0; frame < 5; ++frame) app.update();
  EXPECT_EQ(log, (std::vector<std::string>{"added@0", "changed@0", "changed@2", "changed@3"}));
}

TEST(ChangeDetection, CommandSpawnSeenAsAddedBySpawningSystemNextRun) {
  ecs::App app;
  std::vector<int> added_counts;
  int frame = 0;
  app.add_systems(ecs::Schedule::Update, ecs::system("spawner", [&](ecs::SystemContext& ctx) {
                    // The count is taken before the spawn is queued, so frame 0 gives 0. The
                    // command is applied after the system has run and must be stamped later than
                    // that run: frame 1 then gives 1, and frame 2 gives 0 again.
                    added_counts.push_back(
                        static_cast<int>(ctx.query<ecs::Added<Score>>().count()));
                    if (frame == 0) ctx.commands().spawn(Score{1});
                  }));
  for (frame = 0; frame < 3; ++frame) app.update();
  EXPECT_EQ(added_counts, (std::vector<int>{0, 1, 0}));
}

}  // namespace
