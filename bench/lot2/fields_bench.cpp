// Field kinds: one animate step of "nebuleuse" (14,651 vertices, nine noise
// evaluations each) against the 16.7 ms of a frame (goal within 15 %);
// sixteen reaction steps of "turing" (147,456 cell updates) against a plain
// loop over the same two nine-point stencils on a padded grid, without
// clamps or wrap-around, in the same run (goal within 1.5x); and one
// animate step of "typo" showing a 10 KB text against the frame (goal
// within 1 %: the text is split and upper-cased again only when it
// changes).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "harness.h"
#include "web/lot2/fields.h"

namespace {

using lot2_bench::BM_Animate;

BENCHMARK_CAPTURE(BM_Animate, nebuleuse, "nebuleuse", std::map<std::string, float>{}, 10)
    ->Unit(benchmark::kMicrosecond);

void BM_TuringSixteenSteps(benchmark::State& state) {
  lot2_bench::Kind k("turing", {});
  auto* t = dynamic_cast<web::lot2::TuringAnim*>(k.anim.get());
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) web::lot2::turing_step(*t, 0.035f, 0.065f + 0.035f, 1.0f, 0.5f);
    benchmark::DoNotOptimize(t->v.data());
  }
}
BENCHMARK(BM_TuringSixteenSteps)->Unit(benchmark::kMicrosecond);

// The same stencils and update on a grid with a border of one cell, read
// straight: no wrap, no clamp, the rows as restrict pointers so that it
// vectorises as well as it can.
void plain_step(const float* __restrict u, const float* __restrict v, float* __restrict nu, float* __restrict nv) {
  constexpr std::size_t W = web::lot2::kTuringCols + 2, H = web::lot2::kTuringRows + 2;
  const float feed = 0.035f, kill = 0.1f, du = 1.0f, dv = 0.5f;
  for (std::size_t y = 1; y + 1 < H; ++y) {
    const float *__restrict ua = u + (y - 1) * W, *__restrict ub = u + y * W, *__restrict uc = u + (y + 1) * W;
    const float *__restrict va = v + (y - 1) * W, *__restrict vb = v + y * W, *__restrict vc = v + (y + 1) * W;
    float *__restrict ou = nu + y * W, *__restrict ov = nv + y * W;
    for (std::size_t x = 1; x <= web::lot2::kTuringCols; ++x) {
      const float U = ub[x], V = vb[x];
      const float lu = 0.2f * (ub[x - 1] + ub[x + 1] + ua[x] + uc[x]) +
                       0.05f * (ua[x - 1] + ua[x + 1] + uc[x - 1] + uc[x + 1]) - U;
      const float lv = 0.2f * (vb[x - 1] + vb[x + 1] + va[x] + vc[x]) +
                       0.05f * (va[x - 1] + va[x + 1] + vc[x - 1] + vc[x + 1]) - V;
      const float uvv = U * V * V;
      ou[x] = U + du * lu - uvv + (1.0f - U) * feed;
      ov[x] = V + dv * lv + uvv - V * kill;
    }
  }
}

void BM_TuringPlainLoop(benchmark::State& state) {
  constexpr std::size_t W = web::lot2::kTuringCols + 2, H = web::lot2::kTuringRows + 2;
  std::vector<float> u(W * H, 1.0f), v(W * H, 0.0f), nu(W * H), nv(W * H);
  for (std::size_t i = 0; i < v.size(); i += 7) v[i] = 0.5f;
  for (auto _ : state) {
    for (int step = 0; step < 16; ++step) {
      plain_step(u.data(), v.data(), nu.data(), nv.data());
      u.swap(nu);
      v.swap(nv);
    }
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_TuringPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_TypoTenKilobytes(benchmark::State& state) {
  lot2_bench::Kind k("typo", {});
  std::string text;
  for (int i = 0; text.size() < 10240; ++i) text += "mot" + std::to_string(i) + " ";
  k.s.ctx.look.texts["texte"] = text;
  for (int i = 0; i < 10; ++i) k.step();
  for (auto _ : state) k.step();
}
BENCHMARK(BM_TypoTenKilobytes)->Unit(benchmark::kMicrosecond);

}  // namespace
