/*
 * Turns trees of systems, chains and groups into one flat run order, then runs it on a single
 * thread. Registration gives each system an id, its position in systems_, and stores chain edges
 * by id but other constraints by name. build resolves those names, merges the edges and sorts the
 * ids topologically; run walks the stored order. Until build succeeds run has nothing to do, and
 * later registrations take effect only after another build.
 */
#include "ecs/schedule.h"

#include <algorithm>
#include <functional>
#include <queue>

namespace ecs {

const char* schedule_name(Schedule s) {
  switch (s) {
    case Schedule::PreStartup: return "PreStartup";
    case Schedule::Startup: return "Startup";
    case Schedule::PostStartup: return "PostStartup";
    case Schedule::First: return "First";
    case Schedule::PreUpdate: return "PreUpdate";
    case Schedule::Update: return "Update";
    case Schedule::SpawnScene: return "SpawnScene";
    case Schedule::PostUpdate: return "PostUpdate";
    case Schedule::Last: return "Last";
    case Schedule::RenderStartup: return "RenderStartup";
    case Schedule::Render: return "Render";
  }
  // Reached only for a value outside the enumerators; with no default case, compilers can warn
  // when a new one is missing above.
  return "?";
}

void ScheduleGraph::add(SystemNode node) {
  flatten(node, {});
  built_ = false;
}

void ScheduleGraph::add_order(std::string first, std::string then) {
  orders_.emplace_back(std::move(first), std::move(then));
  built_ = false;
}

std::vector<std::size_t> ScheduleGraph::flatten(SystemNode& node,
                                                const std::vector<Condition>& inherited) {
  std::vector<Condition> conditions = inherited;
  // Inherited conditions come first, so an outer group's condition is tested before an inner one.
  // Each system ends up with its own copies.
  for (auto& c : node.conditions) conditions.push_back(std::move(c));

  std::vector<std::size_t> ids;
  if (node.kind == SystemNode::Kind::System) {
    auto sys = std::make_unique<Sys>();
    sys->name = node.name;
    sys->fn = std::move(node.fn);
    sys->conditions = std::move(conditions);
    ids.push_back(systems_.size());
    systems_.push_back(std::move(sys));
  } else {
    std::vector<std::size_t> previous;
    for (SystemNode& child : node.children) {
      std::vector<std::size_t> child_ids = flatten(child, conditions);
      if (node.kind == SystemNode::Kind::Chain) {
        // Links every system of the last non-empty member to every system of this one: a chain of
        // group(0, 1) then 2 yields 0->2 and 1->2.
        for (std::size_t a : previous)
          for (std::size_t b : child_ids) edges_.emplace_back(a, b);
        // An empty member does not break the chain.
        if (!child_ids.empty()) previous = child_ids;
      }
      ids.insert(ids.end(), child_ids.begin(), child_ids.end());
    }
    if (!node.name.empty()) {
      // Creates the entry even when the group has no systems, so its name still resolves in build
      // and simply adds no edges.
      auto& set = sets_[node.name];
      if (set.empty()) set_order_.push_back(node.name);
      set.insert(set.end(), ids.begin(), ids.end());
    }
  }
  for (std::size_t id : ids) {
    // Targets stay as names until build, so a constraint may mention a system registered later.
    for (const auto& b : node.befores) constraints_.push_back({id, b, true});
    for (const auto& a : node.afters) constraints_.push_back({id, a, false});
  }
  return ids;
}

// Works on local copies and stores the order only at the end, so a failed build leaves the
// previous run_order_ in place and a repeated one does not pile up edges.
core::Status ScheduleGraph::build(std::string_view schedule) {
  const std::string where(schedule);
  std::unordered_map<std::string, std::vector<std::size_t>> names;
  for (std::size_t i = 0; i < systems_.size(); ++i) {
    const std::string& n = systems_[i]->name;
    if (n.empty()) return core::err("ecs : système sans nom dans " + where);
    auto& ids = names[n];
    if (!ids.empty()) return core::err("ecs : nom de système en double (" + n + ") dans " + where);
    ids.push_back(i);
  }
  for (const auto& set : set_order_) {
    if (names.count(set))
      return core::err("ecs : nom de groupe déjà pris par un système (" + set + ") dans " + where);
    names[set] = sets_.at(set);
  }

  auto resolve = [&](const std::string& name,
                     const std::string& from) -> core::Result<const std::vector<std::size_t>*> {
    auto it = names.find(name);
    if (it == names.end())
      return core::err("ecs : système inconnu (" + name + ") dans " + where + ", nommé par " +
                       from);
    return &it->second;
  };

  std::vector<std::pair<std::size_t, std::size_t>> edges = edges_;
  for (const Constraint& c : constraints_) {
    auto targets = resolve(c.target, systems_[c.system]->name);
    if (!targets.ok()) return core::err(targets.error());
    for (std::size_t t : **targets) {
      // A system may be constrained against a set it belongs to; an edge to itself would be a
      // cycle.
      if (t == c.system) continue;
      if (c.before)
        edges.emplace_back(c.system, t);
      else
        edges.emplace_back(t, c.system);
    }
  }
  for (const auto& [first, then] : orders_) {
    auto a = resolve(first, "un ordre « " + first + " avant " + then + " »");
    if (!a.ok()) return core::err(a.error());
    auto b = resolve(then, "un ordre « " + first + " avant " + then + " »");
    if (!b.ok()) return core::err(b.error());
    for (std::size_t x : **a)
      for (std::size_t y : **b)
        if (x != y) edges.emplace_back(x, y);
  }

  // Kahn's algorithm; the ready system registered first goes first.
  const std::size_t n = systems_.size();
  std::vector<std::vector<std::size_t>> out(n);
  std::vector<std::size_t> indegree(n, 0);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  for (const auto& [a, b] : edges) {
    out[a].push_back(b);
    ++indegree[b];
  }
  // std::greater makes this a min-heap on ids. With systems 0, 1, 2 and edge 2->0, it starts with
  // 1 and 2, and the order is 1, 2, 0.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
  for (std::size_t i = 0; i < n; ++i)
    if (indegree[i] == 0) ready.push(i);
  std::vector<std::size_t> order;
  order.reserve(n);
  while (!ready.empty()) {
    const std::size_t i = ready.top();
    ready.pop();
    order.push_back(i);
    for (std::size_t j : out[i])
      if (--indegree[j] == 0) ready.push(j);
  }
  if (order.size() != n) {
    // Every system left over waits on another one left over: walking back
    // through those predecessors must meet a system twice, on a cycle.
    std::vector<std::vector<std::size_t>> in(n);
    for (const auto& [a, b] : edges) in[b].push_back(a);
    std::size_t cur = 0;
    while (indegree[cur] == 0) ++cur;
    std::vector<std::size_t> path;
    std::vector<int> seen_at(n, -1);
    while (seen_at[cur] < 0) {
      seen_at[cur] = static_cast<int>(path.size());
      path.push_back(cur);
      // Systems already ordered have indegree 0, so this follows only predecessors that are still
      // blocked.
      for (std::size_t p : in[cur])
        if (indegree[p] > 0) {
          cur = p;
          break;
        }
    }
    // path holds the cycle backwards from seen_at[cur]; print it forwards.
    std::string text = systems_[cur]->name;
    // Entries before seen_at[cur] merely lead to the cycle and are left out. With edges 1->2, 2->1
    // and 2->0, path is 0, 2, 1 and the text reads 2 -> 1 -> 2.
    for (std::size_t k = path.size(); k-- > static_cast<std::size_t>(seen_at[cur]);)
      text += " -> " + systems_[path[k]]->name;
    return core::err("ecs : cycle d'ordre dans " + where + " (" + text + ")");
  }
  run_order_ = std::move(order);
  built_ = true;
  return {};
}

void ScheduleGraph::run(World& world) {
  for (std::size_t id : run_order_) {
    Sys& sys = *systems_[id];
    Commands commands(world);
    const Tick this_run = world.increment_change_tick();
    SystemContext ctx(world, commands, sys.state, this_run);
    bool go = true;
    // Conditions share the system's state, so messages one reads through ctx count as read for the
    // system too. The first false one stops the test.
    for (auto& c : sys.conditions)
      if (!c(ctx)) {
        go = false;
        break;
      }
    if (go) {
      sys.fn(ctx);
      // Set after the call, because ctx compares change ticks with last_run while the system runs.
      // A skipped system keeps its old value and later sees everything changed since it really
      // ran.
      sys.state.last_run = this_run;
    }
    // Command writes get a tick of their own, after the system's, so the
    // system that queued them sees them as new on its next run.
    world.increment_change_tick();
    // Applied even when the system was skipped, since a condition can queue commands too; the next
    // system sees the results.
    commands.apply();
  }
}

std::vector<std::string> ScheduleGraph::order() const {
  std::vector<std::string> out;
  for (std::size_t id : run_order_) out.push_back(systems_[id]->name);
  return out;
}

}  // namespace ecs
