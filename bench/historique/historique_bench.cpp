// The history's snapshot, comparison and apply on a large project, beside
// the project's own file text (the plain write without the disk).
#include <benchmark/benchmark.h>

#include "historique/apply.h"
#include "historique/snapshot.h"
#include "project/project_io.h"
#include "project/scene_source.h"

namespace {

// All values come from the loop counters, with nothing random, so each run measures the same
// project. The order matters in one place: the playlist at the end copies the scenes' ids, so the
// scenes must exist by then.
project::Project large_project() {
  project::Project p;
  p.name = "Grand";
  p.version = 3;
  p.path = "/tmp/Grand/Grand.kelvaro";
  for (int i = 0; i < 200; ++i) {
    project::SceneDef s;
    s.id = "s" + std::to_string(i);
    s.name = "Scène numéro " + std::to_string(i);
    s.source = project::source_from_key_text("proc:galaxie");
    // 50 reactions in each of 200 scenes make 10,000 formulas. The text depends on k alone, so the
    // scenes all hold the same 50.
    for (int k = 0; k < 50; ++k)
      s.reactions["objet_" + std::to_string(k)] = "bass > 0.4 ? pulse(" + std::to_string(k) + ", 0.25, 0.75) : rotate(0.1, 0.2) + wobble(mid, 0.3)";
    for (int k = 0; k < 12; ++k) s.look.params["param_" + std::to_string(k)] = 0.1f * k;
    p.scenes.push_back(std::move(s));
  }
  for (int i = 0; i < 60; ++i) {
    project::StyleDef st;
    st.id = "st" + std::to_string(i);
    st.name = "Style " + std::to_string(i);
    for (int k = 0; k < 12; ++k) {
      project::EffectDef e;
      e.id = "e" + std::to_string(k);
      // Odd effects are "zoom" and even ones "glitch", six of each in a style.
      e.kind = k % 2 ? "zoom" : "glitch";
      e.params = {{"intensite", 0.5f}, {"vitesse", 1.25f}, {"mode", 2.0f}};
      e.react.push_back(project::FxReact{"bass", "intensite", 0.3f, 0.5f, 0.0f});
      st.effects.push_back(std::move(e));
    }
    p.styles.push_back(std::move(st));
  }
  for (int i = 0; i < 30; ++i) {
    project::Habillage h;
    h.id = "h" + std::to_string(i);
    h.name = "Habillage " + std::to_string(i);
    for (int k = 0; k < 8; ++k) {
      project::Calque c;
      c.id = "c" + std::to_string(k);
      c.nom = "Calque " + std::to_string(k);
      project::sorte::Texte t;
      t.texte = "Bienvenue à la soirée numéro " + std::to_string(k);
      c.sorte = t;
      h.calques.push_back(std::move(c));
    }
    p.habillages.push_back(std::move(h));
  }
  for (int i = 0; i < 500; ++i) {
    project::Assoc a;
    // The modulo keeps the number within MIDI's 0 to 127, and the one below names a scene that
    // exists. For i = 345 that gives control 89 and the path scene/s145/look/vitesse.
    a.ctl = project::ctl::Cc{1, static_cast<std::uint8_t>(i % 128), "Contrôleur"};
    a.chemin = "scene/s" + std::to_string(i % 200) + "/look/vitesse";
    p.midi.push_back(a);
  }
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Principale";
  for (const auto& s : p.scenes) pl.scenes.push_back(s.id);
  p.playlists.push_back(pl);
  return p;
}

// Built on the first call and shared as const; a benchmark that changes the project takes its own
// copy.
const project::Project& project_once() {
  static const project::Project p = large_project();
  return p;
}

void FileText(benchmark::State& state) {
  const auto& p = project_once();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string t = project::file_text(p, p.path);
    // Assigned and not summed, so the counter shows the size of one text whatever the number of
    // iterations.
    bytes = t.size();
    benchmark::DoNotOptimize(t);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(FileText)->Unit(benchmark::kMillisecond);

void Snapshot(benchmark::State& state) {
  const auto& p = project_once();
  for (auto _ : state) benchmark::DoNotOptimize(historique::snapshot(p));
}
BENCHMARK(Snapshot)->Unit(benchmark::kMillisecond);

// Each iteration takes a new snapshot before comparing, so the comparison alone is this figure
// less that of Snapshot.
void SnapshotAndDiffUnchanged(benchmark::State& state) {
  const auto& p = project_once();
  const historique::Snapshot base = historique::snapshot(p);
  for (auto _ : state) {
    historique::Step s = historique::diff(base, historique::snapshot(p), true);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(SnapshotAndDiffUnchanged)->Unit(benchmark::kMillisecond);

void ApplyOneSceneStep(benchmark::State& state) {
  // A copy, since apply changes the project it is given.
  project::Project p = project_once();
  const historique::Snapshot before = historique::snapshot(p);
  // The edit must fall between the two snapshots: the step is their difference.
  p.scenes[7].look.speed = 3.0f;
  const historique::Step step = historique::diff(before, historique::snapshot(p), true);
  // The project already holds the edit, so the first apply has to be an undo. Alternating
  // afterwards means each step finds the state it starts from, and the time is an average over
  // both directions.
  bool undo = true;
  for (auto _ : state) {
    auto r = historique::apply(step, undo ? historique::Direction::Undo : historique::Direction::Redo, p, nullptr);
    benchmark::DoNotOptimize(r);
    undo = !undo;
  }
}
BENCHMARK(ApplyOneSceneStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
