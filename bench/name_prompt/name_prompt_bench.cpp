// The name prompt's frames (run with SDL_VIDEODRIVER=offscreen), the CPU time
// of the prompt's step on the GUI thread:
//   BM_RenameStyle      a prompt of kind 7 (renaming a style: nothing to check
//                       the name against), the reference;
//   BM_StyleAsTemplate  a prompt of kind 9 (a style stored as a template) with
//                       500 style templates in the library: their names are
//                       read when it opens, then kept until it closes.
// Both after the prompt's first frame. Goal: kind 9 within 1.1x of kind 7.
// BM_StyleAsTemplateOpening times the frame the kind 9 prompt opens on
// (the one template listing), for the record. One run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "effects/table.h"
#include "gui/testing.h"
#include "modeles/store.h"
#include "platform/system.h"
#include "project/project.h"
#include "support/gui_frames.h"
#include "ui/mod/prompt.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

// A data folder whose template library holds 500 style templates, made once.
struct Library {
  fs::path path = fs::temp_directory_path() / ("banc_invite_" + std::to_string(::getpid()));
  bool ok = true;
  Library() {
    fs::create_directories(path);
    ::setenv("KELVARO_DONNEES", path.c_str(), 1);
    const std::vector<project::EffectDef> chain = {effects::new_effect("zoom"), effects::new_effect("glitch")};
    for (int i = 0; i < 500 && ok; ++i) ok = modeles::store_style(chain, "Modèle " + std::to_string(i)).ok();
  }
  ~Library() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Library& library() {
  static Library l;
  return l;
}

// Frames of one prompt kept open; `opening` times only frames it opens on
// (the prompt closed and opened again between two timed frames).
void prompt_frames(benchmark::State& state, const ui::PromptKind& kind, bool opening) {
  if (!library().ok) {
    state.SkipWithError("modèles non écrits");
    return;
  }
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  ui::UiState ui_state;
  project::Project project;
  project::StyleDef style;
  style.id = "st1";
  style.name = "Brume";
  project.styles = {style};
  const ui::NamePrompt prompt{kind, "Brume"};
  ui_state.name_prompt = prompt;
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    ui::PromptTargets t{ui_state, project};
    const double t0 = platform::thread_cpu_seconds();
    (void)ui::name_prompt_window(ui, t);
    seconds = platform::thread_cpu_seconds() - t0;
  };
  h.frames(3, body);
  for (auto _ : state) {
    if (opening) {
      // A frame without the prompt forgets it; the next one opens it afresh.
      ui_state.name_prompt.reset();
      h.frame(body);
      ui_state.name_prompt = prompt;
    }
    h.frame(body);
    state.SetIterationTime(seconds);
    if (!ui_state.name_prompt) {
      state.SkipWithError("invite fermée");
      return;
    }
  }
}

void BM_RenameStyle(benchmark::State& state) {
  prompt_frames(state, ui::prompt::RenameStyle{"st1"}, false);
  state.SetLabel("kind 7, no check");
}
BENCHMARK(BM_RenameStyle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_StyleAsTemplate(benchmark::State& state) {
  prompt_frames(state, ui::prompt::StyleAsTemplate{"st1"}, false);
  state.SetLabel("kind 9, 500 templates; goal within 1.1x of kind 7");
}
BENCHMARK(BM_StyleAsTemplate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_StyleAsTemplateOpening(benchmark::State& state) {
  prompt_frames(state, ui::prompt::StyleAsTemplate{"st1"}, true);
  state.SetLabel("kind 9, the frame it opens on (500 template files read)");
}
BENCHMARK(BM_StyleAsTemplateOpening)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
BENCHMARK_MAIN();
