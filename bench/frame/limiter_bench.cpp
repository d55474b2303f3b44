// The frame-rate limiter on the real clock. Each iteration is one frame: a
// little work, then the limiter. Counters:
//   jitter_us      mean |frame interval - period| in microseconds
//   worst_us       the largest such deviation
//   cpu_per_frame  CPU time of the thread per frame, as a fraction of the period
// References on the same grid: a relative sleep (sleep_for the time left,
// the usual way) for the jitter, and a busy wait to the deadline for the CPU.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "cadence/cadence.h"

namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void spin_for(std::chrono::microseconds d) {
  const auto end = Clock::now() + d;
  while (Clock::now() < end) {
  }
}

template <typename Limit>
void run(benchmark::State& state, Limit&& limit) {
  const auto fps = static_cast<std::uint32_t>(state.range(0));
  const auto period = cadence::period(fps);
  std::vector<Clock::time_point> ends;
  ends.reserve(4096);
  const double cpu0 = thread_cpu_seconds();
  for (auto _ : state) {
    spin_for(std::chrono::microseconds(500));  // the frame's work
    limit();
    ends.push_back(Clock::now());
  }
  const double cpu = thread_cpu_seconds() - cpu0;
  double sum = 0.0, worst = 0.0;
  std::size_t n = 0;
  // The first two frames start the grid.
  for (std::size_t i = 3; i < ends.size(); ++i) {
    const double dev = std::fabs(std::chrono::duration<double, std::micro>(ends[i] - ends[i - 1] - period).count());
    sum += dev;
    worst = std::fmax(worst, dev);
    ++n;
  }
  const double frames = static_cast<double>(ends.size());
  const double period_s = std::chrono::duration<double>(period).count();
  // The work itself costs 0.5 ms of CPU per frame; what is above it is the sleep's.
  state.counters["jitter_us"] = n ? sum / static_cast<double>(n) : 0.0;
  state.counters["worst_us"] = worst;
  state.counters["cpu_per_frame"] = frames > 0 ? (cpu / frames) / period_s : 0.0;
  state.counters["sleep_cpu_us"] = frames > 0 ? (cpu / frames - 500e-6) * 1e6 : 0.0;
}

void BM_Limiter(benchmark::State& state) {
  cadence::Limiter lim;
  cadence::Inputs in;
  in.cap = static_cast<std::uint32_t>(state.range(0));
  const cadence::Clock clock = cadence::Clock::real();
  run(state, [&] { lim.limit(in, clock); });
}

// Reference: the time left slept as a relative duration.
void BM_RelativeSleep(benchmark::State& state) {
  const auto period = std::chrono::duration_cast<Clock::duration>(cadence::period(static_cast<std::uint32_t>(state.range(0))));
  std::optional<Clock::time_point> deadline;
  run(state, [&] {
    const auto now = Clock::now();
    if (deadline && *deadline > now) {
      std::this_thread::sleep_for(*deadline - now);
      *deadline += period;
    } else {
      deadline = now + period;
    }
  });
}

// Reference: a busy wait to the deadline (best precision, all the CPU).
void BM_BusyWait(benchmark::State& state) {
  const auto period = std::chrono::duration_cast<Clock::duration>(cadence::period(static_cast<std::uint32_t>(state.range(0))));
  std::optional<Clock::time_point> deadline;
  run(state, [&] {
    const auto now = Clock::now();
    if (deadline && *deadline > now) {
      while (Clock::now() < *deadline) {
      }
      *deadline += period;
    } else {
      deadline = now + period;
    }
  });
}

BENCHMARK(BM_Limiter)->Arg(60)->Arg(240)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelativeSleep)->Arg(60)->Arg(240)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyWait)->Arg(60)->Arg(240)->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
