// The missing-files window, the catalogue recovery of missing files and the
// media folder's upkeep, on temporary projects.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "dossier/chemin.h"
#include "gui/testing.h"
#include "project/project.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "texte/texts.h"
#include "ui/fichiers/fichiers.h"
#include "ui/fichiers/missing.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;
namespace fi = ui::fichiers;
using gui::testing::Harness;
using testing_support::eventually;
using testing_support::LogCapture;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A text service whose worker only notes the font files sent to it; the
// font lists are published by the test.
struct Fonts {
  // Both members come before texts because its initializer copies them. The worker function holds
  // its own shared copies, so the list and its lock last as long as that function does, even after
  // this struct is gone.
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
  // The loop ends when recv yields nothing. Jobs other than FontJob are taken off the queue and
  // dropped, so no text is rendered in these tests.
  texte::Texts texts{[lock = lock, sent = sent](core::Receiver<texte::TextJob> jobs, std::shared_ptr<texte::Shared>) {
    while (auto j = jobs.recv())
      if (auto* f = std::get_if<texte::FontJob>(&*j)) {
        std::lock_guard g(*lock);
        sent->push_back(f->path);
      }
  }};
  // Replaces the whole list under the lock shared with readers. Until this has been called,
  // prepare_missing counts the fonts as not listed yet and names no family as absent.
  void publish(std::vector<std::string> all) {
    std::lock_guard g(texts.shared()->families_lock);
    texts.shared()->families.all = std::move(all);
  }
  // A family registered at run time (a font file of the project).
  void add(std::string family) {
    // Run-time families sit in their own list behind their own lock. A family counts as present
    // when either list holds it.
    std::lock_guard g(texts.shared()->added_lock);
    texts.shared()->added.push_back(std::move(family));
  }
  // Returns a copy taken under the lock, so an assertion can look at it while the worker goes on
  // adding paths.
  std::vector<std::string> sent_fonts() {
    std::lock_guard g(*lock);
    return *sent;
  }
};

// An empty family stands for the default font, which is never reported as absent.
project::Calque text_layer(const std::string& family) {
  project::Calque c;
  project::sorte::Texte t;
  t.style.police = family;
  c.sorte = t;
  return c;
}

// A project in <tmp>/projet, its serial as a project read from its file.
struct MissingFixture {
  // The order of these members matters: folder is built from tmp, and medias from folder.
  TempDir tmp;
  fs::path folder = tmp / "projet";
  fs::path medias = folder / "medias";
  project::Project p;
  ui::UiState state;
  MissingFixture() {
    fs::create_directories(medias);
    p.path = folder / "concert.kelvaro";
    write_file(p.path, "{}");
    // Upkeep runs once per serial and notes it in state.files_generation. A fresh serial is what
    // makes the first call in a test do its work.
    p.serial = project::next_project_serial();
  }
  void video(const std::string& path, std::optional<std::string> contenu = std::nullopt) {
    project::SceneDef s;
    // Ids count up from the number of scenes: the first is s1, the second s2. They stay unique as
    // long as a test only appends scenes.
    s.id = "s" + std::to_string(p.scenes.size() + 1);
    s.source = project::repr::Video{path};
    s.contenu = std::move(contenu);
    p.scenes.push_back(s);
  }
  // Goes through video for the id and the catalogue item, then replaces only the source, so videos
  // and models share one numbering.
  void model(const std::string& path, std::optional<std::string> contenu = std::nullopt) {
    video(path, std::move(contenu));
    p.scenes.back().source = project::repr::Blender{path};
  }
};

// Trashed files go to <tmp>/corbeille (or fail for the names given).
struct TrashBin {
  fs::path folder;
  std::set<std::string> refuse;
  std::vector<std::string> moved;
  // The hook keeps a pointer to this object, so the bin must stay where it is until its destructor
  // has taken the hook away.
  explicit TrashBin(fs::path f) : folder(std::move(f)) {
    fs::create_directories(folder);
    fi::set_trash([this](const fs::path& p) -> core::Result<fs::path> {
      // The refusal comes before the name is noted, so a refused file appears neither in moved nor
      // in the bin's folder.
      if (refuse.count(p.filename().string())) return core::err("Permission non accordée");
      moved.push_back(p.filename().string());
      // A plain rename is enough here, since the bin and the project lie under the same temporary
      // folder.
      fs::rename(p, folder / p.filename());
      return folder / p.filename();
    });
  }
  // The hook is global to the process. Left in place, it would let a later test call a lambda
  // whose object no longer exists.
  ~TrashBin() { fi::set_trash({}); }
};

