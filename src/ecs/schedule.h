#pragma once
// A schedule: its registered systems, the order built from chains and
// constraints, and the single-threaded runner.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "ecs/system.h"

namespace ecs {

enum class Schedule {
  PreStartup,
  Startup,
  PostStartup,
  First,
  PreUpdate,
  Update,
  SpawnScene,  // framework step between Update and PostUpdate: scenes become ready
  PostUpdate,
  Last,
  RenderStartup,  // once, on the first frame, right before the first Render
  Render,
};
inline constexpr int kScheduleCount = static_cast<int>(Schedule::Render) + 1;
const char* schedule_name(Schedule s);

class ScheduleGraph {
public:
  // Registers a node (a system, a chain or a group).
  void add(SystemNode node);
  // `first` runs before `then` (system or set names of this schedule).
  void add_order(std::string first, std::string then);

  // Checks names and constraints and fixes the run order: unknown names,
  // duplicate names and constraint cycles are errors. Among systems with no
  // order between them, registration order decides.
  core::Status build(std::string_view schedule);
  bool built() const { return built_; }

  // Runs every system once, in order; each system's commands are applied
  // right after it.
  void run(World& world);

  // System names in run order (after build).
  std::vector<std::string> order() const;
  std::size_t size() const { return systems_.size(); }

private:
  struct Sys {
    std::string name;
    SystemFn fn;
    std::vector<Condition> conditions;
    SystemState state;
  };
  struct Constraint {
    std::size_t system;
    std::string target;
    bool before;  // system before target (else after)
  };

  // Flattens node; returns the ids of its systems.
  std::vector<std::size_t> flatten(SystemNode& node, const std::vector<Condition>& conditions);

  std::vector<std::unique_ptr<Sys>> systems_;
  std::vector<std::pair<std::size_t, std::size_t>> edges_;  // first runs before second
  std::vector<Constraint> constraints_;
  std::vector<std::pair<std::string, std::string>> orders_;
  std::unordered_map<std::string, std::vector<std::size_t>> sets_;
  std::vector<std::string> set_order_;  // set names in registration order
  std::vector<std::size_t> run_order_;
  bool built_ = false;
};

}  // namespace ecs
