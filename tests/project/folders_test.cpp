/*
 * Runs project listing and renaming against real directories. Tests of the Folders fixture start
 * from an emptied projects folder, write projects through saved(), then call list_projects or
 * rename and compare the disk, the Project in memory and the stored Config. rename answers nullopt
 * on success and a French message on refusal, after which name, path and files must be as before.
 * Since they share one projects folder, these tests must not run at the same time on the same
 * folder.
 */
#include "project/folders.h"

#include <gtest/gtest.h>

#include "chemins/chemins.h"
#include "project/config.h"
#include "project/project_io.h"
#include "support/temp_dir.h"

using namespace project;
namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// A project written in its folder of the projects folder.
Project saved(const std::string& name, const fs::path& folder) {
  Project p = new_project(name);
  // The file is named from the safe form of the project name, while the caller picks the folder,
  // so tests can make the two differ.
  p.path = folder / (safe_file_name(name) + ".kelvaro");
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function returning a Project.
  EXPECT_TRUE(save(p, folder / "reglages.json"));
  return p;
}

class Folders : public ::testing::Test {
protected:
  // Deletes everything under projects_dir(), so that path must lead to a folder whose content may
  // be lost. Removal reports through the error code and does not throw; creation has none, so a
  // failure there throws and the test body is not run.
  void SetUp() override {
    std::error_code ec;
    fs::remove_all(chemins::projects_dir(), ec);
    fs::create_directories(chemins::projects_dir());
  }
  // Paths compare by their text, not by the file they reach, so expected values are built from the
  // absolute form that listing and renaming give.
  fs::path projects() const { return dossier::absolute(chemins::projects_dir()); }
};

TEST(ProjectFileNames, Extension) {
  // The extension is matched with its case and needs something before it: "..kelvaro" passes with
  // "." as its stem, ".kelvaro" has none.
  for (const char* yes : {"a.kelvaro", "a.b.kelvaro", "..kelvaro"}) EXPECT_TRUE(is_project_file_name(yes)) << yes;
  for (const char* no : {".kelvaro", "a.KELVARO", "kelvaro", "a.kelvaro.bak", "..", "a.kelvaro "})
    EXPECT_FALSE(is_project_file_name(no)) << no;
}

TEST_F(Folders, ListingNamesAndOrder) {
  // Written out of order and with mixed case, so that the order checked below can come only from
  // the listing.
  saved("beta", projects() / "beta");
  saved("gamma", projects() / "gamma");
  saved("Alpha", projects() / "Alpha");
  // A folder named otherwise than its file lists under the stored name.
  Project old = new_project("Ancien");
  old.path = projects() / "Live" / "Ancien.kelvaro";
  ASSERT_TRUE(save(old, projects() / "reglages.json"));
  // Not projects: a nameless ".kelvaro", a folder without any, a file.
  write_file(projects() / "Vide" / ".kelvaro", "{}");
  fs::create_directories(projects() / "Rien");
  write_file(projects() / "x.kelvaro", "{}");
  // A damaged file lists under its file stem; a link is passed over.
  write_file(projects() / "Abime" / "Abime.kelvaro", "{pas du json");
  fs::create_directory_symlink(projects() / "beta", projects() / "lien");
  // A folder in place of the named file: the first project file inside.
  fs::create_directories(projects() / "Double" / "Double.kelvaro");
  Project inner = new_project("Dedans");
  inner.path = projects() / "Double" / "Dedans.kelvaro";
  ASSERT_TRUE(save(inner, projects() / "reglages.json"));

  std::vector<std::string> names;
  for (const ProjectEntry& e : list_projects()) names.push_back(e.name);
  // Sorting ignores case: in byte order "Dedans" would stand before "beta". The "Live" folder
  // appears as "Ancien", and "beta" appears once despite the link to it.
  EXPECT_EQ(names, (std::vector<std::string>{"Abime", "Alpha", "Ancien", "beta", "Dedans", "gamma"}));
  EXPECT_EQ(list_projects()[2].file, projects() / "Live" / "Ancien.kelvaro");
  EXPECT_TRUE(name_taken("gamma"));
  // A folder is enough to take a name: no project here is called "Live".
  EXPECT_TRUE(name_taken("Live"));
  EXPECT_FALSE(name_taken("Nouveau"));
  EXPECT_TRUE(holds_project_file(projects() / "Live"));
  EXPECT_FALSE(holds_project_file(projects() / "Vide"));
  EXPECT_FALSE(holds_project_file(projects() / "absent"));

  TempDir t;
  // A plain file or a missing path gives an empty list, not an error.
  write_file(t / "fichier", "x");
  EXPECT_TRUE(list_projects_in(t / "fichier").empty());
  EXPECT_TRUE(list_projects_in(t / "absent").empty());
}