TEST(Upkeep, UnusedFilesGoToTheTrashWhatIsUsedStays) {
  MissingFixture f;
  TrashBin bin(f.tmp / "corbeille");
  Fonts fonts;
  // Each file holds its own name as content. Only old.png and dehors.png have nothing that keeps
  // them: the others are named by a scene, belong to a model a scene names, or are fonts.
  for (const char* name : {"old.png", "clip.mp4", "robot.glb", "robot.react.json", "Police.TTF", "autre.otf",
                           "danse.gltf", "danse.bin", "par-lien.png", "dehors.png"})
    write_file(f.medias / name, name);
  // Overwrites the placeholder with JSON that names danse.bin. No scene names that buffer itself,
  // so it has to be found by reading the model.
  write_file(f.medias / "danse.gltf", R"({"buffers":[{"uri":"danse.bin"}]})");
  // No scene names this file, yet it must stay: upkeep clears only what lies directly in "medias"
  // and leaves subfolders alone.
  write_file(f.medias / "sous" / "x.png", "x");
  write_file(f.tmp / "ailleurs.png", "ailleurs");
  fs::create_symlink(f.tmp / "ailleurs.png", f.medias / "lien.png");
  fs::create_symlink(f.folder, f.tmp / "lien-projet");
  f.video((f.medias / "CLIP.mp4").string());                         // only the letter case differs
  f.model((f.medias / "robot.glb").string());                        // side-car beside it
  f.model((f.medias / "danse.gltf").string());                       // its buffer beside it
  f.video((f.tmp / "lien-projet" / "medias" / "par-lien.png").string());  // through a linked folder
  // Opened at info level and before the upkeep, so that the line written for each trashed file is
  // caught.
  LogCapture log(spdlog::level::info);

  fi::upkeep(f.state, f.p, &fonts.texts);

  EXPECT_EQ(f.state.files_generation, f.p.serial);
  // The order is checked too: dehors.png was written last but is trashed first, because files are
  // handled in name order.
  EXPECT_EQ(bin.moved, (std::vector<std::string>{"dehors.png", "old.png"}));
  for (const char* kept : {"clip.mp4", "robot.glb", "robot.react.json", "Police.TTF", "autre.otf", "danse.gltf",
                           "danse.bin", "par-lien.png", "sous/x.png"})
    EXPECT_TRUE(fs::exists(f.medias / kept)) << kept;
  EXPECT_TRUE(fs::is_symlink(f.medias / "lien.png"));  // never followed, never removed
  EXPECT_EQ(read_file(f.tmp / "ailleurs.png"), "ailleurs");
  EXPECT_EQ(log.count("fichier inutilisé mis à la corbeille : " + dossier::slashes(f.medias / "old.png")), 1u);
  // The worker runs on its own thread, so the test polls for its result. The two fonts are
  // Police.TTF and autre.otf, which also shows that the extension's letter case does not matter.
  EXPECT_TRUE(eventually([&] { return fonts.sent_fonts().size() == 2; }));
  // The same project again: nothing more; a project read again: the fonts are not sent twice.
  fi::upkeep(f.state, f.p, &fonts.texts);
  EXPECT_EQ(bin.moved.size(), 2u);
  EXPECT_EQ(fonts.sent_fonts().size(), 2u);
  // On a system whose names tell letter cases apart, the reference itself is missing.
  ASSERT_TRUE(f.state.missing_files);
  // Two rules meet here: clip.mp4 was kept because use is judged without regard to letter case,
  // while CLIP.mp4 is still reported because existence is judged by the exact name.
  EXPECT_EQ(*f.state.missing_files, std::vector<std::string>{(f.medias / "CLIP.mp4").string()});
}

// Names that share a form, or are not their own form: each file used by
// the reference that names it by either rule, and only by that.
TEST(Upkeep, NamesSharingAFormAreUsedTogetherAndOddNamesByTheirForm) {
  MissingFixture f;
  fs::create_symlink(f.folder, f.tmp / "lien-projet");
  // Both paths lead to the same folder. by_text begins with the very text of the "medias" path,
  // whereas by_place reaches it through a link and can only be recognised by resolving the folder.
  const fs::path by_text = f.medias, by_place = f.tmp / "lien-projet" / "medias";
  struct Row {
    const char* file;            // in "medias"
    fs::path folder;             // the folder of the reference naming it, empty: none
    const char* name;            // the name the reference gives
    bool used;
  };
  // A by_text reference is compared in lowered form with "\\" turned into "/", so one "photo.png"
  // keeps both Photo.PNG and photo.png. A by_place reference must give the exact name: "jour.png"
  // does not keep Jour.png.
  const Row rows[] = {
      {"Photo.PNG", by_text, "photo.png", true},       // the lowered form shared by two files:
      {"photo.png", {}, "", true},                     // both used by the one reference
      {"Été.mp4", by_text, "ÉTÉ.mp4", true},           // lowered by the Unicode rule
      {"été-seul.mp4", {}, "", false},
      {"a\\b.png", by_text, "a\\b.png", true},         // "\\" read as "/" on both sides
      {"Nuit.png", by_place, "Nuit.png", true},        // through the linked folder: as it is
      {"Jour.png", by_place, "jour.png", false},       // there letter case counts
      {"x\\y.png", by_place, "x\\y.png", true},        // not its own "/" form
      {"ancien.png", {}, "", false},
  };
  std::vector<std::string> refs;
  std::vector<fs::path> unused;
  for (const Row& r : rows) {
    write_file(f.medias / r.file, r.file);
    // A row without a folder adds no reference. Its file can then be kept only by another row's
    // reference, as photo.png is.
    if (!r.folder.empty()) refs.push_back((r.folder / r.name).string());
    if (!r.used) unused.push_back(f.medias / r.file);
  }
  // The rows are not in path order, while the result is expected sorted.
  std::sort(unused.begin(), unused.end());
  EXPECT_EQ(fi::unused_media_files(f.medias, fi::folder_entries(f.medias), refs), unused);
}

