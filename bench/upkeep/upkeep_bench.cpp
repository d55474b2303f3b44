// The files tool's upkeep and its missing-files window, one run:
//   BM_PlainListing  the entries of a "medias" folder of 5,000 files, each
//                    one's type read (std::filesystem::directory_iterator);
//   BM_Upkeep        ui::fichiers::upkeep of a project naming 2,000 of them:
//                    the 3,000 others go to a trash folder beside (a rename,
//                    as the user's trash does on the same disk).
//                    Goal: within 3 times the plain listing, which the
//                    3,000 renames alone exceed on most disks.
//   BM_Renames       3,000 other files renamed into another folder: the
//                    moves' own share of the upkeep, for the record;
//   BM_RenamesInPlace the same 3,000 renamed within their folder: what a
//                    rename costs when it is not from one folder to
//                    another (those are serialised per filesystem);
//   BM_TrashFloor    the 3,000 unused files of "medias" moved the way the
//                    user's trash needs, by hand with nothing else: an info
//                    file made, written and closed, then one rename, both
//                    relative to open folders: the floor of BM_UpkeepToTrash
//                    done one after the other;
//   BM_Records       the 3,000 info files alone (with BM_Renames, the two
//                    costs that the upkeep overlaps);
//   BM_UpkeepToTrash BM_Upkeep into the user's trash itself (a trash
//                    folder of the bench's own): the 3,000 info files too;
//   BM_UpkeepAllUsed the upkeep of a project naming all 5,000: its own
//                    work without a move (goal: within 3 times the listing);
//   BM_EmptyFrame    the GUI frame with nothing drawn;
//   BM_Preparation   ui::fichiers::prepare_missing, made every frame the window
//                    shows: absent fonts over 50 dressings of 16 text layers,
//                    catalogue lines over 500 scenes of missing files, into
//                    the view the window keeps from frame to frame.
//                    Goal: under a tenth of the 2 ms frame budget;
//   BM_PreparationFirstFrame  the same into a new view (the window's first
//                    frame, or one after every input changed);
//   BM_PreparationDownloading the frames after the download button: all
//                    500 items queued and pending, one share moving;
//   BM_PreparationLayerEdited a text layer's family changed every frame.
// Times are the thread's CPU time for the frame figures, wall time for the
// folder ones. The folders are made under the system's temporary folder
// and removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/gui_frames.h"
#include "catalogue/catalogue.h"
#include "platform/system.h"
#include "project/project.h"
#include "texte/texts.h"
#include "ui/fichiers/fichiers.h"
#include "ui/fichiers/missing.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;
namespace fi = ui::fichiers;

constexpr int kFiles = 5000, kReferences = 2000;

// Files `prefix`-i.mp4 for i in [from, to) in a folder, those not there already.
void fill(const fs::path& dir, const std::string& prefix, int from, int to) {
  for (int i = from; i < to; ++i) {
    const fs::path f = dir / (prefix + std::to_string(i) + ".mp4");
    if (!fs::exists(f)) std::ofstream(f) << i;
  }
}

