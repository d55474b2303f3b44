#pragma once
// ecs::App: the world, the schedules, the plug-ins and the frame loop.
//
// Using it
// --------
//   ecs::App app;
//   app.add_plugin(MyPlugin{});                 // MyPlugin::build(ecs::App&) runs now
//   app.world().init_resource<Settings>();      // default built only if none held
//   app.world().insert_resource(Engine{...});   // replaces
//   app.add_systems(ecs::Schedule::Update,
//       ecs::chain(ecs::system("load", load),   // each after the one before
//                  ecs::group(ecs::system("a", a), ecs::system("b", b)),  // no order
//                  ecs::system("show", show).run_if(show_enabled)));
//   app.add_systems(ecs::Schedule::Update, ecs::system("deliver", deliver).before("load"));
//   app.add_observer<ecs::SceneInstanceReady>([](ecs::World& w, const ecs::SceneInstanceReady& r) {...});
//   if (auto st = app.build(); !st) { spdlog::error("{}", st.error()); }
//   return app.run();
//
// Systems take `ecs::SystemContext&` (or `ecs::World&`, or nothing):
//   void move(ecs::SystemContext& ctx) {
//     const float dt = ctx.time().delta();
//     ctx.query<ecs::Mut<Transform>, const Velocity>().each(
//         [&](ecs::Mut<Transform> t, const Velocity& v) { t->translation += v.value * dt; });
//     for (auto [e, cam] : ctx.query<ecs::Entity, const Camera>()) {...}
//     if (auto one = ctx.single<ecs::Entity, ecs::With<MainCam>>()) { auto [e] = *one; }
//     for (const KeyPressed& k : ctx.read<KeyPressed>()) {...}   // each message once per system
//     ctx.send(Notice{"..."});
//     ecs::Entity e = ctx.commands().spawn(Transform{}, Name{"x"});  // applied after this system
//     ctx.commands().add_child(parent, e);
//     if (auto s = ctx.res_mut<Settings>()) s->volume = 1.0f;   // -> and * mark changed
//     ctx.res_mut<Settings>().set_if_changed(new_settings);     // marks only when different
//     if (ctx.resource_changed<Settings>()) {...}              // since this system's last run
//     int& frames = ctx.local<int>();                          // the system's own state
//   }
// Change detection (Added<T>, Changed<T>, Mut::is_changed, resource_changed)
// is relative to the last run of the asking system (on its first run
// everything counts as added and changed). Commands are applied
// after each system, so a later system of the same frame sees the result.
// Run conditions take the same arguments as systems and return bool; a
// false condition skips the system for that frame only.
// Direct world changes (ctx.world().spawn/insert/despawn, world.trigger)
// are fine in a system, but never while iterating a query or holding a Mut
// or reference into the store changed: queue them with ctx.commands().
//
// Hierarchy: world.add_child / commands.add_child / spawn_child keep Parent
// and Children (ordered) both ways; despawn is recursive. Transform ->
// GlobalTransform and Visibility -> InheritedVisible are computed each
// frame in PostUpdate. Propagate<T>{value} on a root gives T to the root and
// every descendant, also later ones (register with app.add_propagate<T>).
//
// Frame (update()):
//   first call only: PreStartup, Startup, PostStartup
//   First       ecs::time (Time from the clock)
//   PreUpdate, Update
//   SpawnScene  ecs::scene_ready: one SceneInstanceReady trigger per root
//               reported with ecs::report_scene_ready (scene spawners run
//               here, before it)
//   PostUpdate  ecs::propagate_transforms, ecs::propagate_visibility and the
//               Propagate<T> steps added with add_propagate
//   Last
//   RenderStartup (first frame only), then Render: systems preparing the
//               frame's drawing; then the render hook (set_render)
//   then        the message buffers are swapped, so that what the runner
//               sends before the next frame (window events) is kept for two
//               frames like every other message
// Framework steps are ordinary named systems: order yours against them
// with before/after (names in ecs::steps).
//
// The frame loop (window plug-in)
// -------------------------------
// run() builds the app and hands it to the runner. The default runner calls
// update() until an AppExit message has been sent and returns its code. A
// window plug-in replaces it in its build():
//   app.set_runner([](ecs::App& app) {
//     while (!app.exit_code()) {
//       poll window events; app.world().send(KeyPressed{...}) ...;
//       app.update();            // all schedules, then the render hook
//     }
//     return *app.exit_code();
//   });
//   app.set_render([](ecs::World& w) { draw; present; });
// exit_code() is set by the first AppExit sent (any system, observer or
// the runner itself; app.exit(code) sends one).
//
// Plug-ins: any type with `void build(ecs::App&)`, added once per type (a
// second add is refused: add_plugin returns false and build() reports it).
// Errors of build() (unknown system names, duplicate names, constraint
// cycles, plug-ins added twice) come back as core::Status with a French text.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/result.h"
#include "ecs/commands.h"
#include "ecs/name.h"
#include "ecs/query.h"
#include "ecs/schedule.h"
#include "ecs/system.h"
#include "ecs/time.h"
#include "ecs/transform.h"
#include "ecs/world.h"

