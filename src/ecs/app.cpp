/*
 * Drives a frame by running the schedules in a fixed order over one World, after build() has
 * settled the order inside each schedule. The constructor registers the framework's own steps as
 * ordinary systems, so they are sorted together with those added later. AppExit messages are
 * turned into exit_code_ at the end of a frame, which is what stops the default loop in run().
 */
#include "ecs/app.h"

#include <chrono>

#include <spdlog/spdlog.h>

namespace ecs {

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void report_scene_ready(World& world, Entity root) {
  world.init_resource<SceneReadyQueue>().roots.push_back(root);
}

App::App() : clock_(steady_seconds) {
  world_.init_resource<Time>();
  world_.init_resource<SceneReadyQueue>();
  world_.messages<AppExit>();

  add_systems(Schedule::First, system(steps::kTime, [this](World& w) {
                if (auto t = w.res_mut<Time>()) t->advance_to(clock_ ? clock_() : 0.0);
              }));
  add_systems(Schedule::SpawnScene, system(steps::kSceneReady, [](World& w) {
                std::vector<Entity> roots;
                // Swapping the queue out first means a root reported by an observer during this
                // loop waits for the next SpawnScene step instead of changing the vector being
                // iterated.
                if (auto q = w.res_mut<SceneReadyQueue>()) roots.swap(q->roots);
                // A root may have been despawned since it was reported, even by an observer of an
                // earlier root, so each is checked just before its trigger.
                for (const Entity root : roots)
                  if (w.alive(root)) w.trigger(SceneInstanceReady{root});
              }));
  add_systems(Schedule::PostUpdate,
              system(steps::kTransforms, [](World& w) { propagate_transforms(w); }));
  add_systems(Schedule::PostUpdate,
              system(steps::kVisibility, [](World& w) { propagate_visibility(w); }));
}

App::~App() = default;

void App::refuse_plugin(const std::string& type_name) {
  std::string text = "ecs : plug-in déjà ajouté (" + type_name + ")";
  spdlog::error("{}", text);
  errors_.push_back(std::move(text));
}

core::Status App::build() {
  // errors_ is only ever appended to, so one refused plug-in makes every later build fail with
  // that first text.
  if (!errors_.empty()) return core::err(errors_.front());
  for (int i = 0; i < kScheduleCount; ++i) {
    ScheduleGraph& g = schedules_[i];
    // Graphs already built are skipped, which keeps the call made by each update() cheap.
    if (g.built()) continue;
    auto st = g.build(schedule_name(static_cast<Schedule>(i)));
    if (!st.ok()) return st;
  }
  return {};
}

void App::update() {
  auto st = build();
  if (!st.ok()) {
    if (!build_failed_logged_) spdlog::error("{}", st.error());
    build_failed_logged_ = true;
    return;
  }
  if (!started_) {
    started_ = true;
    schedule(Schedule::PreStartup).run(world_);
    schedule(Schedule::Startup).run(world_);
    schedule(Schedule::PostStartup).run(world_);
  }
  for (Schedule s : {Schedule::First, Schedule::PreUpdate, Schedule::Update, Schedule::SpawnScene,
                     Schedule::PostUpdate, Schedule::Last})
    schedule(s).run(world_);
  if (!render_started_) {
    render_started_ = true;
    schedule(Schedule::RenderStartup).run(world_);
  }
  schedule(Schedule::Render).run(world_);
  if (render_) render_(world_);
  // Exit is examined after rendering, so an AppExit sent early in a frame does not cut that frame
  // short.
  check_exit();
  world_.update_messages();
}

void App::check_exit() {
  Messages<AppExit>& m = world_.messages<AppExit>();
  for (const AppExit& e : m.since(exit_cursor_))
    if (!exit_code_) exit_code_ = e.code;
  // Moving the cursor to the end prevents messages still buffered next frame from being examined
  // again.
  exit_cursor_ = m.end_id();
}

int App::run() {
  auto st = build();
  if (!st.ok()) {
    spdlog::error("{}", st.error());
    return 1;
  }
  if (runner_) return runner_(*this);
  while (!exit_code_) update();
  return *exit_code_;
}

std::vector<std::string> App::system_order(Schedule s) const {
  return schedules_[static_cast<int>(s)].order();
}

}  // namespace ecs
