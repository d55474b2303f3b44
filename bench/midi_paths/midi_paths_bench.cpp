// What the learn window does each frame for every binding (resolve with a
// scratch slot, read the value, build the label), beside the scene lookups
// alone, on a large project.
#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "live/live.h"
#include "midi/labels.h"
#include "midi/paths.h"
#include "midi/values.h"
#include "project/config.h"
#include "project/scene_ops.h"
#include "project/scene_source.h"

namespace {

// Times path resolution, value reading and labelling over 500 generated binding paths, with plain
// scene lookups as the yardstick. Both benchmarks share one project, built on first use and
// fetched before their loops start, so its construction is not timed. The ids given to scenes,
// styles and layers must agree with those spelled into the paths, or resolution would fail early
// and the time would mean little.
struct Big {
  project::Project p;
  live::Live live{project::Config{}};
  analysis::Settings analysis;
  std::vector<std::string> paths;
  std::vector<std::string> scene_ids;  // the scene each path names, for the lookups alone

  Big() {
    p.name = "Grand";
    for (int i = 0; i < 200; ++i) {
      project::SceneDef s;
      s.id = "s" + std::to_string(1000 + i);
      s.name = "Scène " + std::to_string(i);
      s.source = project::source_from_key_text("proc:tunnel");
      // 200 scenes share 60 styles: i = 61 gets st101, as i = 1 does.
      s.style = "st" + std::to_string(100 + i % 60);
      p.scenes.push_back(std::move(s));
    }
    for (int i = 0; i < 60; ++i) {
      project::StyleDef st;
      st.id = "st" + std::to_string(100 + i);
      st.name = "Style " + std::to_string(i);
      for (int k = 0; k < 12; ++k) {
        project::EffectDef e;
        // Effect ids restart at e0 in each style, as layer ids restart at c0 in each habillage, so
        // a path has to name the parent too.
        e.id = "e" + std::to_string(k);
        e.kind = k % 2 ? "kaleidoscope" : "zoom";
        e.react.push_back(project::FxReact{"bass", "zoom", 0.2f, 0.5f, 0.0f});
        st.effects.push_back(std::move(e));
      }
      p.styles.push_back(std::move(st));
    }
    for (int i = 0; i < 30; ++i) {
      project::Habillage h;
      h.id = "h" + std::to_string(100 + i);
      h.name = "Habillage " + std::to_string(i);
      for (int k = 0; k < 8; ++k) {
        project::Calque c;
        c.id = "c" + std::to_string(k);
        c.nom = "Calque " + std::to_string(k);
        project::sorte::Image im;
        im.effet.kind = "image";
        c.sorte = im;
        h.calques.push_back(std::move(c));
      }
      p.habillages.push_back(std::move(h));
    }
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "Principale";
    p.playlists.push_back(pl);
    const char* scene_words[] = {"look/vitesse", "look/fil", "param/torsion", "fx/e1/segments", "fx/e2/react/0/quantite"};
    for (int i = 0; i < 500; ++i) {
      // 7 and 200 have no common factor, so 200 steps reach every scene, out of storage order:
      // s1000, s1007, s1014. An id is added for each i whatever the path's kind, so the baseline
      // makes 500 lookups.
      const std::string scene = "s" + std::to_string(1000 + (i * 7) % 200);
      scene_ids.push_back(scene);
      switch (i % 5) {
        // i / 5 counts the scene paths so far, so the five endings take turns: i = 5 gives
        // scene/s1035/look/fil.
        case 0: paths.push_back("scene/" + scene + "/" + scene_words[(i / 5) % 5]); break;
        // The moduli match the counts built above, so the ids exist: i = 66 gives
        // style/st106/fx/e6/zoom.
        case 1: paths.push_back("style/st" + std::to_string(100 + i % 60) + "/fx/e" + std::to_string(i % 12) + "/zoom"); break;
        case 2: paths.push_back("hab/h" + std::to_string(100 + i % 30) + "/c" + std::to_string(i % 8) + "/p/opacite"); break;
        case 3: paths.push_back("son/sens"); break;
        default: paths.push_back("live/fondu"); break;
      }
    }
  }
};

Big& big() {
  static Big b;
  return b;
}

void LearnWindowFrame(benchmark::State& state) {
  Big& b = big();
  midi::TargetContext ctx{&b.p, &b.live, &b.analysis};
  for (auto _ : state) {
    float sum = 0.0f;
    std::size_t chars = 0;
    for (const std::string& path : b.paths) {
      // Declared before t so that it outlives the target, which may refer to it.
      float scratch = 0.0f;
      if (auto t = midi::resolve(path, ctx, &scratch)) sum += midi::read_normalised(*t);
      if (auto l = midi::label(path, b.p)) chars += l->size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(LearnWindowFrame)->Unit(benchmark::kMicrosecond);

void SceneLookupsAlone(benchmark::State& state) {
  Big& b = big();
  for (auto _ : state) {
    std::size_t found = 0;
    // The comparison adds 1 per id found; the ids come from the project's own range, so found ends
    // at 500.
    for (const std::string& id : b.scene_ids) found += project::find_scene(b.p.scenes, id) != nullptr;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(SceneLookupsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