TEST_F(Folders, RenameMovesFolderFileBackupAndPaths) {
  Project p = saved("Concert", projects() / "Concert");
  ASSERT_TRUE(save(p, projects() / "reglages.json"));  // a second save leaves a ".bak"
  // This file lies inside the folder about to move, so a scene pointing at it must have its path
  // rewritten.
  write_file(projects() / "Concert" / "medias" / "robot.glb", "glTF");
  SceneDef s;
  s.id = "s1";
  s.name = "Robot";
  s.source = repr::Blender{dossier::slashes(projects() / "Concert" / "medias" / "robot.glb")};
  p.scenes.push_back(s);
  // The second scene points outside the project folder; its path must come through unchanged.
  SceneDef far = s;
  far.id = "s2";
  far.source = repr::Blender{"/ailleurs/robot.glb"};
  p.scenes.push_back(far);
  // Cleared so that the flag seen after the rename can come only from rename itself.
  p.modified = false;

  ASSERT_EQ(rename(p, "Tournée 2027"), std::nullopt);
  const fs::path N = projects() / "Tournée 2027";
  EXPECT_FALSE(fs::exists(projects() / "Concert"));
  EXPECT_EQ(p.path, N / "Tournée 2027.kelvaro");
  EXPECT_TRUE(fs::exists(N / "Tournée 2027.kelvaro"));
  EXPECT_TRUE(fs::exists(N / "Tournée 2027.kelvaro.bak"));
  EXPECT_FALSE(fs::exists(N / "Concert.kelvaro"));
  EXPECT_EQ(std::get<repr::Blender>(p.scenes[0].source).fichier, dossier::slashes(N / "medias" / "robot.glb"));
  EXPECT_EQ(std::get<repr::Blender>(p.scenes[1].source).fichier, "/ailleurs/robot.glb");
  EXPECT_EQ(p.name, "Tournée 2027");
  EXPECT_TRUE(p.modified);
  // Loaded again from storage, which shows that rename saved the new path as the last project.
  const Config c = Config::load();
  ASSERT_TRUE(c.dernier_projet);
  EXPECT_EQ(*c.dernier_projet, p.path.string());
}

TEST_F(Folders, RenameRefusals) {
  Project p = saved("Concert", projects() / "Concert");
  saved("Autre", projects() / "Autre");
  fs::create_directories(projects() / "Vide");  // an empty folder is taken too
  // Both refusals must leave the project where it was, in memory and on disk.
  for (const char* taken : {"Autre", "Vide"}) {
    EXPECT_EQ(rename(p, taken), "Le nom « " + std::string(taken) + " » est déjà pris.");
    EXPECT_EQ(p.name, "Concert");
    EXPECT_TRUE(fs::exists(projects() / "Concert" / "Concert.kelvaro"));
  }
  EXPECT_TRUE(fs::is_empty(projects() / "Vide"));

  // This project was never saved, so there is no file to move; only the start of the message is
  // fixed.
  Project never = new_project("Jamais");
  auto e = rename(never, "Autre chose");
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->starts_with("Renommage impossible : ")) << *e;
  EXPECT_EQ(never.name, "Jamais");
}

