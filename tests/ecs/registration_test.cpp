// The program's registration shape: a long main chain with nested chains
// and unordered pairs, a free group ordered against chain members only
// through before/after, the start-up group, PostUpdate systems placed
// against framework steps, run conditions and the scene-ready observer.
// Checks the orders the rest of the program relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ecs/app.h"

namespace {

using ecs::Schedule;

// Fixture around one shared log. s() builds stub systems that append their names to ran when they
// run, and at() turns a name into its place in that log, so an order check is a comparison of two
// positions. gtest makes a new fixture for each test, so the log starts empty.
class Registration : public ::testing::Test {
protected:
  // name is copied into the system because it runs long after this call. this is captured as a
  // pointer, so an App that holds the node must not run once the fixture is gone; both tests keep
  // the App local to the test body.
  ecs::SystemNode s(const std::string& name) {
    return ecs::system(name, [this, name] { ran.push_back(name); });
  }
  // Gives the first occurrence, so a test that runs several frames must clear ran between them. A
  // missing name fails the test but does not stop it: the result is then ran.size(), one past the
  // last position.
  std::size_t at(const std::string& name) const {
    auto it = std::find(ran.begin(), ran.end(), name);
    EXPECT_NE(it, ran.end()) << name << " did not run";
    return static_cast<std::size_t>(it - ran.begin());
  }
  std::vector<std::string> ran;
};

// Stand-ins for the components the program propagates down a scene.
struct RenderLayers {
  // Differs from the 4 given to the studio root, so a default-made component cannot pass for a
  // propagated one.
  unsigned mask = 1;
  friend bool operator==(const RenderLayers&, const RenderLayers&) = default;
};
struct EditMark {};
struct SceneRoot {};

// Same lookup as at(), but in the order a schedule was built with, so it also covers steps that
// leave no trace in ran.
std::size_t pos(const std::vector<std::string>& order, const std::string& name) {
  auto it = std::find(order.begin(), order.end(), name);
  EXPECT_NE(it, order.end()) << name << " is not in the schedule";
  return static_cast<std::size_t>(it - order.begin());
}

TEST_F(Registration, MainChainFreeGroupAndCrossConstraints) {
  ecs::App app;
  bool adapter_known = false;
  // record::update is registered further down; a constraint may name a system that comes later,
  // because names are resolved when the schedule is built.
  app.add_systems(Schedule::Update, ecs::group(s("stream::manage"),
                                               s("stream::deliver").before("record::update")));
  app.add_systems(Schedule::Update, s("maj::update"));
  app.add_systems(Schedule::Update, s("gpu_name").run_if([&] { return !adapter_known; }));
  // Each argument of the outer chain is one step and finishes before the next begins. A nested
  // chain orders its own members too, while a group inside the chain leaves its members unordered
  // between themselves.
  app.add_systems(
      Schedule::Update,
      ecs::chain(ecs::chain(s("project::sync"), s("project::scene_render"),
                            s("project::edit_render")),
                 s("live::startup_scene"), ecs::chain(s("analysis::analyse"), s("wave::update")),
                 s("live::preload"), s("live::tick"), s("record::update"), s("transition::begin"),
                 ecs::chain(s("model::load_model"), s("model::load_edit"), s("web::build")),
                 ecs::group(s("model::proc_ready"), s("model::check_load")),
                 s("model::start_animations"),
                 ecs::group(s("procedural::animate_galaxy"), s("web::animate")), s("orbit"),
                 ecs::chain(s("live::output_image"), s("live::sync_output"))));
  // These systems have no place in the chain apart from what after() and before() give them:
  // transition::run, for example, may land anywhere behind model::load_model.
  app.add_systems(Schedule::Update,
                  ecs::group(s("test_capture"), s("model::save_camera").after("orbit"),
                             s("thumbs::capture").after("model::load_model"),
                             s("catalogue::update").before("effects::update"),
                             s("midi::update").before("effects::update"), s("effects::update"),
                             s("effects::release_reserve"),
                             s("transition::run").after("model::load_model")));
  ASSERT_TRUE(app.build().ok());
  app.update();

  EXPECT_LT(at("stream::deliver"), at("record::update"));
  EXPECT_LT(at("orbit"), at("model::save_camera"));
  EXPECT_LT(at("model::load_model"), at("thumbs::capture"));
  EXPECT_LT(at("model::load_model"), at("transition::run"));
  // No constraint names this pair: it follows from transition::begin, then model::load_model in
  // the chain, then transition::run after it.
  EXPECT_LT(at("transition::begin"), at("transition::run"));
  EXPECT_LT(at("catalogue::update"), at("effects::update"));
  EXPECT_LT(at("midi::update"), at("effects::update"));
  EXPECT_LT(at("live::tick"), at("model::load_model"));
  EXPECT_LT(at("project::edit_render"), at("live::startup_scene"));
  EXPECT_LT(at("web::build"), at("model::proc_ready"));
  EXPECT_LT(at("web::build"), at("model::check_load"));
  EXPECT_LT(at("model::check_load"), at("model::start_animations"));
  EXPECT_LT(at("web::animate"), at("orbit"));
  EXPECT_LT(at("live::output_image"), at("live::sync_output"));
  // Nothing is skipped on this frame, so the log and the built order must be the same list.
  EXPECT_EQ(ran, app.system_order(Schedule::Update));

  // The run condition turns false: gpu_name stops, the rest goes on.
  adapter_known = true;
  ran.clear();
  app.update();
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "gpu_name"), 0);
  // gpu_name keeps its place in the built order when its condition is false, hence the difference
  // of one.
  EXPECT_EQ(ran.size(), app.system_order(Schedule::Update).size() - 1);
}

