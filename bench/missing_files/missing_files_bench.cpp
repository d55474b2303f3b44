// The missing-files search over 50,000 files in 2,000 folders beside a plain
// recursive walk of the same tree (each entry's type read, nothing else):
//   BM_Search     ui::search_folder for 100 missing names, one of them found
//                 nowhere, so the whole tree is walked;
//   BM_PlainWalk  std::filesystem::recursive_directory_iterator over the tree.
// Goal: the search within 1.5x of the plain walk. One run; the tree is made
// once under the system's temporary folder and removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/mod/file_results.h"

namespace {

namespace fs = std::filesystem;

struct Tree {
  fs::path root = fs::temp_directory_path() / ("kelvaro-bench-manquants-" + std::to_string(::getpid()));
  std::vector<std::string> missing;
  Tree() {
    fs::remove_all(root);
    // 40 top folders of 49 sub-folders each (2,000 folders with the top ones), 25 files a leaf folder.
    int n = 0;
    for (int a = 0; a < 40; ++a) {
      const fs::path top = root / ("dossier " + std::to_string(a));
      fs::create_directories(top);
      for (int b = 0; b < 49; ++b) {
        const fs::path leaf = top / ("Prises-" + std::to_string(b));
        fs::create_directories(leaf);
        for (int c = 0; c < 25 && n < 50000; ++c, ++n) std::ofstream(leaf / ("Clip_" + std::to_string(n) + ".MP4"));
      }
    }
    for (int i = 0; i < 99; ++i) missing.push_back("/ailleurs/clip_" + std::to_string(i * 500) + ".mp4");
    missing.emplace_back("/ailleurs/introuvable.png");
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

void BM_Search(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) benchmark::DoNotOptimize(ui::search_folder(t.missing, t.root));
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainWalk(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) {
    std::size_t files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(t.root))
      if (!e.is_directory()) ++files;
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
