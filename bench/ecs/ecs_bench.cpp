// Query iteration and entity churn against plain std::vector loops over
// the same data (the goal: a two-component query within 1.5x of the loop).
#include <benchmark/benchmark.h>

#include <vector>

#include <glm/glm.hpp>

#include "ecs/app.h"

namespace {

// Shared by the loops, the queries and the churn benchmarks, so their items per second can be set
// side by side.
constexpr int kCount = 100'000;

struct Position {
  glm::vec3 v{0.0f};
};
struct Velocity {
  glm::vec3 v{0.0f};
};

void BM_PlainLoop(benchmark::State& state) {
  std::vector<Position> pos(kCount);
  std::vector<Velocity> vel(kCount);
  for (int i = 0; i < kCount; ++i) vel[i].v = glm::vec3(float(i), 1.0f, 2.0f);
  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    Position* p = pos.data();
    const Velocity* v = vel.data();
    // Positions are not reset between passes, they keep growing while the work per pass stays the
    // same. Element 60 has an x velocity of 60, so it moves by 60 / 60 = 1 on each pass.
    for (int i = 0; i < kCount; ++i) p[i].v += v[i].v * dt;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(pos.data());
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainLoop);

// Gives the world the same starting values as the vectors in BM_PlainLoop, so that the queries and
// the plain loop do the same arithmetic.
void fill(ecs::World& w) {
  for (int i = 0; i < kCount; ++i)
    w.spawn(Position{}, Velocity{glm::vec3(float(i), 1.0f, 2.0f)});
}

void BM_QueryEach(benchmark::State& state) {
  ecs::World w;
  fill(w);
  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    // The query is built anew on each pass, so its set-up is part of the figure. The callback
    // receives the Mut wrapper by value, and the position is changed through its arrow operator.
    w.query<ecs::Mut<Position>, const Velocity>().each(
        [dt](ecs::Mut<Position> p, const Velocity& v) { p->v += v.v * dt; });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QueryEach);

void BM_QueryRangeFor(benchmark::State& state) {
  ecs::World w;
  fill(w);
  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    // The same update as in BM_QueryEach, but through the query's iterators, which shows what the
    // range-for form costs next to the callback form.
    for (auto [p, v] : w.query<ecs::Mut<Position>, const Velocity>()) p->v += v.v * dt;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QueryRangeFor);

// The stores' dense orders differ (every other Position removed and put
// back), so each match goes through the sparse lookup.
void BM_QueryEachScattered(benchmark::State& state) {
  ecs::World w;
  std::vector<ecs::Entity> es;
  for (int i = 0; i < kCount; ++i)
    es.push_back(w.spawn(Position{}, Velocity{glm::vec3(float(i), 1.0f, 2.0f)}));
  // All 50,000 removals come before the first insertion, and Velocity is left alone, so only the
  // Position store is reordered. The positions put back are zero, as they were before, and all of
  // this happens outside the timed loop.
  for (int i = 0; i < kCount; i += 2) w.remove<Position>(es[i]);
  for (int i = 0; i < kCount; i += 2) w.insert(es[i], Position{});
  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    w.query<ecs::Mut<Position>, const Velocity>().each(
        [dt](ecs::Mut<Position> p, const Velocity& v) { p->v += v.v * dt; });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QueryEachScattered);

// Reference for churn: filling two vectors with the same values and
// clearing them.
void BM_PlainPushClear(benchmark::State& state) {
  // Nothing is reserved, so the first pass pays for the growth. Clearing a vector keeps its
  // capacity, so later passes fill memory that is already there.
  std::vector<Position> pos;
  std::vector<Velocity> vel;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      pos.push_back(Position{});
      vel.push_back(Velocity{glm::vec3(float(i), 1.0f, 2.0f)});
    }
    // Handing out the pointers before the clear makes the compiler treat the filled values as
    // used. Otherwise it could drop writes that nothing reads.
    benchmark::DoNotOptimize(pos.data());
    benchmark::DoNotOptimize(vel.data());
    pos.clear();
    vel.clear();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainPushClear);

void BM_SpawnDespawn(benchmark::State& state) {
  ecs::World w;
  std::vector<ecs::Entity> es;
  // Room for every handle is taken up front, and clearing the list keeps it, so the timed loop
  // does not pay for the list's growth.
  es.reserve(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i)
      es.push_back(w.spawn(Position{}, Velocity{glm::vec3(float(i), 1.0f, 2.0f)}));
    // Each pass despawns all it spawned, so the next one starts with no live entities. The world
    // itself is kept across passes, so storage it holds on to can be used again.
    for (const ecs::Entity e : es) w.despawn(e);
    es.clear();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SpawnDespawn);

void BM_SpawnDespawnCommands(benchmark::State& state) {
  ecs::World w;
  std::vector<ecs::Entity> es;
  es.reserve(kCount);
  for (auto _ : state) {
    // Spawning through the queue hands back an entity at once, before the queue is applied, which
    // is how the list can be filled while recording.
    ecs::Commands spawn(w);
    for (int i = 0; i < kCount; ++i)
      es.push_back(spawn.spawn(Position{}, Velocity{glm::vec3(float(i), 1.0f, 2.0f)}));
    // Must come before the despawns are applied, so that the entities exist in the world by then.
    // Two separate queues keep the two steps in that order.
    spawn.apply();
    ecs::Commands despawn(w);
    for (const ecs::Entity e : es) despawn.despawn(e);
    despawn.apply();
    es.clear();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SpawnDespawnCommands);

// A scene-like hierarchy: 100 roots, each with 10 children of 10 leaves
// (11,100 entities), propagated once a frame with nothing moving.
void BM_PropagateTransforms(benchmark::State& state) {
  // The tree is built once, outside the timed loop. Each level has a translation along its own
  // axis: roots along x, children along y and leaves along z.
  ecs::World w;
  for (int r = 0; r < 100; ++r) {
    const auto root = w.spawn(ecs::Transform::from_translation({float(r), 0, 0}));
    for (int c = 0; c < 10; ++c) {
      const auto child = w.spawn(ecs::Transform::from_translation({0, float(c), 0}));
      w.add_child(root, child);
      for (int l = 0; l < 10; ++l)
        w.add_child(child, w.spawn(ecs::Transform::from_translation({0, 0, float(l)})));
    }
  }
  for (auto _ : state) {
    // Nothing is changed between passes, so after the first one this measures what a frame costs
    // when the scene stands still.
    ecs::propagate_transforms(w);
    ecs::propagate_visibility(w);
    benchmark::ClobberMemory();
  }
  // 100 roots, 1,000 children and 10,000 leaves. One item is one entity taken through both
  // propagations, not through each of them separately.
  state.SetItemsProcessed(state.iterations() * 11'100);
}
BENCHMARK(BM_PropagateTransforms);

}  // namespace

BENCHMARK_MAIN();