struct Folder {
  fs::path root = fs::temp_directory_path() / ("kelvaro-bench-upkeep-" + std::to_string(::getpid()));
  fs::path medias = root / "projet" / "medias";
  fs::path trash = root / "corbeille";
  fs::path others = root / "autres";
  Folder() {
    fs::remove_all(root);
    fs::create_directories(medias);
    fs::create_directories(trash / "autres");
    fs::create_directories(others);
    fill(others, "autre-", 0, kFiles - kReferences);
    std::ofstream(root / "projet" / "concert.kelvaro") << "{}";
    fill(medias, "clip-", 0, kReferences);
    refill();
  }
  // The unused files of "medias" back, after a bench that moved them.
  void refill() const { fill(medias, "ancien-", kReferences, kFiles); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

void BM_PlainListing(benchmark::State& state) {
  Folder& f = folder();
  for (auto _ : state) {
    std::size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(f.medias))
      if (e.is_regular_file()) ++files;
    benchmark::DoNotOptimize(files);
    if (files != static_cast<std::size_t>(kFiles)) state.SkipWithError("dossier incomplet");
  }
}
BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Renames(benchmark::State& state) {
  Folder& f = folder();
  fill(f.others, "autre-", 0, kFiles - kReferences);
  for (auto _ : state)
    for (int i = 0; i < kFiles - kReferences; ++i) {
      const std::string name = "autre-" + std::to_string(i) + ".mp4";
      fs::rename(f.others / name, f.trash / "autres" / name);
    }
}
BENCHMARK(BM_Renames)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenamesInPlace(benchmark::State& state) {
  Folder& f = folder();
  fill(f.others, "autre-", 0, kFiles - kReferences);
  for (auto _ : state)
    for (int i = 0; i < kFiles - kReferences; ++i) {
      const std::string name = "autre-" + std::to_string(i) + ".mp4";
      fs::rename(f.others / name, f.others / ("r-" + name));
    }
}
BENCHMARK(BM_RenamesInPlace)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TrashFloor(benchmark::State& state) {
  Folder& f = folder();
  f.refill();
  const fs::path bin = f.root / "plancher";
  fs::remove_all(bin);
  fs::create_directories(bin / "files");
  fs::create_directories(bin / "info");
  const int medias = ::open(f.medias.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int files = ::open((bin / "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int info = ::open((bin / "info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string record =
      "[Trash Info]\nPath=" + f.medias.string() + "/ancien-2000.mp4\nDeletionDate=2026-12-17T12:00:00\n";
  bool failed = false;
  for (auto _ : state)
    for (int i = kReferences; i < kFiles; ++i) {
      const std::string name = "ancien-" + std::to_string(i) + ".mp4";
      const int fd = ::openat(info, (name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      failed |= fd < 0 || ::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size());
      if (fd >= 0) ::close(fd);
      failed |= ::renameat(medias, name.c_str(), files, name.c_str()) != 0;
    }
  ::close(medias);
  ::close(files);
  ::close(info);
  if (failed) state.SkipWithError("déplacement manqué");
  state.SetLabel("3,000 records and renames out of medias");
}
BENCHMARK(BM_TrashFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Records(benchmark::State& state) {
  Folder& f = folder();
  const fs::path bin = f.root / "fiches";
  fs::remove_all(bin);
  fs::create_directories(bin);
  const int info = ::open(bin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string record =
      "[Trash Info]\nPath=" + f.medias.string() + "/ancien-2000.mp4\nDeletionDate=2026-12-17T12:00:00\n";
  bool failed = false;
  for (auto _ : state)
    for (int i = kReferences; i < kFiles; ++i) {
      const std::string name = "ancien-" + std::to_string(i) + ".mp4.trashinfo";
      const int fd = ::openat(info, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      failed |= fd < 0 || ::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size());
      if (fd >= 0) ::close(fd);
    }
  ::close(info);
  if (failed) state.SkipWithError("fiche manquée");
  state.SetLabel("3,000 records alone");
}
BENCHMARK(BM_Records)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same folder for a project that uses every file: the upkeep's own
// work (the listing, the references' checks, the missing files) without a
// move, against the plain listing.
// The project of the folder with video scenes on its first `used` files.
project::Project project_using(const Folder& f, int used) {
  project::Project p;
  p.path = f.root / "projet" / "concert.kelvaro";
  for (int i = 0; i < used; ++i) {
    project::SceneDef s;
    s.id = "s" + std::to_string(i);
    const std::string name = (i < kReferences ? "clip-" : "ancien-") + std::to_string(i) + ".mp4";
    s.source = project::repr::Video{(f.medias / name).string()};
    p.scenes.push_back(std::move(s));
  }
  return p;
}

void BM_UpkeepAllUsed(benchmark::State& state) {
  Folder& f = folder();
  f.refill();
  project::Project p = project_using(f, kFiles);
  bool moved = false;
  fi::set_trash([&](const fs::path&) -> core::Result<fs::path> {
    moved = true;
    return core::err("rien ne doit partir");
  });
  for (auto _ : state) {
    ui::UiState ui_state;
    p.serial = project::next_project_serial();
    fi::upkeep(ui_state, p, nullptr);
    if (ui_state.missing_files) state.SkipWithError("fichiers manquants");
  }
  fi::set_trash({});
  if (moved) state.SkipWithError("un fichier utilisé déplacé");
  state.SetLabel("5,000 files, 5,000 references, none moved");
}
BENCHMARK(BM_UpkeepAllUsed)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Upkeep(benchmark::State& state) {
  Folder& f = folder();
  f.refill();
  project::Project p = project_using(f, kReferences);
  fi::set_trash([&](const fs::path& from) -> core::Result<fs::path> {
    const fs::path to = f.trash / from.filename();
    fs::rename(from, to);
    return to;
  });
  for (auto _ : state) {
    ui::UiState ui_state;
    p.serial = project::next_project_serial();
    fi::upkeep(ui_state, p, nullptr);
  }
  fi::set_trash({});
  std::size_t left = 0;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(f.medias)) ++left;
  if (left != static_cast<std::size_t>(kReferences)) state.SkipWithError("fichiers utilisés déplacés");
  state.SetLabel("5,000 files, 2,000 references, 3,000 moved");
}
BENCHMARK(BM_Upkeep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UpkeepToTrash(benchmark::State& state) {
  Folder& f = folder();
  f.refill();
  project::Project p = project_using(f, kReferences);
  const fs::path data = f.root / "donnees";
  fs::remove_all(data);
  const char* was = ::getenv("XDG_DATA_HOME");
  const std::optional<std::string> before = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  for (auto _ : state) {
    ui::UiState ui_state;
    p.serial = project::next_project_serial();
    fi::upkeep(ui_state, p, nullptr);
  }
  if (before) ::setenv("XDG_DATA_HOME", before->c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
  std::size_t left = 0, records = 0;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(f.medias)) ++left;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(data / "Trash" / "info")) ++records;
  if (left != static_cast<std::size_t>(kReferences) || records != static_cast<std::size_t>(kFiles - kReferences))
    state.SkipWithError("corbeille incomplète");
  state.SetLabel("5,000 files, 2,000 references, 3,000 to the trash");
}
BENCHMARK(BM_UpkeepToTrash)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The window's inputs: 50 dressings of 16 text layers, one in four on a
// family this computer lacks (the others on 400 installed ones), and 500
// video scenes of missing files, each from its own catalogue item.
struct Window {
  // The font lists are published by hand: the worker does nothing.
  texte::Texts texts{[](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared>) {
    while (jobs.recv()) {
    }
  }};
  project::Project p;
  catalogue::Catalogue c;
  ui::UiState ui_state;
  Window() {
    {
      std::vector<std::string> all;
      for (int i = 0; i < 400; ++i) all.push_back("Police " + std::to_string(i));
      std::sort(all.begin(), all.end());
      std::lock_guard g(texts.shared()->families_lock);
      texts.shared()->families.all = std::move(all);
    }
    const Folder& f = folder();
    p.path = f.root / "projet" / "concert.kelvaro";
    for (int d = 0; d < 50; ++d) {
      project::Habillage h;
      for (int l = 0; l < 16; ++l) {
        project::Calque layer;
        project::sorte::Texte t;
        t.style.police =
            l % 4 == 0 ? "Absente " + std::to_string(d * 16 + l) : "Police " + std::to_string((d * 16 + l) % 400);
        layer.sorte = t;
        h.calques.push_back(std::move(layer));
      }
      p.habillages.push_back(std::move(h));
    }
    c.places = catalogue::Places::below(f.root / "donnees");
    std::vector<std::string> missing;
    for (int i = 0; i < 500; ++i) {
      catalogue::Contenu item;
      item.id = "clip-" + std::to_string(i);
      item.famille = "video";
      item.nom = "Clip " + std::to_string(i);
      c.items.push_back(item);
      project::SceneDef s;
      s.id = "s" + std::to_string(i);
      const std::string file = "/autre-pc/medias/clip-" + std::to_string(i) + ".mp4";
      s.source = project::repr::Video{file};
      s.contenu = item.id;
      p.scenes.push_back(std::move(s));
      missing.push_back(file);
    }
    // Sorted, as dossier::missing_files gives the list.
    std::sort(missing.begin(), missing.end());
    ui_state.missing_files = missing;
  }
  // After "Télécharger depuis le catalogue": every item queued and its pair
  // pending, the first one downloading.
  std::shared_ptr<catalogue::Progress> download_all() {
    for (const catalogue::Contenu& item : c.items) {
      c.queue.push_back({item.id, {}});
      ui_state.redownloads.emplace_back("/autre-pc/medias/" + item.id + ".mp4", item.id);
    }
    c.queue.front().state.kind = catalogue::QueueState::Downloading;
    auto progress = std::make_shared<catalogue::Progress>();
    progress->total.store(1000);
    c.current = catalogue::CurrentDownload{c.items.front().id, progress};
    return progress;
  }
};

// One frame's preparation, timed on the thread's CPU clock, then checked.
bool timed(benchmark::State& state, fi::MissingView& view, Window& w) {
  const double t0 = platform::thread_cpu_seconds();
  fi::prepare_missing(view, w.ui_state, w.p, &w.texts, &w.c);
  state.SetIterationTime(platform::thread_cpu_seconds() - t0);
  benchmark::DoNotOptimize(view);
  if (view.entries.size() != 500 || view.fonts.size() != 200) {
    state.SkipWithError("vue incomplète");
    return false;
  }
  return true;
}

// The window's frames: the view kept from the frame before, as the window
// keeps it.
void BM_Preparation(benchmark::State& state) {
  Window w;
  fi::MissingView view;
  fi::prepare_missing(view, w.ui_state, w.p, &w.texts, &w.c);
  for (auto _ : state)
    if (!timed(state, view, w)) break;
  state.SetLabel("800 text layers, 500 catalogue lines, kept view");
}
BENCHMARK(BM_Preparation)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The frame the window opens on: everything made.
void BM_PreparationFirstFrame(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    fi::MissingView view;
    if (!timed(state, view, w)) break;
  }
  state.SetLabel("800 text layers, 500 catalogue lines, new view");
}
BENCHMARK(BM_PreparationFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The frames after the download button: 500 items queued and pending, the
// running one's share moving every frame.
void BM_PreparationDownloading(benchmark::State& state) {
  Window w;
  const std::shared_ptr<catalogue::Progress> progress = w.download_all();
  fi::MissingView view;
  fi::prepare_missing(view, w.ui_state, w.p, &w.texts, &w.c);
  std::uint64_t done = 0;
  for (auto _ : state) {
    progress->done.store(++done % 1000);
    if (!timed(state, view, w)) break;
  }
  if (view.entries.front().line != fi::catalogue_line("Clip 0", *w.c.queued_state(w.c.items.front()), true))
    state.SkipWithError("part du téléchargement non suivie");
  state.SetLabel("500 lines queued and pending, one downloading, kept view");
}
BENCHMARK(BM_PreparationDownloading)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// A layer's family edited every frame while the window shows.
void BM_PreparationLayerEdited(benchmark::State& state) {
  Window w;
  fi::MissingView view;
  fi::prepare_missing(view, w.ui_state, w.p, &w.texts, &w.c);
  std::string& family = std::get<project::sorte::Texte>(w.p.habillages[25].calques[3].sorte).style.police;
  const std::string first = family, other = "Police 7";
  bool flip = false;
  for (auto _ : state) {
    family = (flip = !flip) ? other : first;
    if (!timed(state, view, w)) break;
  }
  state.SetLabel("one of 800 text layers changed a frame, kept view");
}
BENCHMARK(BM_PreparationLayerEdited)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
