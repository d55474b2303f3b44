// The top bar's menus (run with SDL_VIDEODRIVER=offscreen), each frame's CPU
// time on the GUI thread:
//   BM_EmptyFrame        the GUI frame alone (the reference);
//   BM_MenuClosed        the menu button with its menu closed (no snapshot,
//                        no settings read);
//   BM_MenuPerformances  the main menu and its "Performances" submenu open:
//                        the snapshot and its one settings read each frame
//                        (goal: under half the 2 ms budget, 1 ms);
//   BM_ProjectsFirst     the "Projet" menu's entries on the frame it opens,
//                        over 200 project folders (the list is read then);
//   BM_ProjectsKept      the same menu on its later frames (no folder read).
// Report the ratios open / closed and first / kept. One run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/testing.h"
#include "platform/system.h"
#include "project/config.h"
#include "project/folders.h"
#include "project/project.h"
#include "support/gui_frames.h"
#include "ui/mod/menus.h"
#include "ui/mod/project_menu.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

// A data folder of its own (settings file included), removed at the end.
struct DataFolder {
  fs::path path = fs::temp_directory_path() / ("banc_menus_" + std::to_string(::getpid()));
  DataFolder() {
    fs::create_directories(path);
    ::setenv("KELVARO_DONNEES", path.c_str(), 1);
    project::Config c;
    c.statistiques = false;
    c.carte_graphique = "Carte B";
    project::Config::save(c);
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct Program {
  ui::UiState state;
  project::Project project;
  model::Edit edit;
  live::Live live{project::Config{}};
  Program() {
    state.gpu = ui::UiState::GpuChoice{{"Carte A", "Carte B"}, "Carte B"};
    state.gpu_in_use = "Carte B";
    state.input_devices = {"Micro", "Ligne"};
    state.recent_projects = {{"Concert", "/tmp/a/Concert.kelvaro"}, {"Répétition", "/tmp/b/Répétition.kelvaro"}};
  }
};

// The bar's row with the menu button; the snapshot as the main window makes it.
gui::testing::Harness::Body bar(Program& p, ui::ActionQueue& queue) {
  return [&p, &queue](gui::Ui& ui) {
    ui.row(30.0f, false, [&] {
      ui::main_menu(ui, queue, [&] {
        ui::MenuSources s{p.state, p.project, p.edit, &p.live};
        return ui::menu_state(s, project::Config::load());
      });
    });
    queue.clear();
  };
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_MenuClosed(benchmark::State& state) {
  DataFolder data;
  Program p;
  ui::ActionQueue queue;
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  bench_support::time_frames(state, h, bar(p, queue));
  state.SetLabel("menu closed");
}
BENCHMARK(BM_MenuClosed)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_MenuPerformances(benchmark::State& state) {
  DataFolder data;
  Program p;
  ui::ActionQueue queue;
  gui::testing::Harness h({1280, 720});
  if (!h.ok()) {
    state.SkipWithError("pas d'affichage");
    return;
  }
  const auto body = bar(p, queue);
  // Opened as a user would: a click on the button, then the pointer on "Performances".
  h.frame(body);
  const gui::WidgetRecord* button = h.record().find("menu principal");
  if (!button) {
    state.SkipWithError("bouton du menu absent");
    return;
  }
  h.click(button->rect);
  h.frames(2, body);
  const gui::WidgetRecord* entry = h.record().find("Performances");
  if (!entry) {
    state.SkipWithError("entrée Performances absente");
    return;
  }
  h.move(entry->rect.cx(), entry->rect.cy());
  h.frames(3, body);
  const gui::WidgetRecord* open = h.record().find("Performances");
  if (!open || !open->on || !h.record().find("Images par seconde")) {
    state.SkipWithError("sous-menu Performances fermé");
    return;
  }
  h.set_read_back(false);
  h.gui().record().set_enabled(false);
  bench_support::time_frames(state, h, body);
  state.SetLabel("main menu + Performances open; goal 1 ms (half of 2 ms)");
}
BENCHMARK(BM_MenuPerformances)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// 200 project folders in the data folder's projects folder.
struct Projects {
  DataFolder data;
  fs::path folder = data.path / "projets";
  Projects() {
    for (int i = 0; i < 200; ++i) {
      const std::string name = "Projet " + std::to_string(i);
      fs::create_directories(folder / name);
      std::ofstream(folder / name / (name + ".kelvaro"))
          << R"({"version":3,"name":")" << name
          << R"(","playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null}]})";
    }
  }
};

// The menu's entries drawn every frame (`every` 1) or every other frame (2,
// so each drawn frame is one the menu opens on); the time of the drawn frames.
void project_frames(benchmark::State& state, int every) {
  Projects dirs;
  project::Project current;
  current.name = "Projet 7";
  current.path = dirs.folder / "Projet 7" / "Projet 7.kelvaro";
  ui::ActionQueue queue;
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  const ui::ProjectLister list = [&] { return project::list_projects_in(dirs.folder); };
  double seconds = 0.0;
  std::size_t n = 0;
  auto drawn = [&](gui::Ui& ui) {
    const double t0 = platform::thread_cpu_seconds();
    ui.column([&] { ui::project_menu(ui, queue, current, list, {}); });
    seconds = platform::thread_cpu_seconds() - t0;
    ++n;
  };
  const gui::testing::Harness::Body none = [](gui::Ui&) {};
  h.frames(3, drawn);
  for (auto _ : state) {
    if (every == 2) h.frame(none);
    h.frame(drawn);
    state.SetIterationTime(seconds);
  }
  benchmark::DoNotOptimize(n);
}

void BM_ProjectsFirst(benchmark::State& state) {
  project_frames(state, 2);
  state.SetLabel("\"Projet\" menu, frame it opens, 200 projects");
}
BENCHMARK(BM_ProjectsFirst)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_ProjectsKept(benchmark::State& state) {
  project_frames(state, 1);
  state.SetLabel("\"Projet\" menu, later frames, 200 projects");
}
BENCHMARK(BM_ProjectsKept)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
BENCHMARK_MAIN();
