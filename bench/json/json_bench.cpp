// Reading and writing a project-like document of about 5 MB, against
// nlohmann::json on the same text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "core/json/record.h"
#include "project/scene.h"

namespace {

// Builds one synthetic project and times core::json turning it into text, a tree and records, with
// nlohmann::json parsing and dumping the same content for comparison. The reading benchmarks share
// the text that project_text() caches, itself written by core::json from make_project(), so both
// parsers see identical input. The describe() template ties the JSON keys to the members for
// reading and writing alike. Setup stays outside the timed loops.
struct BenchProject {
  std::string name;
  std::vector<project::SceneDef> scenes;
  template <class R>
  static void describe(R& r) {
    r.name("struct BenchProject");
    r.req("name", &BenchProject::name);
    r.opt("scenes", &BenchProject::scenes);
  }
};

BenchProject make_project() {
  BenchProject p;
  p.name = "Concert d'été";
  // One scene is pushed per pass, so i and the scene count advance together and i runs from 0 to
  // 3299.
  for (int i = 0; p.scenes.size() < 3300; ++i) {
    project::SceneDef s;
    s.id = "s" + std::to_string(i);
    s.name = "Scène numéro " + std::to_string(i);
    // The remainder spreads three source types evenly, 1100 scenes each: scene 0 is a Video, 1 a
    // Procedurale, 2 an Ecran.
    if (i % 3 == 0)
      s.source = project::repr::Video{"medias/clip_" + std::to_string(i) + ".mp4"};
    else if (i % 3 == 1)
      s.source = project::repr::Procedurale{"anneaux"};
    else
      s.source = project::repr::Ecran{"DP-1", -1920, 0, 1920, 1080};
    for (int k = 0; k < 6; ++k)
      s.reactions["objet_" + std::to_string(k)] = "scale bass 0." + std::to_string(k);
    s.style = "st" + std::to_string(i % 7);
    // The i + 3 keeps the divisor above zero at i = 0 and varies the fractions between scenes: i =
    // 1, k = 3 gives 0.3 + 0.25 = 0.55.
    for (int k = 0; k < 12; ++k)
      s.look.params["param_" + std::to_string(k)] = 0.1f * static_cast<float>(k) + 1.0f / static_cast<float>(i + 3);
    s.camera = project::CamPose{{1.5f, 2.25f, -3.0f}, {0.0f, 0.70710677f, 0.0f, 0.70710677f}, {0.0f, 1.0f, 0.0f}};
    s.clip = project::Clip{true, 1.5f, 12.75f, project::PlayMode::Arriere, 0.5f};
    s.cadrage = project::Cadrage{false, 0.5f, 0.4f, 1.25f};
    s.accent = "#ff9a1f";
    s.hidden = {"sol", "mur"};
    p.scenes.push_back(std::move(s));
  }
  return p;
}

const std::string& project_text() {
  // Built on the first call only, and the returned reference stays valid for later benchmarks.
  static const std::string text = core::json::to_text(make_project());
  return text;
}

void BM_ReadRecordsFromText(benchmark::State& st) {
  const std::string& t = project_text();
  for (auto _ : st) {
    auto p = core::json::from_text<BenchProject>(t);
    if (!p.ok()) st.SkipWithError(p.error().c_str());
    benchmark::DoNotOptimize(p);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_ReadRecordsFromText)->Unit(benchmark::kMillisecond);

void BM_ParseTreeThenReadRecords(benchmark::State& st) {
  const std::string& t = project_text();
  for (auto _ : st) {
    auto v = core::json::parse(t);
    // Both stages are timed, so the gap to BM_ParseTree is roughly the cost of filling records
    // from the tree.
    auto p = core::json::from_tree<BenchProject>(*v);
    benchmark::DoNotOptimize(p);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_ParseTreeThenReadRecords)->Unit(benchmark::kMillisecond);

void BM_ParseTree(benchmark::State& st) {
  const std::string& t = project_text();
  for (auto _ : st) {
    auto v = core::json::parse(t);
    benchmark::DoNotOptimize(v);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& st) {
  const std::string& t = project_text();
  for (auto _ : st) {
    auto j = nlohmann::json::parse(t);
    benchmark::DoNotOptimize(j);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_WriteText(benchmark::State& st) {
  const BenchProject p = make_project();
  std::size_t size = 0;
  for (auto _ : st) {
    // A fresh string each pass keeps the buffer's growth in the measurement.
    std::string out;
    core::json::write_text(out, p);
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * size));
}
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& st) {
  const auto j = nlohmann::json::parse(project_text());
  std::size_t size = 0;
  for (auto _ : st) {
    std::string out = j.dump(2);
    // The rate uses the length of this dump, not that of project_text(), as the two layouts may
    // differ.
    size = out.size();
    benchmark::DoNotOptimize(out);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * size));
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

void BM_ToTree(benchmark::State& st) {
  const BenchProject p = make_project();
  for (auto _ : st) {
    // No byte rate is set here, since a tree has no text length; only time is reported.
    auto v = core::json::to_tree(p);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ToTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