TEST(Upkeep, LinksNamedByReferencesKeepWhatTheyNameAndMissingFilesAreTheSameWhereverTheyLie) {
  MissingFixture f;
  TrashBin bin(f.tmp / "corbeille");
  for (const char* name : {"vrai.png", "cible.mp4", "seul.png"}) write_file(f.medias / name, name);
  // A folder bearing a video's name: it is neither trashed nor accepted as the file the scene asks
  // for.
  fs::create_directories(f.medias / "dossier.mp4");
  fs::create_symlink(f.medias / "vrai.png", f.medias / "alias.png");           // in "medias", named by a scene
  // The scene names only the outside link, so cible.mp4 is kept only if the link is followed back
  // into "medias".
  fs::create_symlink(f.medias / "cible.mp4", f.tmp / "dehors.mp4");            // outside, named by a scene
  fs::create_symlink(f.tmp / "nulle-part.png", f.medias / "casse.png");        // a broken link in "medias"
  write_file(f.tmp / "ailleurs.mp4", "x");
  // Of these seven references only ailleurs.mp4 is an ordinary file. A link counts as missing even
  // when its target exists, as with alias.png and dehors.mp4.
  for (const fs::path& p : {f.medias / "alias.png", f.tmp / "dehors.mp4", f.medias / "casse.png",
                            f.medias / "dossier.mp4", f.medias / "absent.mp4", f.tmp / "absent.mp4",
                            f.tmp / "ailleurs.mp4"})
    f.video(p.string());
  fi::upkeep(f.state, f.p, nullptr);
  // Only the file nothing names goes; links stay and keep what they name.
  EXPECT_EQ(bin.moved, std::vector<std::string>{"seul.png"});
  // symlink_status looks at the link itself. Without it, fs::exists would follow casse.png to its
  // absent target and say that the link is gone.
  for (const char* kept : {"vrai.png", "cible.mp4", "alias.png", "casse.png", "dossier.mp4"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(f.medias / kept))) << kept;
  // The listing of "medias" tells the same missing files as a look at each.
  ASSERT_TRUE(f.state.missing_files);
  // Upkeep can answer for paths in "medias" from its folder listing. Comparing with a separate
  // check of every path makes sure that this shortcut changes neither the result nor its order.
  EXPECT_EQ(*f.state.missing_files, dossier::missing_files(project::referenced_paths(f.p)));
  EXPECT_EQ(f.state.missing_files->size(), 6u);  // the links, the folder, the two absent
}

TEST(Upkeep, NothingIsDeletedBesideAnotherProjectOrAfterARecoveryFromTheBackup) {
  // Each row turns on one reason for leaving "medias" alone, with old.png as the bait that would
  // otherwise be trashed.
  struct Row {
    const char* name;
    bool second_project;
    bool from_backup;
    const char* log;
  };
  const Row rows[] = {
      {"second project", true, false, "plusieurs projets dans {} : medias/ n'est pas nettoyé"},
      {"from .bak", false, true, "projet repris de sa copie .bak dans {} : medias/ n'est pas nettoyé"},
  };
  for (const Row& r : rows) {
    MissingFixture f;
    TrashBin bin(f.tmp / "corbeille");
    write_file(f.medias / "old.png", "x");
    // The extension is in capitals on purpose: a second project must be noticed whatever the
    // letter case of its name.
    if (r.second_project) write_file(f.folder / "Autre.KELVARO", "{}");
    f.p.from_backup = r.from_backup;
    LogCapture log(spdlog::level::info);
    fi::upkeep(f.state, f.p, nullptr);
    EXPECT_TRUE(bin.moved.empty()) << r.name;
    EXPECT_TRUE(fs::exists(f.medias / "old.png")) << r.name;
    std::string line = r.log;
    // Puts the project folder in place of the two characters "{}", giving the exact line expected
    // in the log.
    line.replace(line.find("{}"), 2, dossier::slashes(f.folder));
    EXPECT_EQ(log.count(line), 1u) << r.name;
  }
}

