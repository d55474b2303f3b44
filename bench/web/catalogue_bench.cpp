// Reading a parameter (a scene's own value, a catalogue default) against a
// bare hash-map lookup of the same key; the goal is within 4x.
#include <map>
#include <string>
#include <unordered_map>

#include <benchmark/benchmark.h>

#include "web/params.h"

namespace {

void BM_ParamOwnValue(benchmark::State& state) {
  const std::map<std::string, float> params{{"vitesse", 2.5f}, {"brume", 1.0f}, {"n", 14.0f}};
  for (auto _ : state) benchmark::DoNotOptimize(web::param(params, "lasers", "vitesse"));
}
BENCHMARK(BM_ParamOwnValue);

void BM_ParamDefault(benchmark::State& state) {
  const std::map<std::string, float> params{{"brume", 1.0f}, {"n", 14.0f}};
  web::param_specs("lasers");  // the list is built once per run
  for (auto _ : state) benchmark::DoNotOptimize(web::param(params, "lasers", "vitesse"));
}
BENCHMARK(BM_ParamDefault);

void BM_UnorderedMapFind(benchmark::State& state) {
  const std::unordered_map<std::string, float> params{{"vitesse", 2.5f}, {"brume", 1.0f}, {"n", 14.0f}};
  for (auto _ : state) {
    auto it = params.find("vitesse");
    benchmark::DoNotOptimize(it);
  }
}
BENCHMARK(BM_UnorderedMapFind);

}  // namespace
