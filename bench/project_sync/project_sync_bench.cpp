// One frame of the project synchronisation on a playlist of 500 scenes
// where nothing changed, beside comparing two vectors of the same 500 texts.
#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "live/live.h"
#include "project/systems/sync.h"

namespace {

void BM_SyncUnchanged(benchmark::State& state) {
  project::Project p = project::new_project("Bench");
  for (int i = 0; i < 500; ++i) {
    project::SceneDef s;
    s.id = "s" + std::to_string(100000 + i);
    s.name = s.id;
    s.source = project::repr::Procedurale{"galaxie"};
    p.scenes.push_back(s);
    p.playlists[0].scenes.push_back(s.id);
  }
  live::Live live;
  analysis::Settings a;
  project::sync_frame(p, live, a);
  for (auto _ : state) benchmark::DoNotOptimize(project::sync_frame(p, live, a));
}
BENCHMARK(BM_SyncUnchanged)->Unit(benchmark::kMicrosecond);

void BM_CompareTwoLists(benchmark::State& state) {
  std::vector<std::string> a, b;
  for (int i = 0; i < 500; ++i) a.push_back("scene:s" + std::to_string(100000 + i));
  b = a;
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_CompareTwoLists)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