TEST(Upkeep, AFileThatCannotBeMovedStaysWithAWarningAndTheNextGoesOn) {
  MissingFixture f;
  TrashBin bin(f.tmp / "corbeille");
  write_file(f.medias / "a.png", "a");
  write_file(f.medias / "b.png", "b");
  // a.png comes first in name order, so the move of b.png afterwards shows that a failure does not
  // stop the loop.
  bin.refuse = {"a.png"};
  LogCapture log;
  fi::upkeep(f.state, f.p, nullptr);
  EXPECT_TRUE(fs::exists(f.medias / "a.png"));
  EXPECT_FALSE(fs::exists(f.medias / "b.png"));
  EXPECT_EQ(log.count("fichier inutilisé non supprimé (" + dossier::slashes(f.medias / "a.png") +
                      ") : Permission non accordée"),
            1u);
}

TEST(Upkeep, AnUnreadableOrFileMediasFolderIsSkipped) {
  // The first pass puts an ordinary file where the folder should be; the second leaves nothing
  // there at all.
  for (bool medias_is_a_file : {true, false}) {
    MissingFixture f;
    TrashBin bin(f.tmp / "corbeille");
    fs::remove_all(f.medias);
    if (medias_is_a_file) write_file(f.medias, "pas un dossier");
    fi::upkeep(f.state, f.p, nullptr);
    EXPECT_TRUE(bin.moved.empty());
    // The serial is noted even when there was nothing to clean, so the upkeep is not tried again
    // on every frame.
    EXPECT_EQ(f.state.files_generation, f.p.serial);
    if (medias_is_a_file) {
      EXPECT_EQ(read_file(f.medias), "pas un dossier");
    }
  }
}

TEST(Upkeep, MissingFilesOpenTheWindowACompleteProjectLeavesItOpen) {
  MissingFixture f;
  TrashBin bin(f.tmp / "corbeille");
  f.video((f.tmp / "absent.mp4").string());
  fi::upkeep(f.state, f.p, nullptr);
  // The optional doubles as the window's open flag: without a value the window is closed, with an
  // empty list it is open and says that nothing is missing.
  ASSERT_TRUE(f.state.missing_files);
  EXPECT_EQ(*f.state.missing_files, std::vector<std::string>{(f.tmp / "absent.mp4").string()});
  // A complete project opened while the window shows: it stays.
  MissingFixture g;
  // The path "/x" belongs to no scene of g. Finding it unchanged afterwards shows that an upkeep
  // without missing files does not touch the list at all.
  g.state.missing_files = std::vector<std::string>{"/x"};
  fi::upkeep(g.state, g.p, nullptr);
  EXPECT_EQ(*g.state.missing_files, std::vector<std::string>{"/x"});
  // The same project read again (a new serial) runs the upkeep again.
  write_file(f.medias / "old.png", "x");
  f.p.serial = project::next_project_serial();
  Harness h({800, 600});
  // No direct call to upkeep this time: files_window sees that the serial differs from
  // files_generation and runs it within this single frame.
  h.frame([&](gui::Ui& ui) { (void)fi::files_window(ui, f.state, f.p); });
  EXPECT_EQ(f.state.files_generation, f.p.serial);
  EXPECT_EQ(bin.moved, std::vector<std::string>{"old.png"});
}

TEST(MissingWindow, CatalogueLines) {
  using S = catalogue::ItemState;
  struct Row {
    S state;
    bool pending;
    const char* want;
  };
  // The share is cut down, not rounded, and never shown below zero: 0.379 gives 37 % and -0.2
  // gives 0 %. A pending item that is not in the queue reads as waiting, just like a queued one.
  const Row rows[] = {
      {{S::Queued}, false, "Clip  ·  en attente"},   {{S::Downloading, 0.379f}, false, "Clip  ·  37 %"},
      {{S::Downloading, -0.2f}, false, "Clip  ·  0 %"}, {{S::Failed}, false, "Clip  ·  échec, réessayez"},
      {{S::Absent}, true, "Clip  ·  en attente"},    {{S::Current}, false, "Clip"},
      {{S::Outdated}, false, "Clip"},
  };
  for (const Row& r : rows) EXPECT_EQ(fi::catalogue_line("Clip", r.state, r.pending), r.want) << r.want;
}

TEST(MissingWindow, OneRedLinePerAbsentFamilyOnceTheFontsAreListed) {
  MissingFixture f;
  Fonts fonts;
  project::Habillage a, b;
  // Each layer tests one case: "Absente" comes back in the second dressing and must give one line,
  // the empty family gives none, and "Inter" is published below.
  a.calques = {text_layer("Absente"), text_layer(""), text_layer("Inter")};
  b.calques = {text_layer("Absente"), text_layer("Zèbre")};
  f.p.habillages = {a, b};
  f.state.missing_files = std::vector<std::string>{};
  EXPECT_TRUE(fi::prepare_missing(f.state, f.p, &fonts.texts, nullptr).fonts.empty());  // not listed yet
  fonts.publish({"Inter"});
  EXPECT_EQ(fi::prepare_missing(f.state, f.p, &fonts.texts, nullptr).fonts,
            (std::vector<std::string>{"Absente", "Zèbre"}));
}

