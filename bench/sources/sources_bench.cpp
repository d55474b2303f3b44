// The source library's folder scan over 50,000 files in 2,000 folders,
// beside a plain recursive walk of the same tree; and one frame of its
// inputs when nothing changed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "project/library.h"

namespace fs = std::filesystem;

namespace {

// Builds the tree under a fresh temporary folder on the first call; the static local keeps its
// path, so later calls, from any of the benches, return the same tree without writing again.
const fs::path& tree() {
  static const fs::path root = [] {
    char tmpl[] = "/tmp/kelvaro-bench-sources-XXXXXX";
    const fs::path r = mkdtemp(tmpl);
    fs::create_directories(r / "Concert");
    std::ofstream(r / "Concert" / "Concert.kelvaro") << "{}";
    for (int d = 0; d < 2000; ++d) {
      // Dividing d by 50 puts 50 folders under each parent: d = 0 to 49 go in "dossier 0", d =
      // 1999 in "dossier 39".
      const fs::path dir = r / "Concert" / ("dossier " + std::to_string(d / 50)) / ("sous " + std::to_string(d));
      fs::create_directories(dir);
      for (int f = 0; f < 25; ++f) {
        // Of the 25 files, 0, 10 and 20 are .glb, 1, 11 and 21 are .mp4, and the other 19 are
        // .png.
        const char* ext = f % 10 == 0 ? ".glb" : f % 10 == 1 ? ".mp4" : ".png";
        std::ofstream(dir / ("fichier " + std::to_string(f) + ext));
      }
    }
    return r;
  }();
  return root;
}

// The library outlives the iterations, so only the first refresh starts from an empty one; the
// later ones work on what the previous call left.
void BM_RefreshSources(benchmark::State& state) {
  project::Library lib;
  lib.project_path = tree() / "Concert" / "Concert.kelvaro";
  for (auto _ : state) {
    project::refresh_sources(lib);
    benchmark::DoNotOptimize(lib.sources.data());
  }
  state.counters["items"] = static_cast<double>(lib.files.size());
}
BENCHMARK(BM_RefreshSources)->Unit(benchmark::kMillisecond);

void BM_PlainRecursiveWalk(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t n = 0;
    // Adding the bool counts regular files but not folders: 50,000 plus the project file.
    for (const auto& e : fs::recursive_directory_iterator(tree() / "Concert")) n += e.is_regular_file();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PlainRecursiveWalk)->Unit(benchmark::kMillisecond);

void BM_LiveInputsUnchanged(benchmark::State& state) {
  project::Library lib;
  // A fixed answer of one rectangle, so the monitor list is the same on every call.
  lib.monitors = [](std::vector<project::MonitorRect>& out) { out.push_back({0, 0, 1920, 1080}); };
  const fs::path file = tree() / "Concert" / "Concert.kelvaro";
  std::vector<project::MonitorRect> scratch;
  // This untimed call takes in the file and the monitors first, so the timed ones find nothing
  // new.
  project::follow_inputs(lib, file, scratch);
  lib.cameras_taken = true;
  for (auto _ : state) benchmark::DoNotOptimize(project::follow_inputs(lib, file, scratch));
}
BENCHMARK(BM_LiveInputsUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