TEST_F(Folders, RenameToTheSameNameOnlyNotesIt) {
  Project p = saved("Concert", projects() / "Concert");
  p.modified = false;
  // The project's own folder already holds this name, so rename has to tell this case from a name
  // taken by another.
  ASSERT_EQ(rename(p, "Concert"), std::nullopt);
  EXPECT_TRUE(fs::exists(projects() / "Concert" / "Concert.kelvaro"));
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(*Config::load().dernier_projet, p.path.string());
}

TEST_F(Folders, ACaseChangeGoesThroughATemporaryName) {
  Project p = saved("Concert", projects() / "Concert");
  // Case::Insensitive is passed explicitly, so the detour through the temporary name also runs on
  // a disk that distinguishes case.
  ASSERT_EQ(rename(p, "concert", dossier::Case::Insensitive), std::nullopt);
  EXPECT_TRUE(fs::exists(projects() / "concert" / "concert.kelvaro"));
  EXPECT_FALSE(fs::exists(projects() / "Concert"));
  // The intermediate folder must not remain once the rename is done.
  EXPECT_FALSE(fs::exists(projects() / "Concert.renommage"));
  EXPECT_EQ(p.path, projects() / "concert" / "concert.kelvaro");
}

TEST_F(Folders, AFailedFileRenameMovesTheFolderBack) {
  Project p = saved("Concert", projects() / "Concert");
  // The folder moves first and carries this directory along as Soir/Soir.kelvaro. The file cannot
  // then be renamed onto a directory, so the second step fails and the first has to be undone.
  fs::create_directories(projects() / "Concert" / "Soir.kelvaro");  // a folder where the new file goes
  auto e = rename(p, "Soir");
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->starts_with("Renommage impossible : ")) << *e;
  EXPECT_TRUE(fs::exists(projects() / "Concert" / "Concert.kelvaro"));
  EXPECT_FALSE(fs::exists(projects() / "Soir"));
  EXPECT_EQ(p.path, projects() / "Concert" / "Concert.kelvaro");
  EXPECT_EQ(p.name, "Concert");
}

// Outside the projects folder, the folder follows in these cases only when it bore the project's
// name: F/F.kelvaro becomes G/G.kelvaro, while the two folders named otherwise stay put.
TEST_F(Folders, AFolderThatIsNotTheProjectsOwnKeepsItsName) {
  TempDir t;
  // A downloads folder holding two projects: only the file and its backup move.
  Project a = saved("A", t / "Téléchargements");
  // The second save leaves the backup whose move is checked below.
  ASSERT_TRUE(save(a, t / "reglages.json"));
  saved("B", t / "Téléchargements");
  ASSERT_EQ(rename(a, "C"), std::nullopt);
  EXPECT_TRUE(fs::exists(t / "Téléchargements" / "C.kelvaro"));
  EXPECT_TRUE(fs::exists(t / "Téléchargements" / "C.kelvaro.bak"));
  EXPECT_TRUE(fs::exists(t / "Téléchargements" / "B.kelvaro"));
  EXPECT_FALSE(fs::exists(t / "C"));
  // Alone in a folder of another name outside the projects folder: the same.
  Project d = saved("D", t / "Mes affaires");
  ASSERT_EQ(rename(d, "E"), std::nullopt);
  EXPECT_TRUE(fs::exists(t / "Mes affaires" / "E.kelvaro"));
  // Alone in a folder of its own name outside: the folder follows.
  Project f = saved("F", t / "F");
  ASSERT_EQ(rename(f, "G"), std::nullopt);
  EXPECT_TRUE(fs::exists(t / "G" / "G.kelvaro"));
  EXPECT_FALSE(fs::exists(t / "F"));
}

}  // namespace
