/*
 * Tests how an App builds and runs its schedules. Systems are added with names, groups, chains and
 * before/after constraints; build() turns them into one order per schedule or returns an error,
 * and update() runs a frame in that order. Several tests use systems that append their name to a
 * local log, then compare the log with the expected sequence. Others check that commands queued by
 * one system take effect before the next chained one runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecs/app.h"

namespace {

using ecs::Schedule;

struct Item {
  int n = 0;
};

// A system that appends its name to the log.
ecs::SystemNode logged(std::vector<std::string>& log, std::string name) {
  // The log is captured by reference, so it must outlive the updates; the name is copied because
  // the parameter is gone when the system runs.
  return ecs::system(name, [&log, name] { log.push_back(name); });
}

// A name that is not in v gives v.size(), which compares as later than the names that are.
std::size_t at(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<std::size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

TEST(Schedule, SpawnInOneChainedSystemIsSeenByTheNextSameFrame) {
  ecs::App app;
  std::vector<std::size_t> seen;
  int spawned_children = 0;
  app.add_systems(Schedule::Update,
                  ecs::chain(ecs::system("spawn",
                                         [](ecs::SystemContext& ctx) {
                                           // The id is usable at once, so the child can be
                                           // attached to its parent in the same batch of commands.
                                           const auto p = ctx.commands().spawn(Item{1});
                                           ctx.commands().spawn_child(p, Item{2});
                                         }),
                             ecs::system("count", [&](ecs::SystemContext& ctx) {
                               seen.push_back(ctx.query<const Item>().count());
                               for (auto [c] : ctx.query<const ecs::Children>())
                                 spawned_children += static_cast<int>(c.size());
                             })));
  app.update();
  app.update();
  // Two entities per frame: 2, then 4. The child count adds one per parent so far, 1 on the first
  // frame and 2 on the second.
  EXPECT_EQ(seen, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(spawned_children, 1 + 2);
}

TEST(Schedule, NestedChainsGroupsAndConstraintsAcrossGroups) {
  ecs::App app;
  std::vector<std::string> log;
  app.add_systems(Schedule::Update,
                  ecs::chain(ecs::chain(logged(log, "a1"), logged(log, "a2")),
                             ecs::group(logged(log, "b1"), logged(log, "b2")),
                             logged(log, "c")));
  // A free group: x before a2, y after b2 (only via constraints).
  app.add_systems(Schedule::Update,
                  ecs::group(logged(log, "y").after("b2"), logged(log, "x").before("a2")));
  // z is added on the next line; names are looked up when the schedule is built, not here.
  app.add_order(Schedule::Update, "c", "z");
  app.add_systems(Schedule::Update, logged(log, "z"));
  ASSERT_TRUE(app.build().ok());
  app.update();
  auto order = app.system_order(Schedule::Update);
  EXPECT_EQ(order, log);
  EXPECT_LT(at(log, "a1"), at(log, "a2"));
  EXPECT_LT(at(log, "a2"), at(log, "b1"));
  EXPECT_LT(at(log, "a2"), at(log, "b2"));
  EXPECT_LT(at(log, "b1"), at(log, "c"));
  EXPECT_LT(at(log, "b2"), at(log, "c"));
  EXPECT_LT(at(log, "x"), at(log, "a2"));
  EXPECT_LT(at(log, "b2"), at(log, "y"));
  EXPECT_LT(at(log, "c"), at(log, "z"));
  // Unconstrained pairs follow registration order: deterministic.
  EXPECT_LT(at(log, "b1"), at(log, "b2"));
}

TEST(Schedule, ConstraintOnANamedSetAppliesToEachMember) {
  ecs::App app;
  std::vector<std::string> log;
  // late is registered before the set and would come first by registration order, so the result
  // depends on the constraint reaching both e1 and e2.
  app.add_systems(Schedule::Update, logged(log, "late").after("early_set"));
  app.add_systems(Schedule::Update,
                  ecs::group(logged(log, "e1"), logged(log, "e2")).named("early_set"));
  app.update();
  EXPECT_EQ(log, (std::vector<std::string>{"e1", "e2", "late"}));
}

TEST(Schedule, RunConditionSkipsOnlyThatSystem) {
  ecs::App app;
  std::vector<std::string> log;
  bool gate = false;
  app.add_systems(Schedule::Update,
                  ecs::chain(logged(log, "a"), logged(log, "b").run_if([&] { return gate; }),
                             logged(log, "c")));
  // A condition on a chain covers its members: with no Item resource in the world both d and e are
  // skipped.
  app.add_systems(Schedule::Update,
                  ecs::chain(logged(log, "d"), logged(log, "e"))
                      .run_if([](ecs::World& w) { return w.res<Item>() != nullptr; }));
  app.update();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
  log.clear();
  gate = true;
  app.world().insert_resource(Item{});
  app.update();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// One bad registration. what becomes part of the test name, so it must be letters, digits and
// underscores; error_part is a piece of text the build error has to contain.
struct BuildCase {
  const char* what;
  std::function<void(ecs::App&)> setup;
  const char* error_part;
};

class ScheduleErrors : public ::testing::TestWithParam<BuildCase> {};

TEST_P(ScheduleErrors, RefusedAtBuildWithClearText) {
  ecs::App app;
  GetParam().setup(app);
  auto st = app.build();
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find(GetParam().error_part), std::string::npos) << st.error();
  // update() does not run a broken app.
  int runs = 0;
  // A valid system added after the failed build does not rescue the app: update() leaves it unrun
  // and run() returns 1.
  app.add_systems(Schedule::Update, ecs::system("counter", [&] { ++runs; }));
  app.update();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(app.run(), 1);
}

void noop() {}

INSTANTIATE_TEST_SUITE_P(
    All, ScheduleErrors,
    ::testing::Values(
        BuildCase{"cycle",
                  [](ecs::App& a) {
                    // p waits for r, r for q and q for p. s comes after the loop without being
                    // part of it.
                    a.add_systems(Schedule::Update, ecs::system("p", noop).after("r"),
                                  ecs::system("q", noop).after("p"), ecs::system("r", noop).after("q"),
                                  ecs::system("s", noop).after("r"));
                  },
                  "cycle d'ordre dans Update"},
        BuildCase{"chain_against_constraint",
                  [](ecs::App& a) {
                    a.add_systems(Schedule::Update,
                                  ecs::chain(ecs::system("m", noop), ecs::system("n", noop)));
                    a.add_order(Schedule::Update, "n", "m");
                  },
                  "(m -> n -> m)"},
        BuildCase{"unknown",
                  [](ecs::App& a) {
                    a.add_systems(Schedule::Update, ecs::system("p", noop).before("nope"));
                  },
                  "système inconnu (nope) dans Update"},
        BuildCase{"other_schedule",
                  [](ecs::App& a) {
                    a.add_systems(Schedule::Last, ecs::system("there", noop));
                    // there exists, but in Last; a constraint is looked up among the systems of
                    // its own schedule, so Update does not know it.
                    a.add_systems(Schedule::Update, ecs::system("p", noop).after("there"));
                  },
                  "système inconnu (there) dans Update"},
        BuildCase{"duplicate",
                  [](ecs::App& a) {
                    a.add_systems(Schedule::Update, ecs::system("p", noop), ecs::system("p", noop));
                  },
                  "nom de système en double (p)"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Schedule, FrameworkStepsAreNamedAndOrderable) {
  ecs::App app;
  std::vector<std::string> seen;
  const auto root = app.world().spawn(ecs::Transform::from_translation({1, 0, 0}));
  app.add_systems(Schedule::PostUpdate,
                  ecs::system("before_prop",
                              [&](ecs::World& w) {
                                // The transform step is what gives root its GlobalTransform, so it
                                // is absent on the first frame if this system really runs ahead of
                                // that step. A second frame could not tell, since the component
                                // would be there already.
                                seen.push_back(w.has<ecs::GlobalTransform>(root) ? "after" : "before");
                              })
                      .before(ecs::steps::kTransforms));
  app.update();
  EXPECT_EQ(seen, (std::vector<std::string>{"before"}));
  EXPECT_LT(at(app.system_order(Schedule::PostUpdate), "before_prop"),
            at(app.system_order(Schedule::PostUpdate), ecs::steps::kTransforms));
}

TEST(Schedule, StartupRunsOnceBeforeTheFirstFrame) {
  ecs::App app;
  std::vector<std::string> log;
  // Registered out of frame order, so the log shows the order of the schedules and not that of
  // these calls.
  app.add_systems(Schedule::Update, logged(log, "update"));
  app.add_systems(Schedule::Startup, logged(log, "startup"));
  app.add_systems(Schedule::PostStartup, logged(log, "post"));
  app.add_systems(Schedule::First, logged(log, "first"));
  app.add_systems(Schedule::Last, logged(log, "last"));
  app.add_systems(Schedule::Render, logged(log, "render"));
  app.add_systems(Schedule::RenderStartup, logged(log, "render_startup"));
  app.update();
  app.update();
  // The start-up schedules log once: render_startup comes after last on the first frame and is
  // missing from the second.
  EXPECT_EQ(log, (std::vector<std::string>{"startup", "post", "first", "update", "last",
                                           "render_startup", "render", "first", "update", "last",
                                           "render"}));
}

}  // namespace

namespace {

struct Reserved {
  ecs::Entity id;
};

TEST(Schedule, ReservedIdFilledInByALaterSystem) {
  ecs::App app;
  bool found = false;
  app.add_systems(
      Schedule::Update,
      ecs::chain(ecs::system("reserve",
                             [](ecs::SystemContext& ctx) {
                               if (ctx.res<Reserved>()) return;
                               ctx.commands().insert_resource(Reserved{ctx.commands().reserve()});
                             }),
                 ecs::system("fill",
                             [](ecs::SystemContext& ctx) {
                               // Read without a null check: the chain makes reserve run, and its
                               // commands take effect, before this system.
                               const ecs::Entity id = ctx.res<Reserved>()->id;
                               if (!ctx.get<Item>(id)) ctx.commands().insert(id, Item{5});
                             }),
                 ecs::system("look", [&](ecs::SystemContext& ctx) {
                   const ecs::Entity id = ctx.res<Reserved>()->id;
                   auto q = ctx.query<const Item>();
                   auto got = q.get(id);
                   found = got.has_value() && std::get<0>(*got).n == 5;
                 })));
  app.update();
  EXPECT_TRUE(found);
  // The insert fills the reserved entity and does not make a second one.
  EXPECT_EQ(app.world().entity_count(), 1u);
}

TEST(Schedule, SystemsAddedAfterTheFirstFrameJoinAndKeepState) {
  ecs::App app;
  std::vector<std::string> log;
  // local<int>() belongs to this system and starts at 0, so the first frame logs counter1.
  app.add_systems(Schedule::Update, ecs::system("counter", [&](ecs::SystemContext& ctx) {
                    log.push_back("counter" + std::to_string(++ctx.local<int>()));
                  }));
  app.update();
  // The new system changes the order around counter, whose local must survive: a reset would log
  // counter1 again.
  app.add_systems(Schedule::Update, logged(log, "early").before("counter"));
  app.update();
  EXPECT_EQ(log, (std::vector<std::string>{"counter1", "early", "counter2"}));
}

}  // namespace
