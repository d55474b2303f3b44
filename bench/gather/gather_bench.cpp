// The files tool against the system's own tools, one run each:
//  - gathering 20 outside files of 1 GiB in all into a project's "medias"
//    (ui::fichiers::gather_files, the gather thread's work) beside `cp` of
//    the same files into a folder (goal: within 1.2 times), and beside `cp`
//    then `sync` of the copies, since every copy is on the disk before it
//    takes its name (the gather waits for the disk once, for all of them);
//    BM_GatherFileByFile brings the same files in one at a time
//    (dossier::into_medias, each copy synced before its name), as a single
//    import does;
//  - zipping a 500 MB project folder (dossier::zip_project) beside
//    `bsdtar -a -cf` of the same folder (goal: within 1.2 times);
//  - the main window's files step drawn every frame while a 200 MB gather
//    runs on its thread: the longest frame (goal: none over 20 ms). Each
//    frame's wall time is split with the frame thread's scheduler counters
//    (/proc/thread-self/schedstat) into its own CPU time, its time ready but
//    waiting for a processor, and the rest, asleep (on a lock, the GPU
//    driver's threads or the disk): slow frames that are all processor wait
//    come from a machine short of cores, not from the files.
// The sources are written once, so every run reads them from the page cache.
// KELVARO_BENCH_GATHER_MIB changes the gathered total (default 1024).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dossier/commande.h"
#include "dossier/fichier.h"
#include "gui/testing.h"
#include "platform/system.h"
#include "project/project.h"
#include "ui/fichiers/fichiers.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root() {
  static const fs::path r = fs::temp_directory_path() / ("kelvaro-bench-gather-" + std::to_string(::getpid()));
  return r;
}

// Bytes that compress somewhat, like media headers among noisy data.
void write_data(const fs::path& p, std::uint64_t bytes, unsigned seed) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  std::string block(1 << 20, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull * (seed + 1);
  for (std::uint64_t done = 0; done < bytes; done += block.size()) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      const std::uint64_t v = (i & 4096) ? x : (x & 0x0f0f0f0f0f0f0f0full);
      std::memcpy(block.data() + i, &v, 8);
    }
    out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - done)));
  }
}

std::vector<std::string> sources(const std::string& folder, int count, std::uint64_t total) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const fs::path p = root() / folder / ("clip" + std::to_string(i) + ".mp4");
    if (!fs::exists(p)) write_data(p, total / static_cast<std::uint64_t>(count), static_cast<unsigned>(i));
    out.push_back(p.string());
  }
  return out;
}

std::uint64_t gather_total() {
  const char* mib = std::getenv("KELVARO_BENCH_GATHER_MIB");
  return static_cast<std::uint64_t>(mib ? std::atoll(mib) : 1024) << 20;
}

int run(const std::string& command) { return std::system(command.c_str()); }

void BM_CpOfTheFiles(benchmark::State& state) {
  const auto files = sources("ailleurs", 20, gather_total());
  std::string command = "cp";
  for (const auto& f : files) command += " '" + f + "'";
  command += " '" + (root() / "cp").string() + "/'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root() / "cp");
    fs::create_directories(root() / "cp");
    state.ResumeTiming();
    if (run(command) != 0) state.SkipWithError("cp a échoué");
  }
  fs::remove_all(root() / "cp");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gather_total()));
}
BENCHMARK(BM_CpOfTheFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same with the copies' data on the disk at the end, as the gather
// leaves each copy before giving it its name.
void BM_CpThenSyncOfTheFiles(benchmark::State& state) {
  const auto files = sources("ailleurs", 20, gather_total());
  std::string command = "cp";
  for (const auto& f : files) command += " '" + f + "'";
  command += " '" + (root() / "cp").string() + "/' && sync '" + (root() / "cp").string() + "'/*";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root() / "cp");
    fs::create_directories(root() / "cp");
    state.ResumeTiming();
    if (run(command) != 0) state.SkipWithError("cp a échoué");
  }
  fs::remove_all(root() / "cp");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gather_total()));
}
BENCHMARK(BM_CpThenSyncOfTheFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The 20 files into a fresh project: as one gather (one wait for the disk)
// or one file at a time (each copy synced before its name, as a single
// import does).
void gather_into_a_project(benchmark::State& state, bool one_by_one) {
  const auto files = sources("ailleurs", 20, gather_total());
  const fs::path project = root() / "projet";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(project);
    fs::create_directories(project);
    state.ResumeTiming();
    if (!one_by_one) {
      if (auto answer = ui::fichiers::gather_files(project, files); !answer) state.SkipWithError(answer.error().c_str());
      continue;
    }
    for (const std::string& f : files)
      if (auto copy = dossier::into_medias(project, f); !copy) state.SkipWithError(copy.error().c_str());
  }
  fs::remove_all(project);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gather_total()));
}