// The view the window keeps from frame to frame follows every change of
// what its red lines are made of, as a view made afresh does.
TEST(MissingWindow, AKeptViewFollowsTheLayersAndTheFontLists) {
  MissingFixture f;
  Fonts fonts, others;
  // Another service whose lists are as long as the first one's will be.
  others.publish({"Absente"});
  // Each service ends up with one published and one added family. A kept view that compared only
  // the lengths of the lists would not notice the change of service.
  others.add("Quelconque");
  project::Habillage a, b;
  a.calques = {text_layer("Absente"), text_layer(""), text_layer("Inter")};
  b.calques = {text_layer("Absente"), text_layer("Zèbre")};
  f.p.habillages = {a, b};
  f.state.missing_files = std::vector<std::string>{};
  // Returns a reference so that a step can assign to it. The layer must be a text layer, otherwise
  // std::get throws.
  auto family = [&](std::size_t h, std::size_t l) -> std::string& {
    return std::get<project::sorte::Texte>(f.p.habillages[h].calques[l].sorte).style.police;
  };
  const texte::Texts* texts = &fonts.texts;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> want;
  };
  // The steps build on each other, so their order matters. After "a layer added" the second
  // dressing holds Absente, Zèbre and Autre; removing its first layer leaves Absente wanted by the
  // first dressing alone, and Zèbre is installed by then, hence {"Absente", "Autre"}.
  const std::vector<Step> steps = {
      {"fonts not listed yet", [] {}, {}},
      {"the lists published", [&] { fonts.publish({"Inter"}); }, {"Absente", "Zèbre"}},
      {"a family installed meanwhile", [&] { fonts.add("Zèbre"); }, {"Absente"}},
      {"a layer's family changed", [&] { family(0, 2) = "Nouvelle"; }, {"Absente", "Nouvelle"}},
      {"a layer on the default family", [&] { family(0, 2) = ""; }, {"Absente"}},
      {"a layer added", [&] { f.p.habillages[1].calques.push_back(text_layer("Autre")); }, {"Absente", "Autre"}},
      {"layers removed", [&] { f.p.habillages[1].calques.erase(f.p.habillages[1].calques.begin()); },
       {"Absente", "Autre"}},
      {"a dressing removed", [&] { f.p.habillages.erase(f.p.habillages.begin() + 1); }, {"Absente"}},
      {"layers reordered", [&] { std::swap(f.p.habillages[0].calques[0], f.p.habillages[0].calques[2]); },
       {"Absente"}},
      {"another text service", [&] { texts = &others.texts; }, {}},
      {"no text service", [&] { texts = nullptr; }, {}},
      {"the first one again", [&] { texts = &fonts.texts; }, {"Absente"}},
  };
  // Kept across all the steps, so anything stale from one of them would show in the next.
  fi::MissingView kept;
  for (const Step& step : steps) {
    step.change();
    fi::prepare_missing(kept, f.state, f.p, texts, nullptr);
    EXPECT_EQ(kept.fonts, step.want) << step.what;
    // The overload that returns a new view has nothing kept to rely on, so it serves as the
    // reference for the updated one.
    EXPECT_EQ(kept.fonts, fi::prepare_missing(f.state, f.p, texts, nullptr).fonts) << step.what;
  }
}

// The window in the toolkit's harness.
struct MissingWindow {
  Harness h{{1000, 800}};
  void frame(MissingFixture& f, const texte::Texts* texts = nullptr, catalogue::Catalogue* c = nullptr,
             midi::Rebuilds* r = nullptr) {
    h.frame([&](gui::Ui& ui) { (void)fi::files_window(ui, f.state, f.p, texts, c, r); });
  }
  void click(MissingFixture& f, const std::string& label, catalogue::Catalogue* c = nullptr) {
    // A few frames first, so that the window is laid out before the button's place is read.
    for (int i = 0; i < 3; ++i) frame(f, nullptr, c);
    const gui::WidgetRecord* b = h.record().find(label);
    // ASSERT_TRUE leaves only this helper: the calling test goes on, with the failure recorded.
    ASSERT_TRUE(b) << label;
    // The rectangle is copied, so nothing depends on the record once further frames have run.
    const gui::Rect r = b->rect;
    // Moving, pressing and releasing each get a frame of their own, so the window sees them as
    // separate steps of one click.
    h.move(r.cx(), r.cy());
    frame(f, nullptr, c);
    h.press();
    frame(f, nullptr, c);
    h.release();
    frame(f, nullptr, c);
  }
};