namespace ecs {

// Sent to end the frame loop; the first one sent gives the exit code.
struct AppExit {
  int code = 0;
};

// Triggered in SpawnScene for every scene root reported ready.
struct SceneInstanceReady {
  Entity root;
};
// Roots reported ready since the last SpawnScene step.
struct SceneReadyQueue {
  std::vector<Entity> roots;
};
// Called by a scene spawner once every entity of the scene under root
// exists; observers of SceneInstanceReady run at the next SpawnScene step.
void report_scene_ready(World& world, Entity root);

namespace steps {
inline constexpr const char* kTime = "ecs::time";
inline constexpr const char* kSceneReady = "ecs::scene_ready";
inline constexpr const char* kTransforms = "ecs::propagate_transforms";
inline constexpr const char* kVisibility = "ecs::propagate_visibility";
}  // namespace steps

class App {
public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  World& world() { return world_; }
  const World& world() const { return world_; }

  // Builds the plug-in now. False (and an error for build()) when a
  // plug-in of the same type was added before.
  template <typename P>
  bool add_plugin(P plugin = P{}) {
    const std::size_t id = detail::type_id<P>();
    if (!plugins_.insert(id).second) {
      refuse_plugin(detail::demangle(typeid(P).name()));
      return false;
    }
    plugin.build(*this);
    return true;
  }
  template <typename P>
  bool has_plugin() const {
    return plugins_.count(detail::type_id<P>()) != 0;
  }

  // Each node is registered on its own (several nodes have no order
  // between them unless they are constrained).
  template <typename... N>
  App& add_systems(Schedule s, N&&... nodes) {
    (schedule(s).add(SystemNode(std::forward<N>(nodes))), ...);
    return *this;
  }
  // `first` before `then`, both names of systems (or named sets) of s;
  // useful to place framework steps or another plug-in's systems.
  App& add_order(Schedule s, std::string first, std::string then) {
    schedule(s).add_order(std::move(first), std::move(then));
    return *this;
  }
  // Propagate<T> handling as a PostUpdate system of that name.
  template <typename T>
  App& add_propagate(std::string system_name) {
    return add_systems(Schedule::PostUpdate,
                       system(std::move(system_name), [](World& w) { propagate<T>(w); }));
  }
  template <typename E, typename F>
  App& add_observer(F f) {
    world_.add_observer<E>(std::move(f));
    return *this;
  }

  App& set_runner(std::function<int(App&)> runner) {
    runner_ = std::move(runner);
    return *this;
  }
  // Called at the end of every update(), after the Render schedule.
  App& set_render(std::function<void(World&)> render) {
    render_ = std::move(render);
    return *this;
  }
  // Seconds of a monotonic clock, read once a frame by ecs::time.
  App& set_clock(Clock clock) {
    clock_ = std::move(clock);
    return *this;
  }

  // Validates every schedule and fixes the run orders. Also called by
  // update() and run() when something was registered since.
  core::Status build();
  // One frame (the start-up schedules first, on the first call). Does
  // nothing (and logs once) while build() fails.
  void update();
  // Builds, then runs the runner; 1 when the build fails.
  int run();

  std::optional<int> exit_code() const { return exit_code_; }
  void exit(int code = 0) { world_.send(AppExit{code}); }

  // System names of s in run order (after a successful build).
  std::vector<std::string> system_order(Schedule s) const;
  ScheduleGraph& schedule(Schedule s) { return schedules_[static_cast<int>(s)]; }

private:
  void refuse_plugin(const std::string& type_name);
  void check_exit();

  World world_;
  ScheduleGraph schedules_[kScheduleCount];
  std::unordered_set<std::size_t> plugins_;
  std::vector<std::string> errors_;
  std::function<int(App&)> runner_;
  std::function<void(World&)> render_;
  Clock clock_;
  std::uint64_t exit_cursor_ = 0;
  std::optional<int> exit_code_;
  bool started_ = false;
  bool render_started_ = false;
  bool build_failed_logged_ = false;
};

}  // namespace ecs