// The whole frame as the program registers it, with stub systems under the
// program's names, in the program's registration order. The framework steps
// that later layers bring to PostUpdate (asset events, the animation step,
// the frustum update and the renderer's visibility check) are stand-ins
// registered the way those layers will place them.
TEST_F(Registration, WholeFrameAsTheProgramRegistersIt) {
  // Marks a spawned entity with the number of its frame. Spawns pile up over the three frames, so
  // the watchers need the number to tell a new one from an old one.
  struct Spawned {
    std::uint64_t frame = 0;
  };
  ecs::App app;
  ecs::World& w = app.world();
  bool measuring = true;
  std::optional<std::string> adapter_name;
  // Filled by setup in Startup and read by model::load_model in Update of the same frame, so it is
  // set before its first use.
  ecs::Entity studio;
  auto not_vitrine = [] { return true; };
  auto adapter_name_unset = [&] { return !adapter_name.has_value(); };
  auto when_measuring = [&] { return measuring; };
  // Also the loop counter further down: systems capture it by reference and read the number of the
  // frame being run.
  std::uint64_t frame = 0;
  // What systems ordered after model::load_model saw of this frame's spawn.
  std::map<std::string, std::vector<bool>> saw_spawn;
  // True if the caller can see an entity tagged with the current frame. On frame 2 the world holds
  // tags 1 and 2, and just the second counts.
  auto sees_this_frames_spawn = [&](ecs::World& world) {
    bool found = false;
    world.query<const Spawned>().each([&](const Spawned& sp) { found |= sp.frame == frame; });
    return found;
  };
  auto watcher = [&](const std::string& name) {
    // name is a reference parameter that may be bound to a temporary, so the system takes its own
    // copy; the rest is test state that outlives the updates.
    return ecs::system(name, [&, name](ecs::World& world) {
      ran.push_back(name);
      // One entry per run, so back() is the current frame's answer.
      saw_spawn[name].push_back(sees_this_frames_spawn(world));
    });
  };

  // Framework stand-ins.
  app.add_systems(Schedule::PostUpdate, s("gfx::asset_events"));
  app.add_systems(Schedule::PostUpdate, s("gfx::animate").before(ecs::steps::kTransforms));
  app.add_systems(Schedule::PostUpdate, s("gfx::update_frusta").after(ecs::steps::kTransforms));
  app.add_systems(Schedule::PostUpdate,
                  watcher("gfx::check_visibility")
                      .after("gfx::update_frusta")
                      .after(ecs::steps::kVisibility));
  std::vector<bool> layers_at_visibility;
  app.add_systems(Schedule::PostUpdate,
                  ecs::system("check_layers", [&](ecs::World& world) {
                    // any guards against an empty result: without a spawn of this frame, all would
                    // stay true and the check would pass on nothing.
                    bool all = true, any = false;
                    world.query<const Spawned, ecs::Opt<RenderLayers>, ecs::Opt<EditMark>>()
                        .each([&](const Spawned& sp, const RenderLayers* l, const EditMark* e) {
                          if (sp.frame != frame) return;
                          any = true;
                          all &= l && l->mask == 4 && e;
                        });
                    layers_at_visibility.push_back(any && all);
                  }).after("gfx::update_frusta").before("gfx::check_visibility"));
  // Plug-ins' own systems.
  app.add_systems(Schedule::Update, s("fenetre::watch"));
  app.add_systems(Schedule::First, s("mesure::begin").run_if(when_measuring));
  app.add_systems(Schedule::Last, s("mesure::end").run_if(when_measuring));
  app.add_systems(Schedule::PostUpdate, s("mesure::ui_begin").before("ui::ui").run_if(when_measuring));
  app.add_systems(Schedule::PostUpdate, s("mesure::ui_end").after("ui::ui").run_if(when_measuring));
  app.add_systems(Schedule::RenderStartup, s("fxpass::init_pipeline"));
  app.add_systems(Schedule::Render, s("fxpass::prepare"), s("fxpass::write_layers"));

  // 1, 2: beside the resources.
  app.add_systems(Schedule::Update, ecs::group(s("stream::manage"),
                                               s("stream::deliver").before("record::update")));
  app.add_systems(Schedule::Update, s("maj::update"));
  // 3: the two propagations, before the animation step and the visibility check.
  app.add_propagate<RenderLayers>("propagate::render_layers");
  app.add_propagate<EditMark>("propagate::in_edit");
  for (const char* p : {"propagate::render_layers", "propagate::in_edit"}) {
    app.add_order(Schedule::PostUpdate, p, "gfx::animate");
    app.add_order(Schedule::PostUpdate, p, "gfx::check_visibility");
  }
  // 4: the scene-ready observer.
  app.add_observer<ecs::SceneInstanceReady>(
      [&](ecs::World&, const ecs::SceneInstanceReady&) { ran.push_back("model::on_ready"); });
  // 5 to 7.
  app.add_systems(Schedule::Update, s("brand::window_icon"));
  app.add_systems(Schedule::Update, ecs::group(s("close_requests"), s("quit_when_recorded")));
  app.add_systems(Schedule::Update, ecs::system("gpu_name", [&] {
                                      ran.push_back("gpu_name");
                                      // The condition is tested before the system runs, so
                                      // gpu_name still runs on frame 2, where it sets the name,
                                      // and is skipped on frame 3.
                                      if (frame == 2) adapter_name = "llvmpipe";
                                    }).run_if(adapter_name_unset));
  // 8: the start-up group; setup puts the studio root with its markers.
  app.add_systems(Schedule::Startup,
                  ecs::group(ecs::system("setup",
                                         [&](ecs::SystemContext& ctx) {
                                           ran.push_back("setup");
                                           // The id comes back at once and is kept for later
                                           // systems. Neither marker is set directly: the two
                                           // Propagate components hand mask 4 and EditMark to the
                                           // root and to what is attached below it.
                                           studio = ctx.commands().spawn(
                                               SceneRoot{}, ecs::Transform{},
                                               ecs::Propagate<RenderLayers>{{4}},
                                               ecs::Propagate<EditMark>{{}});
                                         }),
                             s("project::startup").run_if(not_vitrine), s("effects::reserve"),
                             s("effects::setup_images"), s("maximize")));
  // 9: the main chain of twenty steps.
  app.add_systems(
      Schedule::Update,
      ecs::chain(
          ecs::chain(s("project::sync"), s("project::scene_render"), s("project::edit_render")),
          s("live::startup_scene"), ecs::chain(s("analysis::analyse"), s("wave::update")),
          s("live::preload"), s("live::tick"), s("live::keyboard").run_if(not_vitrine),
          s("record::update"), s("drop_files").run_if(not_vitrine), s("transition::begin"),
          ecs::chain(ecs::system("model::load_model",
                                 [&](ecs::SystemContext& ctx) {
                                   ran.push_back("model::load_model");
                                   // A scene part below the studio root, ready at once.
                                   const ecs::Entity e = ctx.commands().spawn_child(
                                       studio, Spawned{frame}, ecs::Transform{});
                                   // Queued behind the spawn so that e exists when the report is
                                   // made; e is captured by value because the closure outlives
                                   // this call.
                                   ctx.commands().queue(
                                       [e](ecs::World& world) { ecs::report_scene_ready(world, e); });
                                 }),
                     s("model::load_edit"), s("web::build")),
          ecs::group(s("model::proc_ready"), s("model::check_load")), s("model::start_animations"),
          s("model::sync_camera"), s("model::animation_speed"), s("model::reset_reactive"),
          s("procedural::clock"), ecs::group(s("procedural::animate_galaxy"), s("web::animate")),
          s("orbit"), s("live::camera_fade"),
          ecs::chain(s("live::output_image"), s("live::sync_output"))));
  // 10: PostUpdate, against the framework's steps.
  app.add_systems(Schedule::PostUpdate,
                  ecs::chain(s("model::apply_reactions"), s("model::apply_hidden"),
                             s("model::update_lights"))
                      .after("gfx::animate")
                      .before(ecs::steps::kTransforms));
  app.add_systems(Schedule::PostUpdate,
                  s("model::refresh_morph_meshes").after(ecs::steps::kTransforms));
  // Needs both bounds: it follows the frustum update and still comes before the visibility check.
  // check_layers has the same bounds, and those two have no order between them.
  app.add_systems(Schedule::PostUpdate, s("stream::whole_frustum")
                                            .after("gfx::update_frusta")
                                            .before("gfx::check_visibility"));
  app.add_systems(Schedule::PostUpdate, s("model::align_mesh_indices").after("gfx::asset_events"));
  // 11 to 13.
  app.add_systems(Schedule::PostUpdate, s("ui::ui").run_if(not_vitrine));
  app.add_systems(Schedule::Last,
                  ecs::group(s("model::save_on_exit").run_if(not_vitrine), s("cadence::limit")));
  app.add_systems(Schedule::Update, s("audio::autoplay_demo").run_if(not_vitrine));
  // 14: the free group.
  app.add_systems(
      Schedule::Update,
      ecs::group(s("test_capture"), s("ui::studio::pick_object").run_if(not_vitrine),
                 s("project::autosave").run_if(not_vitrine), s("model::save_camera").after("orbit"),
                 watcher("thumbs::capture").after("model::load_model"),
                 s("catalogue::update").before("effects::update"),
                 s("midi::update").before("effects::update"), s("effects::update"),
                 s("media::update"), s("media::tonemapping"), s("media::background"),
                 s("effects::release_reserve"), s("project::live_inputs"),
                 watcher("transition::run").after("model::load_model")));
  // 15: the render world.
  app.add_systems(Schedule::Render, s("drop_stale_targets").before("fxpass::prepare"));

  const auto built = app.build();
  ASSERT_TRUE(built.ok()) << built.error();

  // Where each name runs, for the frame-order check.
  std::map<std::string, int> schedule_of;
  // Maps a system to the number of its schedule. The frame check compares these numbers, so it
  // relies on the Schedule values rising in the order the schedules run.
  for (int i = 0; i < ecs::kScheduleCount; ++i)
    for (const auto& n : app.system_order(static_cast<Schedule>(i))) schedule_of[n] = i;
  // The observer is not a system and is in no schedule's order, so it is entered by hand; without
  // this entry the schedule_of.at() lookup in the loop would throw. SpawnScene puts it between
  // Update and PostUpdate.
  schedule_of["model::on_ready"] = static_cast<int>(Schedule::SpawnScene);
  const auto update = app.system_order(Schedule::Update);
  const auto post = app.system_order(Schedule::PostUpdate);

  // One row per step of the outer chain, in order. The loop compares each member of a row with
  // each member of the next, which by transitivity orders the whole chain. Order inside a row is
  // checked separately, and just where chained_steps says so.
  const std::vector<std::vector<std::string>> main_chain = {
      {"project::sync", "project::scene_render", "project::edit_render"},
      {"live::startup_scene"},
      {"analysis::analyse", "wave::update"},
      {"live::preload"},
      {"live::tick"},
      {"live::keyboard"},
      {"record::update"},
      {"drop_files"},
      {"transition::begin"},
      {"model::load_model", "model::load_edit", "web::build"},
      {"model::proc_ready", "model::check_load"},
      {"model::start_animations"},
      {"model::sync_camera"},
      {"model::animation_speed"},
      {"model::reset_reactive"},
      {"procedural::clock"},
      {"procedural::animate_galaxy", "web::animate"},
      {"orbit"},
      {"live::camera_fade"},
      {"live::output_image", "live::sync_output"},
  };
  // Rows whose members are chained themselves. Rows 10 and 16 also have two members but are
  // groups, so their inner order is left open.
  const std::vector<int> chained_steps = {0, 2, 9, 19};
  const std::vector<std::pair<std::string, std::string>> befores = {
      {"stream::deliver", "record::update"},     {"orbit", "model::save_camera"},
      {"model::load_model", "thumbs::capture"},  {"model::load_model", "transition::run"},
      {"transition::begin", "transition::run"},  {"catalogue::update", "effects::update"},
      {"midi::update", "effects::update"},       {"live::tick", "model::load_model"},
  };
  // Checked against the built order rather than the log, because the framework steps and the
  // propagations do not write to ran.
  const std::vector<std::pair<std::string, std::string>> post_befores = {
      {"propagate::render_layers", "gfx::animate"},
      {"propagate::in_edit", "gfx::animate"},
      {"propagate::render_layers", "gfx::check_visibility"},
      {"propagate::in_edit", "gfx::check_visibility"},
      {"gfx::animate", "model::apply_reactions"},
      {"model::apply_reactions", "model::apply_hidden"},
      {"model::apply_hidden", "model::update_lights"},
      {"model::update_lights", ecs::steps::kTransforms},
      {ecs::steps::kTransforms, "model::refresh_morph_meshes"},
      {"gfx::update_frusta", "stream::whole_frustum"},
      {"stream::whole_frustum", "gfx::check_visibility"},
      {ecs::steps::kVisibility, "gfx::check_visibility"},
      {"gfx::asset_events", "model::align_mesh_indices"},
      {"mesure::ui_begin", "ui::ui"},
      {"ui::ui", "mesure::ui_end"},
  };
  for (const auto& [a, b] : post_befores) EXPECT_LT(pos(post, a), pos(post, b)) << a << " / " << b;

  // Frame 1 covers start-up, frame 2 sets the adapter name, and frame 3 runs with that name set
  // and the measurement off.
  for (frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    measuring = frame < 3;
    // at() and runs() look at the whole log, so it must hold this frame alone.
    ran.clear();
    app.update();

    // Schedules in frame order; Startup only on the first frame.
    for (std::size_t i = 1; i < ran.size(); ++i)
      EXPECT_LE(schedule_of.at(ran[i - 1]), schedule_of.at(ran[i])) << ran[i - 1] << " / " << ran[i];
    const auto runs = [&](const std::string& n) { return std::count(ran.begin(), ran.end(), n); };
    for (const char* n : {"setup", "project::startup", "effects::reserve", "effects::setup_images",
                          "maximize", "fxpass::init_pipeline"})
      EXPECT_EQ(runs(n), frame == 1 ? 1 : 0) << n;

    // The main chain, step by step, and the chained steps inside.
    for (std::size_t i = 0; i + 1 < main_chain.size(); ++i)
      for (const auto& a : main_chain[i])
        for (const auto& b : main_chain[i + 1]) EXPECT_LT(at(a), at(b)) << a << " / " << b;
    for (const int i : chained_steps)
      for (std::size_t k = 0; k + 1 < main_chain[i].size(); ++k)
        EXPECT_LT(at(main_chain[i][k]), at(main_chain[i][k + 1]));
    for (const auto& [a, b] : befores) EXPECT_LT(at(a), at(b)) << a << " / " << b;

    // Run conditions: every not_vitrine system runs; gpu_name until the
    // name is published (on frame 2); the measurement only while on.
    for (const char* n : {"live::keyboard", "drop_files", "audio::autoplay_demo",
                          "ui::studio::pick_object", "project::autosave", "ui::ui",
                          "model::save_on_exit"})
      EXPECT_EQ(runs(n), 1) << n;
    EXPECT_EQ(runs("gpu_name"), frame <= 2 ? 1 : 0);
    for (const char* n : {"mesure::begin", "mesure::ui_begin", "mesure::ui_end", "mesure::end"})
      EXPECT_EQ(runs(n), measuring ? 1 : 0) << n;
    for (const auto& n : update) {
      if (n != "gpu_name") {
        EXPECT_EQ(runs(n), 1) << n;
      }
    }
    EXPECT_EQ(runs("cadence::limit"), 1);
    EXPECT_EQ(runs("drop_stale_targets"), 1);

    // The scene-ready observer runs between Update and PostUpdate, once for
    // this frame's spawn.
    ASSERT_EQ(runs("model::on_ready"), 1);
    const std::size_t ready = at("model::on_ready");
    for (const auto& n : update) {
      // Skips gpu_name on frame 3, where at() would report it as not run.
      if (runs(n)) {
        EXPECT_LT(at(n), ready) << n;
      }
    }
    for (const auto& n : post) {
      // The built order also lists steps that do not log and, on frame 3, the measuring systems
      // that are off; at() would fail for them.
      if (runs(n)) {
        EXPECT_GT(at(n), ready) << n;
      }
    }

    // What load_model spawned is seen after it in the same frame, and the
    // markers of the studio root reached it before the visibility check.
    EXPECT_TRUE(saw_spawn["thumbs::capture"].back());
    EXPECT_TRUE(saw_spawn["transition::run"].back());
    EXPECT_TRUE(saw_spawn["gfx::check_visibility"].back());
    EXPECT_TRUE(layers_at_visibility.back());
  }
  EXPECT_EQ(w.query<const Spawned>().count(), 3u);
  // The same three entities, one per frame, this time counted through the hierarchy, so each was
  // attached to the studio root.
  EXPECT_EQ(w.children_of(studio).size(), 3u);
}

}  // namespace