// The open window keeps its view between frames and still follows the font
// lists: a family shows once the fonts are listed, and goes once installed.
TEST(MissingWindow, TheOpenWindowFollowsTheFontLists) {
  MissingFixture f;
  // Marks the upkeep as done for this serial. Otherwise the first frame would run it, which could
  // trash files and replace the list the test sets by hand.
  f.state.files_generation = f.p.serial;
  Fonts fonts;
  project::Habillage h;
  h.calques = {text_layer("Absente")};
  f.p.habillages = {h};
  f.state.missing_files = std::vector<std::string>{};
  const std::string red =
      "Police absente de cet ordinateur : Absente. Le texte s'affiche dans la police par défaut.";
  MissingWindow w;
  // Draws two frames with the current font lists before looking, so that a change just made has
  // reached the record.
  const auto shows = [&] {
    for (int i = 0; i < 2; ++i) w.frame(f, &fonts.texts);
    return w.h.record().find(red) != nullptr;
  };
  EXPECT_FALSE(shows());
  fonts.publish({"Inter"});
  EXPECT_TRUE(shows());
  fonts.add("Absente");
  EXPECT_FALSE(shows());
  EXPECT_TRUE(w.h.record().find("Aucun fichier ne manque."));
}

TEST(MissingWindow, ACompleteProjectSaysSoWithOnlyFermer) {
  MissingFixture f;
  f.state.files_generation = f.p.serial;
  f.state.missing_files = std::vector<std::string>{};
  MissingWindow w;
  for (int i = 0; i < 3; ++i) w.frame(f);
  EXPECT_TRUE(w.h.record().find("Aucun fichier ne manque."));
  EXPECT_TRUE(w.h.record().find("Fermer"));
  // The folder search is offered only when a file is missing.
  EXPECT_FALSE(w.h.record().find("Chercher dans un dossier…"));
  w.click(f, "Fermer");
  EXPECT_FALSE(f.state.missing_files);
}

TEST(MissingWindow, AHundredMissingFilesScrollWithin220) {
  MissingFixture f;
  f.state.files_generation = f.p.serial;
  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) many.push_back("/perdu/fichier-" + std::to_string(i) + ".mp4");
  f.state.missing_files = many;
  MissingWindow w;
  for (int i = 0; i < 3; ++i) w.frame(f);
  const gui::WidgetRecord* title = w.h.record().find("Retrouver les fichiers manquants");
  ASSERT_TRUE(title);
  // The record found by the title spans the whole window, so this bound shows that a hundred lines
  // scroll inside it instead of stretching it.
  EXPECT_LT(title->rect.height(), 420.0f);
  EXPECT_TRUE(w.h.record().find("Fichiers introuvables : 100"));
  EXPECT_TRUE(w.h.record().find("/perdu/fichier-0.mp4"));
  EXPECT_TRUE(w.h.record().find("Chercher dans un dossier…"));
  // The hint wraps at the body's width instead of widening the window to its one line.
  const gui::WidgetRecord* hint = w.h.record().find(
      "Choisissez un dossier : les fichiers y sont cherchés par leur nom, sous-dossiers compris. Une scène dont le "
      "fichier manque s'affiche vide.");
  ASSERT_TRUE(hint);
  EXPECT_LE(hint->rect.width(), 380.0f);
  EXPECT_GT(hint->rect.height(), 2.5f * 10.5f);
  EXPECT_LT(title->rect.width(), 460.0f);
  // Escape closes it.
  w.h.key(SDLK_ESCAPE);
  w.frame(f);
  w.frame(f);
  EXPECT_FALSE(f.state.missing_files);
}

catalogue::Contenu item(const std::string& id, const std::string& famille, const std::string& nom) {
  catalogue::Contenu c;
  c.id = id;
  c.famille = famille;
  c.nom = nom;
  return c;
}

