/*
 * Drives small ecs::App instances frame by frame and checks what systems, plug-ins, observers and
 * runners can rely on. A typical test registers lambdas that append to a local log, calls update()
 * or run(), then compares the log with the exact expected order. The lambdas capture locals such
 * as the frame number by reference, so these must outlive the app's last update, and a change made
 * between two updates is seen by the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecs/app.h"

namespace {

using ecs::Schedule;

// Sent as a message in the message tests, but spawned as a component in the scene test.
struct Note {
  std::string text;
};

// The counter is held by pointer because the plug-in is handed over by value: both instances in
// the test then add to the same int.
struct CountingPlugin {
  int* builds;
  void build(ecs::App& app) {
    ++*builds;
    app.add_systems(Schedule::Update, ecs::system("counting", [] {}));
  }
};

TEST(App, PluginAddedTwiceIsRefusedWithAnError) {
  ecs::App app;
  int builds = 0;
  EXPECT_TRUE(app.add_plugin(CountingPlugin{&builds}));
  EXPECT_TRUE(app.has_plugin<CountingPlugin>());
  // The refusal shows at once as false, and build() of the second instance is not run, so the
  // count stays 1. The error text itself is only collected from app.build() below.
  EXPECT_FALSE(app.add_plugin(CountingPlugin{&builds}));
  EXPECT_EQ(builds, 1);
  auto st = app.build();
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find("plug-in déjà ajouté"), std::string::npos) << st.error();
  EXPECT_NE(st.error().find("CountingPlugin"), std::string::npos) << st.error();
}

TEST(App, MessagesReadOncePerReaderAndKeptTwoFrames) {
  ecs::App app;
  std::vector<std::string> a_seen, b_seen, late_seen;
  int frame = 0;
  // The chain fixes the order send, a, b. Both readers therefore get a note in the very frame it
  // is sent, which is why the expected entries end in 0 for "hello" and 1 for "again".
  app.add_systems(Schedule::Update,
                  ecs::chain(ecs::system("send",
                                         [&](ecs::SystemContext& ctx) {
                                           if (frame == 0) ctx.send(Note{"hello"});
                                           if (frame == 1) ctx.send(Note{"again"});
                                         }),
                             ecs::system("a",
                                         [&](ecs::SystemContext& ctx) {
                                           for (const Note& n : ctx.read<Note>())
                                             a_seen.push_back(n.text + std::to_string(frame));
                                         }),
                             ecs::system("b", [&](ecs::SystemContext& ctx) {
                               // Reads twice in one run: the second read is empty.
                               for (const Note& n : ctx.read<Note>())
                                 b_seen.push_back(n.text + std::to_string(frame));
                               // Each system has its own reading position: this one is used up by
                               // the loop above, while system "a" reading the same notes earlier
                               // took nothing away from "b".
                               EXPECT_TRUE(ctx.read<Note>().empty());
                             })));
  // Reads only from frame 2 on: sees what is still kept (frame 1's note).
  app.add_systems(Schedule::Last, ecs::system("late", [&](ecs::SystemContext& ctx) {
                                     // First run at frame 2: "hello" from frame 0 has been
                                     // dropped, "again" from frame 1 is still there, giving
                                     // "again2". At frame 3 nothing is left to read.
                                     for (const Note& n : ctx.read<Note>())
                                       late_seen.push_back(n.text + std::to_string(frame));
                                   }).run_if([&] { return frame >= 2; }));
  for (frame = 0; frame < 4; ++frame) app.update();
  EXPECT_EQ(a_seen, (std::vector<std::string>{"hello0", "again1"}));
  EXPECT_EQ(b_seen, (std::vector<std::string>{"hello0", "again1"}));
  EXPECT_EQ(late_seen, (std::vector<std::string>{"again2"}));
}

// What the frame loop sends before a frame (window and input events) is
// kept for that frame and the next, like what systems send.
TEST(App, MessagesSentBeforeAFrameAreKeptTwoFrames) {
  ecs::App app;
  int frame = 0;
  std::vector<std::string> seen;
  app.add_systems(Schedule::Update, ecs::system("reader", [&](ecs::SystemContext& ctx) {
                                       for (const Note& n : ctx.read<Note>())
                                         seen.push_back(n.text + std::to_string(frame));
                                     }).run_if([&] { return frame == 1; }));
  app.add_systems(Schedule::Last, ecs::system("late", [&](ecs::SystemContext& ctx) {
                                     for (const Note& n : ctx.read<Note>())
                                       seen.push_back("late:" + n.text + std::to_string(frame));
                                   }).run_if([&] { return frame == 2; }));
  // Sent from outside any system, before the first update, so it belongs to frame 0 and lasts
  // through frame 1.
  app.world().send(Note{"event"});
  app.update();  // frame 0: nobody reads
  frame = 1;
  app.update();
  frame = 2;
  // "late" has never read before, so its silence here means the message was dropped, not that it
  // had already consumed it.
  app.update();  // gone by now
  EXPECT_EQ(seen, (std::vector<std::string>{"event1"}));
}

TEST(App, ExitMessageEndsDefaultRunnerWithItsCode) {
  ecs::App app;
  int frames = 0;
  app.add_systems(Schedule::Update, ecs::system("quit", [&](ecs::SystemContext& ctx) {
                    // The default runner keeps updating until an exit message appears, so the
                    // counter stops at exactly 3 and run() returns 7.
                    if (++frames == 3) {
                      ctx.send(ecs::AppExit{7});
                      ctx.send(ecs::AppExit{9});  // the first one counts
                    }
                  }));
  EXPECT_FALSE(app.exit_code().has_value());
  EXPECT_EQ(app.run(), 7);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(app.exit_code(), 7);
}

TEST(App, ReplaceableRunnerAndRenderHook) {
  ecs::App app;
  std::vector<std::string> log;
  app.add_systems(Schedule::Update, ecs::system("update", [&] { log.push_back("update"); }));
  app.add_systems(Schedule::Render, ecs::system("extract", [&] { log.push_back("extract"); }));
  app.set_render([&](ecs::World&) { log.push_back("present"); });
  app.set_runner([&](ecs::App& a) {
    for (int i = 0; !a.exit_code(); ++i) {
      log.push_back("events");
      // The exit code is set before the second update, yet that update still runs in full, because
      // the loop looks at the code only at its head. Hence two complete rounds in the log, each
      // ending with the render hook after the Render systems.
      if (i == 1) a.exit(3);  // e.g. the window was closed
      a.update();
    }
    // The added 100 proves that run() hands back the runner's own result: 3 + 100 = 103, while the
    // app's exit code is 3.
    return *a.exit_code() + 100;
  });
  EXPECT_EQ(app.run(), 103);
  EXPECT_EQ(log, (std::vector<std::string>{"events", "update", "extract", "present", "events",
                                           "update", "extract", "present"}));
}

TEST(App, InjectedClockDrivesTime) {
  ecs::App app;
  double now = 10.0;
  // The clock gives absolute seconds. The first update has no earlier reading to subtract, so its
  // delta is 0 and not 10; the next ones give 10.5 - 10 = 0.5 and 10.75 - 10.5 = 0.25.
  app.set_clock([&] { return now; });
  std::vector<double> deltas, elapsed;
  app.add_systems(Schedule::Update, ecs::system("t", [&](ecs::SystemContext& ctx) {
                    deltas.push_back(ctx.time().delta_f64());
                    elapsed.push_back(ctx.time().elapsed_f64());
                    EXPECT_EQ(ctx.time().delta(), static_cast<float>(ctx.time().delta_f64()));
                  }));
  app.update();
  now = 10.5;
  app.update();
  now = 10.75;
  app.update();
  // Elapsed time is the sum of the deltas, so it holds at 0.75 here and does not fall back.
  now = 10.0;  // a clock that goes back gives no negative delta
  app.update();
  EXPECT_EQ(deltas, (std::vector<double>{0.0, 0.5, 0.25, 0.0}));
  EXPECT_EQ(elapsed, (std::vector<double>{0.0, 0.5, 0.75, 0.75}));
  EXPECT_EQ(app.world().res<ecs::Time>()->frame(), 4u);
}

TEST(App, SceneReadyObserverRunsBetweenUpdateAndPostUpdate) {
  ecs::App app;
  std::vector<std::string> log;
  app.add_observer<ecs::SceneInstanceReady>(
      [&](ecs::World& w, const ecs::SceneInstanceReady& r) {
        // The count of 2 shows that the children added by the spawner are already in place when
        // the observer is called.
        log.push_back("ready:" + std::to_string(w.children_of(r.root).size()));
        w.spawn(Note{"from observer"});  // exclusive world access
      });
  app.add_systems(Schedule::Update, ecs::system("spawner", [&](ecs::SystemContext& ctx) {
                    log.push_back("update");
                    // frame() is already 1 during the first update, so the scene is spawned and
                    // reported in that update alone.
                    if (ctx.time().frame() != 1) return;
                    ecs::World& w = ctx.world();
                    const auto root = w.spawn();
                    w.add_child(root, w.spawn());
                    w.add_child(root, w.spawn());
                    ecs::report_scene_ready(w, root);
                  }));
  app.add_systems(Schedule::PostUpdate, ecs::system("post", [&](ecs::World& w) {
                    // One Note in the first frame means the observer's spawn was visible before
                    // PostUpdate. It is still one in the second, since no new report was made.
                    log.push_back("post:" + std::to_string(w.query<const Note>().count()));
                  }));
  app.update();
  app.update();
  EXPECT_EQ(log, (std::vector<std::string>{"update", "ready:2", "post:1", "update", "post:1"}));
}

TEST(App, CommandTriggeredObserverAndLocals) {
  struct Boom {
    int n;
  };
  ecs::App app;
  std::vector<int> seen;
  app.add_observer<Boom>([&](ecs::World&, const Boom& b) { seen.push_back(b.n); });
  app.add_systems(Schedule::Update, ecs::system("s", [&](ecs::SystemContext& ctx) {
                    // The local belongs to the system and survives between runs. It starts at 0,
                    // so the triggered values are 1 and then 2.
                    int& runs = ctx.local<int>();
                    ++runs;
                    ctx.commands().trigger(Boom{runs});
                    // The trigger is only queued while the system runs: seen holds 0 entries in
                    // the first run and 1 in the second, and the observer adds the new one
                    // afterwards.
                    EXPECT_EQ(seen.size(), static_cast<std::size_t>(runs - 1)) << "deferred";
                  }));
  app.update();
  app.update();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
