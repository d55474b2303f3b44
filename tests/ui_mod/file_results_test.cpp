// The answers of the desktop's file dialogs in the main window: the shared
// project's import (archives made at test time), the missing-files search
// over a small tree, and the chosen files reaching the project through the
// frame with a scripted dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "chemins/chemins.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "platform/zip.h"
#include "project/project_io.h"
#include "project/scene_source.h"
#include "support/eventually.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/mod/file_results.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;
using ui_mod_testing::Window;

void write(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A fresh folder of its own under the system's temporary folder (the
// process id in its name: the tests of a binary run side by side).
struct Temp {
  fs::path dir;
  explicit Temp(const std::string& name)
      : dir(fs::temp_directory_path() / ("kelvaro-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Temp() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A zip whose entries lie at its top level, written by Python's zipfile
// (names as given, "../" included).
void zip_entries(const fs::path& zip, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
  auto hex = [](const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  };
  for (const auto& [name, text] : entries)
    script += "z.writestr(bytes.fromhex('" + hex(name) + "').decode(),bytes.fromhex('" + hex(text) + "'))\n";
  script += "z.close()\n";
  const fs::path py = zip.string() + ".py";
  write(py, script);
  const std::string cmd = std::string(KELVARO_PYTHON) + " '" + py.string() + "' '" + zip.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  fs::remove(py);
}

std::string saved_project_text(const std::string& name) {
  project::Project p = project::new_project(name);
  return project::file_text(p, p.path);
}

TEST(SharedImport, TheProjectsFolderNameComesFromTheZipOrItsFolder) {
  Temp t("import-names");
  const fs::path base = t.dir / "projets";
  const std::string text = saved_project_text("Soir");
  // The project file at the archive's top: the zip's name.
  zip_entries(t.dir / "Mon live.zip", {{"Soir.kelvaro", text}, {"medias/a.png", "png"}});
  auto a = ui::import_shared(t.dir / "Mon live.zip", base, ".ouverture-1");
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(*a, base / "Mon live" / "Soir.kelvaro");
  EXPECT_TRUE(fs::exists(base / "Mon live" / "medias" / "a.png"));
  // Imported twice: " (2)" added, the project file keeps its name.
  auto b = ui::import_shared(t.dir / "Mon live.zip", base, ".ouverture-1");
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(*b, base / "Mon live (2)" / "Soir.kelvaro");
  // One folder holding the project: that folder's name.
  write(t.dir / "src" / "Concert" / "Concert.kelvaro", text);
  ASSERT_TRUE(platform::write_zip(t.dir / "partage.zip", t.dir / "src", "Concert", {}).ok());
  auto c = ui::import_shared(t.dir / "partage.zip", base, ".ouverture-1");
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(*c, base / "Concert" / "Concert.kelvaro");
  EXPECT_FALSE(fs::exists(base / ".ouverture-1"));
}

TEST(SharedImport, RefusedArchivesLeaveNothingBehind) {
  i18n::LANGUE = i18n::FR;
  Temp t("import-refused");
  const fs::path base = t.dir / "projets";
  zip_entries(t.dir / "vide.zip", {{"notes.txt", "rien"}});
  zip_entries(t.dir / "sortie.zip", {{"../dehors.txt", "x"}, {"Soir.kelvaro", saved_project_text("Soir")}});
  write(t.dir / "abime.zip", "PK\x03\x04 pas une archive");
  struct Row {
    const char* zip;
    bool no_project;
  };
  for (const Row& r : {Row{"vide.zip", true}, Row{"sortie.zip", false}, Row{"abime.zip", false}, Row{"absent.zip", false}}) {
    // A folder left by an earlier run is cleared first.
    write(base / ".ouverture-7" / "reste.txt");
    auto got = ui::import_shared(t.dir / r.zip, base, ".ouverture-7");
    ASSERT_FALSE(got.ok()) << r.zip;
    if (r.no_project) {
      EXPECT_EQ(got.error(), "Ce fichier ne contient pas de projet.");
    }
    EXPECT_FALSE(got.error().empty()) << r.zip;
    EXPECT_FALSE(fs::exists(base / ".ouverture-7")) << r.zip;
    EXPECT_FALSE(fs::exists(t.dir / "dehors.txt")) << r.zip;
    EXPECT_FALSE(fs::exists(base / "dehors.txt")) << r.zip;
  }
  // Only the unpacking folder was ever made in the projects folder.
  EXPECT_TRUE(fs::is_empty(base));
}

struct Search : ::testing::Test {
  Temp t{"search"};
  project::Project p;
  void SetUp() override {
    write(t.dir / "disque" / "a" / "clip.mp4");
    write(t.dir / "disque" / "b" / "c" / "Robot.glb");
    write(t.dir / "present" / "Robot.glb");
    // A link back up the tree is never entered.
    fs::create_directory_symlink(t.dir / "disque", t.dir / "disque" / "b" / "boucle");
    for (const std::string& path : {(t.dir / "parti" / "CLIP.MP4").string(), (t.dir / "ailleurs" / "clip.mp4").string(),
                                    (t.dir / "present" / "Robot.glb").string(), (t.dir / "parti" / "robot.glb").string(),
                                    (t.dir / "parti" / "inconnu.png").string()}) {
      project::SceneDef s;
      s.id = "s" + std::to_string(p.scenes.size() + 1);
      s.source = project::source_from_key_text(path);
      p.scenes.push_back(s);
    }
  }
  std::vector<std::string> refs() { return project::referenced_paths(p); }
};

TEST_F(Search, NamesMatchInAnyCaseAndPresentFilesStayAsTheyAre) {
  const std::vector<std::string> missing = dossier::missing_files(refs());
  ASSERT_EQ(missing.size(), 4u);
  const ui::FoundFiles found = ui::search_folder(missing, t.dir / "disque");
  EXPECT_EQ(found.size(), 2u);  // clip.mp4, robot.glb; inconnu.png is nowhere
  EXPECT_EQ(ui::relink_missing(p, found), 3u);
  const std::string clip = dossier::slashes(t.dir / "disque" / "a" / "clip.mp4");
  const std::vector<std::string> after = refs();
  // Both missing files of one name point at the one file found; the capitals find it too.
  EXPECT_EQ(after[0], clip);
  EXPECT_EQ(after[1], clip);
  // The reference to an existing file is left even though its name was found elsewhere.
  EXPECT_EQ(after[2], (t.dir / "present" / "Robot.glb").string());
  EXPECT_EQ(after[3], dossier::slashes(t.dir / "disque" / "b" / "c" / "Robot.glb"));
  EXPECT_EQ(after[4], (t.dir / "parti" / "inconnu.png").string());
}

TEST_F(Search, AFolderWithNothingWantedIsWalkedToItsEnd) {
  const ui::FoundFiles found = ui::search_folder({(t.dir / "x" / "absent.txt").string()}, t.dir);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(ui::relink_missing(p, found), 0u);
  EXPECT_TRUE(ui::search_folder({}, t.dir / "pas-la").empty());
}

// The dialog answers as the desktop would give them, one list a request.
struct Answers {
  std::mutex m;
  std::vector<std::vector<std::string>> queue;
  std::vector<platform::FileDialogSpec> asked;
};

struct Results : ::testing::Test {
  Window w;
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
  Temp t{"results"};
  void SetUp() override {
    i18n::LANGUE = i18n::FR;
    w.h.app().world().insert_resource(live::Live{project::Config{}});
    project().path = t.dir / "Soir" / "Soir.kelvaro";
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.scenes = {"s1", "s2"};
    project().playlists = {pl};
    ui::dialogues::set_dialog_runner([a = answers](const platform::FileDialogSpec& spec)
                                         -> core::Result<std::vector<std::string>> {
      std::lock_guard l(a->m);
      a->asked.push_back(spec);
      if (a->queue.empty()) return std::vector<std::string>{};
      std::vector<std::string> out = a->queue.front();
      a->queue.erase(a->queue.begin());
      return out;
    });
    w.frame();
  }
  void TearDown() override { ui::dialogues::set_dialog_runner({}); }
  project::Project& project() { return *w.h.app().world().res_mut<project::Project>(); }
  ui::UiState& state() { return w.state(); }
  // The command, then frames until its dialog answered and its job (if any) ended.
  void command(ui::Action::Tag tag, std::vector<std::string> paths) {
    {
      std::lock_guard l(answers->m);
      answers->queue.push_back(std::move(paths));
    }
    state().actions = {ui::Action::of(tag)};
    w.frame();
    ASSERT_TRUE(eventually(
        [&] {
          w.frame();
          return (!state().file_dialog || state().file_dialog->closed()) && !state().import_job && !state().search_job;
        },
        std::chrono::minutes(2)));
  }
};

TEST_F(Results, ChosenModelsBecomeScenesOfTheActivePlaylistInOrder) {
  command(ui::Action::AddModel, {(t.dir / "b.glb").string(), (t.dir / "a.glb").string()});
  ASSERT_EQ(project().scenes.size(), 4u);
  EXPECT_EQ(project().playlists[0].scenes.size(), 4u);
  EXPECT_EQ(project().playlists[0].scenes[2], project().scenes[2].id);
  EXPECT_EQ(project().scenes[2].name, "b");
  EXPECT_EQ(project().scenes[3].name, "a");
  EXPECT_TRUE(project().modified);
}

TEST_F(Results, AChosenFileWithoutProjectKeepsTheOpenOne) {
  write(t.dir / "notes.kelvaro", "pas un projet");
  const std::uint64_t serial = project().serial;
  command(ui::Action::OpenProject, {(t.dir / "notes.kelvaro").string()});
  EXPECT_EQ(project().serial, serial);
  ASSERT_TRUE(state().notice.has_value());
  EXPECT_EQ(*state().notice, "Ce fichier ne contient pas de projet.");
  // Nothing chosen: nothing happens.
  state().notice.reset();
  command(ui::Action::OpenProject, {});
  EXPECT_FALSE(state().notice.has_value());
}

TEST_F(Results, ASharedProjectIsUnpackedOnAWorkerAndOpened) {
  write(t.dir / "src" / "Partage" / "Partage.kelvaro", saved_project_text("Partage"));
  ASSERT_TRUE(platform::write_zip(t.dir / "Partage.zip", t.dir / "src", "Partage", {}).ok());
  command(ui::Action::OpenSharedProject, {(t.dir / "Partage.zip").string()});
  EXPECT_EQ(project().name, "Partage");
  EXPECT_EQ(project().path.parent_path().parent_path(), chemins::projects_dir());
  // An archive without a project: said, the open project kept.
  state().notice.reset();
  zip_entries(t.dir / "vide.zip", {{"a.txt", "x"}});
  command(ui::Action::OpenSharedProject, {(t.dir / "vide.zip").string()});
  ASSERT_TRUE(state().notice.has_value());
  EXPECT_EQ(*state().notice, "Ouverture impossible : Ce fichier ne contient pas de projet.");
  EXPECT_EQ(project().name, "Partage");
}

TEST_F(Results, TheFolderSearchRelinksAndClosesTheWindowOnceNothingIsMissing) {
  const fs::path gone = t.dir / "parti" / "clip.mp4";
  project().scenes[0].source = project::source_from_key_text(gone.string());
  project().scenes[1].source = project::source_from_key_text("proc:galaxie");
  state().actions = {ui::Action::of(ui::Action::FindMissingFiles)};
  w.frame();
  w.frame();
  ASSERT_TRUE(state().missing_files.has_value());
  EXPECT_NE(w.h.record().find("Fichiers introuvables : 1"), nullptr);
  EXPECT_NE(w.h.record().find(gone.string()), nullptr);
  // Nothing there: the count is said, the window stays.
  write(t.dir / "vide" / "autre.mp4");
  {
    std::lock_guard l(answers->m);
    answers->queue.push_back({(t.dir / "vide").string()});
  }
  ui_mod_testing::click_settled(w.h, "Chercher dans un dossier…", [&] { w.frame(); });
  ASSERT_TRUE(eventually([&] {
    w.frame();
    return !state().file_dialog && !state().search_job;
  }, std::chrono::minutes(2)));
  EXPECT_EQ(*state().notice, "Fichiers retrouvés : 0");
  ASSERT_TRUE(state().missing_files.has_value());
  // Found: relinked, the project modified, the window closed.
  write(t.dir / "disque" / "clip.mp4");
  ui::FileAnswer answer{{ui::FileRequest::Kind::Folder, {}}, {(t.dir / "disque").string()}};
  ui::ResultTargets targets{state(), project()};
  ui::take_dialog_answer(answer, targets);
  ASSERT_TRUE(eventually([&] {
    w.frame();
    return !state().search_job;
  }, std::chrono::minutes(2)));
  EXPECT_EQ(*state().notice, "Fichiers retrouvés : 1");
  EXPECT_EQ(project::referenced_paths(project())[0], dossier::slashes(t.dir / "disque" / "clip.mp4"));
  EXPECT_TRUE(project().modified);
  EXPECT_FALSE(state().missing_files.has_value());
  // "Aucun fichier ne manque." with "Fermer" only.
  state().missing_files = std::vector<std::string>{};
  w.frame();
  w.frame();
  EXPECT_NE(w.h.record().find("Aucun fichier ne manque."), nullptr);
  EXPECT_EQ(w.h.record().find("Chercher dans un dossier…"), nullptr);
  w.escape();
  EXPECT_FALSE(state().missing_files.has_value());
}

}  // namespace