// The same for the catalogue lines: what the scenes name, the missing list,
// the catalogue's items, the download queue, the running download's share
// and the pending pairs, each changed between two frames.
TEST(MissingWindow, AKeptViewFollowsTheScenesTheCatalogueAndTheQueue) {
  MissingFixture f;
  catalogue::Catalogue c;
  c.places = catalogue::Places::below(f.tmp / "donnees");
  c.items = {item("clip-01", "video", "Vagues"), item("robot-02", "3d", "Robot")};
  // The folder "autre-pc" is never created, so these three paths are missing from the start.
  const std::string lost_clip = (f.tmp / "autre-pc" / "vagues.mp4").string();
  const std::string lost_model = (f.tmp / "autre-pc" / "robot.glb").string();
  const std::string lost_other = (f.tmp / "autre-pc" / "sans.mp4").string();
  f.video(lost_clip, "clip-01");
  f.model(lost_model, "robot-02");
  f.video(lost_other, "inconnu-9");
  f.state.missing_files = dossier::missing_files(project::referenced_paths(f.p));
  // With a total of 1000, a done count of 379 is a share of 0.379, shown as 37 %, and 500 is shown
  // as 50 %.
  const auto progress = std::make_shared<catalogue::Progress>();
  progress->total.store(1000);
  catalogue::Catalogue* shown = &c;
  // Works on the list itself, which must hold a value. The scene keeps its path, so only the list
  // changes.
  const auto drop_missing = [&](const std::string& path) { std::erase(*f.state.missing_files, path); };
  using Q = catalogue::QueueState;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> want;  // the lines
  };
  // The steps add up and must keep their order. With its item changed, the first scene shares
  // robot-02 with the second but has another path, hence two equal lines. Relinked to ici.mp4 it
  // loses its line although no such file exists, since the view goes by the missing list and not
  // by the disk.
  const std::vector<Step> steps = {
      {"first frame", [] {}, {"Vagues", "Robot"}},
      {"an item renamed", [&] { c.items[0].nom = "Vagues bleues"; }, {"Vagues bleues", "Robot"}},
      {"an item listed for a scene that had none", [&] { c.items.push_back(item("inconnu-9", "video", "Sans titre")); },
       {"Vagues bleues", "Robot", "Sans titre"}},
      {"queued", [&] { c.queue.push_back({"robot-02", {}}); }, {"Vagues bleues", "Robot  ·  en attente", "Sans titre"}},
      {"downloading",
       [&] {
         c.queue[0].state.kind = Q::Downloading;
         progress->done.store(379);
         c.current = catalogue::CurrentDownload{"robot-02", progress};
       },
       {"Vagues bleues", "Robot  ·  37 %", "Sans titre"}},
      {"its share moves", [&] { progress->done.store(500); }, {"Vagues bleues", "Robot  ·  50 %", "Sans titre"}},
      {"renamed while downloading", [&] { c.items[1].nom = "Robot 2"; },
       {"Vagues bleues", "Robot 2  ·  50 %", "Sans titre"}},
      {"failed",
       [&] {
         c.queue[0].state = {Q::Failed, catalogue::Echec::Serveur};
         c.current.reset();
       },
       {"Vagues bleues", "Robot 2  ·  échec, réessayez", "Sans titre"}},
      {"out of the queue, pending",
       [&] {
         c.queue.clear();
         // Each pair holds the lost path and the item meant to replace it. It keeps the line
         // waiting even though the queue is now empty.
         f.state.redownloads = {{lost_model, "robot-02"}};
       },
       {"Vagues bleues", "Robot 2  ·  en attente", "Sans titre"}},
      {"no longer pending", [&] { f.state.redownloads.clear(); }, {"Vagues bleues", "Robot 2", "Sans titre"}},
      {"a scene's item changed", [&] { f.p.scenes[0].contenu = "robot-02"; }, {"Robot 2", "Robot 2", "Sans titre"}},
      {"a scene relinked", [&] { f.p.scenes[0].source = project::repr::Video{(f.medias / "ici.mp4").string()}; },
       {"Robot 2", "Sans titre"}},
      {"a missing file found", [&] { drop_missing(lost_model); }, {"Sans titre"}},
      {"its item withdrawn from the list", [&] { c.items.pop_back(); }, {}},
      {"the item back, the service unreachable",
       [&] {
         c.items.push_back(item("inconnu-9", "video", "Sans titre"));
         c.list_unavailable = true;
       },
       {"Sans titre"}},
      {"no catalogue", [&] { shown = nullptr; }, {}},
      {"the catalogue again", [&] { shown = &c; }, {"Sans titre"}},
  };
  fi::MissingView kept;
  for (const Step& step : steps) {
    step.change();
    fi::prepare_missing(kept, f.state, f.p, nullptr, shown);
    const fi::MissingView fresh = fi::prepare_missing(f.state, f.p, nullptr, shown);
    std::vector<std::string> lines;
    for (const fi::CatalogueEntry& e : kept.entries) lines.push_back(e.line);
    EXPECT_EQ(lines, step.want) << step.what;
    // Stops here if the sizes differ, because the loop below uses the same index for both views.
    ASSERT_EQ(kept.entries.size(), fresh.entries.size()) << step.what;
    for (std::size_t i = 0; i < fresh.entries.size(); ++i) {
      EXPECT_EQ(kept.entries[i].path, fresh.entries[i].path) << step.what;
      EXPECT_EQ(kept.entries[i].id, fresh.entries[i].id) << step.what;
    }
    EXPECT_EQ(kept.download_enabled, fresh.download_enabled) << step.what;
  }
  // One entry is still listed after the last step, but list_unavailable has stayed true, and that
  // alone rules out the download.
  EXPECT_FALSE(kept.download_enabled);
}