void BM_GatherFiles(benchmark::State& state) { gather_into_a_project(state, false); }
BENCHMARK(BM_GatherFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GatherFileByFile(benchmark::State& state) { gather_into_a_project(state, true); }
BENCHMARK(BM_GatherFileByFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A project folder of 500 MB: the project file, 10 media files, thumbnails.
fs::path zip_folder() {
  const fs::path folder = root() / "partage" / "concert";
  if (!fs::exists(folder / "concert.kelvaro")) {
    for (int i = 0; i < 10; ++i)
      write_data(folder / "medias" / ("clip" + std::to_string(i) + ".mp4"), 50ull << 20, 100u + static_cast<unsigned>(i));
    write_data(folder / "vignettes" / "s1.webp", 1 << 16, 7);
    std::ofstream(folder / "concert.kelvaro") << "{\"version\":3}";
  }
  return folder;
}

void BM_BsdtarZip(benchmark::State& state) {
  const fs::path folder = zip_folder(), zip = root() / "bsdtar.zip";
  const std::string command = "cd '" + folder.parent_path().string() + "' && bsdtar -a -cf '" + zip.string() +
                              "' --exclude vignettes --exclude '*.bak' --exclude '*.tmp' concert";
  for (auto _ : state) {
    fs::remove(zip);
    if (run(command) != 0) state.SkipWithError("bsdtar a échoué (paquet libarchive-tools)");
  }
  fs::remove(zip);
}
BENCHMARK(BM_BsdtarZip)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ZipProject(benchmark::State& state) {
  const fs::path folder = zip_folder(), zip = root() / "nous.zip";
  for (auto _ : state) {
    auto done = dossier::zip_project(zip, folder);
    if (!done) state.SkipWithError(done.error().c_str());
  }
  fs::remove(zip);
}
BENCHMARK(BM_ZipProject)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The calling thread's scheduler counters: nanoseconds on a processor and
// nanoseconds ready to run but waiting for one.
struct Sched {
  double cpu_ms = 0, wait_ms = 0;
};
Sched sched_now() {
  static thread_local int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  char buf[128] = {};
  const ssize_t n = fd < 0 ? -1 : ::pread(fd, buf, sizeof buf - 1, 0);
  unsigned long long cpu = 0, wait = 0;
  if (n <= 0 || std::sscanf(buf, "%llu %llu", &cpu, &wait) != 2) return {};
  return {static_cast<double>(cpu) * 1e-6, static_cast<double>(wait) * 1e-6};
}

// The frames drawn while a 200 MB gather runs: its longest and its mean,
// against the 20 ms a frame may take.
void BM_FramesDuringAGather(benchmark::State& state) {
  const auto files = sources("frames", 10, 200ull << 20);
  gui::testing::Harness h({1280, 720});
  for (auto _ : state) {
    project::Project p;
    p.path = root() / "frames-projet" / "concert.kelvaro";
    fs::remove_all(p.path.parent_path());
    fs::create_directories(p.path.parent_path());
    for (std::size_t i = 0; i < files.size(); ++i) {
      project::SceneDef s;
      s.id = "s" + std::to_string(i);
      s.source = project::repr::Video{files[i]};
      p.scenes.push_back(s);
    }
    h.set_read_back(true);
    ui::UiState ui_state;
    const auto body = [&](gui::Ui& ui) { (void)ui::fichiers::files_window(ui, ui_state, p); };
    ui::fichiers::start_gather(p, ui_state, std::nullopt);
    h.frames(3, body);
    const gui::WidgetRecord* copy = h.record().find("Copier");
    if (!copy) {
      state.SkipWithError("pas de bouton Copier");
      break;
    }
    h.click(copy->rect);
    // The frames below are timed without the test read-back (it also keeps the record).
    h.set_read_back(false);
    std::vector<double> times;
    // The slow frames' time: on a processor, waiting for one, asleep.
    double slow_cpu = 0, slow_wait = 0, slow_asleep = 0, asleep_longest = 0;
    const auto start = std::chrono::steady_clock::now();
    // Paced as the program's frame cap paces its frames (60 a second): a
    // frame thread that sleeps between frames, not one running flat out.
    const auto step = std::chrono::nanoseconds(1000000000 / 60);
    auto deadline = start;
    while (ui_state.gather_job) {
      deadline += step;
      platform::sleep_until(deadline);
      const Sched s0 = sched_now();
      const auto t0 = std::chrono::steady_clock::now();
      h.frame(body);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const Sched s1 = sched_now();
      times.push_back(ms);
      const double cpu = s1.cpu_ms - s0.cpu_ms, wait = s1.wait_ms - s0.wait_ms;
      const double asleep = std::max(0.0, ms - cpu - wait);
      asleep_longest = std::max(asleep_longest, asleep);
      if (ms > 20.0) slow_cpu += cpu, slow_wait += wait, slow_asleep += asleep;
    }
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(whole);
    // The same number of frames with no job, to tell the machine's own
    // hiccups (shared cores) from the gather's.
    std::vector<double> idle;
    deadline = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < times.size(); ++i) {
      deadline += step;
      platform::sleep_until(deadline);
      const auto t0 = std::chrono::steady_clock::now();
      h.frame(body);
      idle.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["idle_longest_frame_ms"] = idle.empty() ? 0.0 : *std::max_element(idle.begin(), idle.end());
    state.counters["over_20ms"] = static_cast<double>(std::count_if(times.begin(), times.end(), [](double v) { return v > 20.0; }));
    state.counters["idle_over_20ms"] = static_cast<double>(std::count_if(idle.begin(), idle.end(), [](double v) { return v > 20.0; }));
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
    state.counters["longest_frame_ms"] = at(1.0);
    state.counters["p999_frame_ms"] = at(0.999);
    state.counters["median_frame_ms"] = at(0.5);
    state.counters["longest_at"] = static_cast<double>(std::max_element(times.begin(), times.end()) - times.begin());
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["over_20ms_cpu_ms"] = slow_cpu;
    state.counters["over_20ms_wait_cpu_ms"] = slow_wait;
    state.counters["over_20ms_asleep_ms"] = slow_asleep;
    state.counters["longest_asleep_ms"] = asleep_longest;
    if (!ui_state.notice || ui_state.notice->rfind("Fichiers rassemblés", 0) != 0) state.SkipWithError("gather failed");
  }
  fs::remove_all(root() / "frames-projet");
}
BENCHMARK(BM_FramesDuringAGather)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The folder's name is made first, so it outlives this (statics go in the
// reverse order of their making): the sources, over a gigabyte, go at exit.
struct Cleanup {
  Cleanup() { (void)root(); }
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(root(), ec);
  }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
