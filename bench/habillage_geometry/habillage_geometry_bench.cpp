// One preview frame's geometry: the boxes of 16 layers and two hit tests
// (hover and press), against a 60 fps frame (16.67 ms), with the heap
// allocations made counted by a counting operator new.
// GCC sees the replaced operator new and delete inlined into the standard
// containers and takes the free() for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "ui/habillage/geometry.h"

namespace {
std::atomic<std::size_t> allocations{0};
thread_local bool counting = false;
}  // namespace

void* operator new(std::size_t n) {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void BM_PreviewFrame(benchmark::State& state) {
  const auto defs = effects::find_effect("image")->params;
  std::vector<std::map<std::string, float>> params(16);
  for (int i = 0; i < 16; ++i)
    params[i] = {{"taille", 0.05f + 0.05f * i}, {"x", 0.06f * i}, {"y", 1.0f - 0.06f * i}, {"angle", 11.0f * i}};
  std::vector<std::optional<ui::habillage::LayerBox>> boxes(16);
  const gui::Rect frame{20, 40, 1620, 940};
  std::size_t made = 0;
  for (auto _ : state) {
    allocations = 0;
    counting = true;
    for (int i = 0; i < 16; ++i) boxes[i] = ui::habillage::layer_box(frame, params[i], defs, 1.0f + 0.25f * i);
    const auto hover = ui::habillage::hit_handle(boxes[3], frame, 3, boxes, {700, 500});
    const auto press = ui::habillage::hit_handle(boxes[3], frame, 3, boxes, {1200, 300});
    counting = false;
    made += allocations;
    benchmark::DoNotOptimize(hover);
    benchmark::DoNotOptimize(press);
  }
  state.counters["allocations"] = static_cast<double>(made);
}
BENCHMARK(BM_PreviewFrame);

}  // namespace

BENCHMARK_MAIN();