TEST(MissingWindow, CatalogueItemsAreQueuedOnceAndRelinkedWhenDownloaded) {
  MissingFixture f;
  f.state.files_generation = f.p.serial;
  catalogue::Catalogue c;
  c.places = catalogue::Places::below(f.tmp / "donnees");
  c.items = {item("clip-01", "video", "Vagues"), item("robot-02", "3d", "Robot")};
  const std::string lost_clip = (f.tmp / "autre-pc" / "vagues.mp4").string();
  const std::string lost_model = (f.tmp / "autre-pc" / "robot.glb").string();
  f.video(lost_clip, "clip-01");
  f.video(lost_clip, "clip-01");  // the same item and file: one line
  f.model(lost_model, "robot-02");
  f.video((f.tmp / "autre-pc" / "sans.mp4").string(), "inconnu-9");  // not in the list: no line
  f.state.missing_files = dossier::missing_files(project::referenced_paths(f.p));

  fi::MissingView view = fi::prepare_missing(f.state, f.p, nullptr, &c);
  // Four scenes give two entries: the repeated clip is merged and the item unknown to the
  // catalogue is left out.
  ASSERT_EQ(view.entries.size(), 2u);
  EXPECT_EQ(view.entries[0].line, "Vagues");
  EXPECT_TRUE(view.download_enabled);

  MissingWindow w;
  w.click(f, "Télécharger depuis le catalogue", &c);
  // The second click finds both items already waiting and must add neither a queue entry nor a
  // pair.
  w.click(f, "Télécharger depuis le catalogue", &c);
  ASSERT_EQ(c.queue.size(), 2u);
  EXPECT_EQ(c.queue[0].id, "clip-01");
  EXPECT_EQ(f.state.redownloads,
            (std::vector<std::pair<std::string, std::string>>{{lost_clip, "clip-01"}, {lost_model, "robot-02"}}));
  EXPECT_TRUE(w.h.record().find("Vagues  ·  en attente"));

  // Not downloaded yet: the pairs wait, also with the window closed.
  midi::Rebuilds rebuilds;
  // With no file in the content folder yet, the call changes nothing and returns false, so it can
  // be repeated until the downloads are there.
  EXPECT_FALSE(fi::take_redownloads(f.state, f.p, c, &rebuilds));
  EXPECT_EQ(f.state.redownloads.size(), 2u);

  // Both files arrive.
  const fs::path content = c.places.content;
  // Stands in for the finished downloads: the files are placed under the names and folders where
  // the catalogue looks for its items.
  write_file(content / c.places.videos / "clip-01.mp4", "vidéo");
  write_file(content / c.places.models / "robot-02.glb", "glb");
  write_file(content / c.places.models / "robot-02.react.json", "{}");
  ASSERT_TRUE(fi::take_redownloads(f.state, f.p, c, &rebuilds));
  EXPECT_TRUE(f.state.redownloads.empty());
  const std::string clip_now = std::get<project::repr::Video>(f.p.scenes[0].source).fichier;
  // A video is used where the catalogue stored it, without a copy in the project.
  EXPECT_EQ(clip_now, *catalogue::local_file(c.places, c.items[0]));
  // One pair relinks every scene that named the lost path, not only the first.
  EXPECT_EQ(std::get<project::repr::Video>(f.p.scenes[1].source).fichier, clip_now);
  // A model, unlike a video, is copied into the project's "medias" folder, and its side-car file
  // comes along with it.
  EXPECT_EQ(std::get<project::repr::Blender>(f.p.scenes[2].source).fichier,
            dossier::slashes(f.medias / "robot-02.glb"));
  EXPECT_EQ(read_file(f.medias / "robot-02.react.json"), "{}");
  EXPECT_TRUE(f.p.modified);
  // All four scenes are listed for a rebuild, including s4, whose own file was not found.
  EXPECT_EQ(rebuilds, (midi::Rebuilds{{"s1", 0.0f}, {"s2", 0.0f}, {"s3", 0.0f}, {"s4", 0.0f}}));
  // The notice counts the pairs that were settled, 2, and not the three scenes that were relinked.
  EXPECT_EQ(f.state.notice, "Contenus du catalogue retrouvés : 2");
  ASSERT_TRUE(f.state.missing_files);
  // The list is brought up to date at the same time: only the path without a catalogue item
  // remains, so the window stays open.
  EXPECT_EQ(*f.state.missing_files, std::vector<std::string>{(f.tmp / "autre-pc" / "sans.mp4").string()});
}

TEST(MissingWindow, AnUnreachableServiceDisablesTheDownloadWithItsHoverText) {
  MissingFixture f;
  f.state.files_generation = f.p.serial;
  catalogue::Catalogue c;
  c.places = catalogue::Places::below(f.tmp / "donnees");
  c.items = {item("clip-01", "video", "Vagues")};
  c.list_unavailable = true;
  f.video((f.tmp / "vagues.mp4").string(), "clip-01");
  f.state.missing_files = dossier::missing_files(project::referenced_paths(f.p));
  MissingWindow w;
  // The click leaves the pointer resting on the disabled button, which is what brings up the hover
  // text checked at the end.
  w.click(f, "Télécharger depuis le catalogue", &c);
  EXPECT_TRUE(c.queue.empty());
  EXPECT_TRUE(f.state.redownloads.empty());
  EXPECT_TRUE(w.h.record().find("Le site est injoignable : réessayez une fois connecté."));
}

}  // namespace
