// Listing 1,000 style templates beside reading and parsing the same files
// with the JSON core alone; listing 200 projects beside loading each file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "modeles/listing.h"
#include "project/folders.h"
#include "project/project_io.h"

namespace fs = std::filesystem;

namespace {

// Compares the library listings with a full read of the same files. The first call of root()
// writes the styles and projects into a fresh temporary folder; later calls return the same path,
// so a listing and its reference see identical data.
const fs::path& root() {
  static const fs::path r = [] {
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/kelvaro-bench-modeles-XXXXXX";
    const fs::path p = mkdtemp(tmpl);
    fs::create_directories(p / "styles");
    for (int i = 0; i < 1000; ++i) {
      project::StyleDef s;
      s.id = "stm" + std::to_string(i + 1);
      s.name = "Style " + std::to_string(i);
      for (int e = 0; e < 6; ++e) s.effects.push_back(project::EffectDef{"flou", true, {{"force", 0.5f}}, {}, {}, "e" + std::to_string(e + 1)});
      std::string text;
      s.to_json(text);
      std::ofstream(p / "styles" / (s.id + ".json")) << text;
    }
    for (int i = 0; i < 200; ++i) {
      project::Project pr = project::new_project("Projet " + std::to_string(i));
      // The file bears its folder's name, as in Projects/Projet 7/Projet 7.kelvaro;
      // BM_LoadEachProject relies on that to rebuild the path. It is set before file_text, which
      // receives it too.
      pr.path = p / "Projects" / pr.name / (pr.name + ".kelvaro");
      fs::create_directories(pr.path.parent_path());
      std::ofstream(pr.path) << project::file_text(pr, pr.path);
    }
    return p;
  }();
  return r;
}

void BM_ListStyles(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(modeles::list_styles_in(root() / "styles"));
}
BENCHMARK(BM_ListStyles)->Unit(benchmark::kMillisecond);

void BM_ReadAndParseStyles(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& e : fs::directory_iterator(root() / "styles")) {
      std::ifstream f(e.path());
      std::stringstream ss;
      // Takes the whole file into memory, as from_json is given the text in one piece.
      ss << f.rdbuf();
      benchmark::DoNotOptimize(project::StyleDef::from_json(ss.str()));
    }
}
BENCHMARK(BM_ReadAndParseStyles)->Unit(benchmark::kMillisecond);

void BM_ListProjects(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(project::list_projects_in(root() / "Projects"));
}
BENCHMARK(BM_ListProjects)->Unit(benchmark::kMillisecond);

// Walks the project folders rather than files and derives the file from the folder's name, so
// Projects must hold nothing but such folders.
void BM_LoadEachProject(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& e : fs::directory_iterator(root() / "Projects"))
      benchmark::DoNotOptimize(project::load(e.path() / (e.path().filename().string() + ".kelvaro")));
}
BENCHMARK(BM_LoadEachProject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
