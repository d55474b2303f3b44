// The start-up migrations on prepared folders: each step brings old data up
// to date, leaves old files in place, never replaces a target that exists,
// refuses paths from old files that leave the user's folders, and changes
// nothing when it runs a second time.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "main/startup/migrations.h"
#include "project/config.h"
#include "project/project.h"
#include "project/project_io.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "thumbs/keys.h"
#include "thumbs/paths.h"

namespace {

using testing_support::read_file;

namespace fs = std::filesystem;

// Parent folders are made first, so a test can name a file at any depth. Writing to an existing
// file replaces its content, which the tests use to play the user's later change. The stream is a
// temporary, so the file is flushed and closed when the statement ends, before a migration reads
// it.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}


// Every file below a folder with its bytes: two runs compared whole.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  // Keys are relative paths with forward slashes. Only regular files are recorded, so a folder
  // shows up only through the files in it.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = read_file(e.path());
  return out;
}

// The places a migration works on, all below one temporary folder that belongs to this instance.
// Two fixtures in one test therefore never see each other's files there.
struct Fixture {
  testing_support::TempDir dir;
  startup::MigrationPlaces p;
  Fixture(bool data_folders) {
    p.data_folders = data_folders;
    p.current = dir / "cwd";
    // Without data folders the projects lie in the working folder's own "projets", the folder in
    // which the legacy test puts show.tirlune.
    p.projects = data_folders ? dir / "docs" / "Projects" : p.current / "projets";
    p.library = dir / "docs" / "Library";
    p.assets = dir / "assets";
    p.settings_file = dir / "settings" / "kelvaro.json";
    // The four roots are siblings inside the temporary folder, so another sibling, such as
    // "outside", counts as leaving the user's folders although it is just as close.
    p.user_roots = {dir.path() / "cwd", dir.path() / "docs", dir.path() / "assets", dir.path() / "home"};
    fs::create_directories(p.current);
    fs::create_directories(p.projects);
  }
  // A project of one scene per source, written as an older version stored it.
  std::string project_text(const std::vector<project::SceneSource>& sources, std::uint32_t version = 1) {
    // Scene ids follow the order of the sources: two sources give s1 and s2. The tests look for
    // thumbnails and scenes by these ids and positions.
    project::Project pr = project::new_project("Show");
    int n = 1;
    for (const auto& s : sources) {
      project::SceneDef d;
      d.id = "s" + std::to_string(n++);
      d.name = d.id;
      d.source = s;
      pr.scenes.push_back(d);
    }
    // Set last, over whatever version a new project starts with, so the text claims the age the
    // test asks for.
    pr.version = version;
    return project::file_text(pr, p.projects / "x.kelvaro");
  }
};

TEST(Migrations, LegacySettingsAndProjectsOfTheDevelopmentLayoutAreCopiedOnce) {
  Fixture f(false);
  // The last recent entry ends in .tirlunex, not .tirlune, and must stay as it is. A plain text
  // replacement would turn it into projets/c.kelvarox.
  write(f.p.current / "tirlune.json",
        R"({"dernier_projet":"projets/a.tirlune","recents":"projets/b.tirlune|projets/c.tirlunex"})");
  const fs::path old_file = f.p.current / "projets" / "show.tirlune";
  // The scene list holds a numeric id and a bare string between the proper scenes. The migration
  // must get past them and still carry over the thumbnail of s1.
  write(old_file, R"({"name":"Show","scenes":[{"id":"s1"},{"id":7},"s9",{"id":"s2"}]})");
  // A thumbnail's key is made from the project's path and the scene id, so the renamed project
  // looks under a different key. The picture has to be copied to that key or the scene would lose
  // it.
  const fs::path old_thumb = thumbs::thumb_path(thumbs::scene_thumb_key(old_file, "s1"));
  write(old_thumb, "png-bytes");
  startup::migrate_legacy_layout(f.p);
  EXPECT_EQ(read_file(f.p.current / "kelvaro.json"),
            R"({"dernier_projet":"projets/a.kelvaro","recents":"projets/b.kelvaro|projets/c.tirlunex"})");
  const fs::path new_file = f.p.current / "projets" / "show.kelvaro";
  EXPECT_EQ(read_file(new_file), read_file(old_file));
  EXPECT_EQ(read_file(thumbs::thumb_path(thumbs::scene_thumb_key(new_file, "s1"))), "png-bytes");
  EXPECT_TRUE(fs::exists(old_file));
  EXPECT_TRUE(fs::exists(f.p.current / "tirlune.json"));
  // A second start: the targets exist, so the user's later changes stay.
  write(f.p.current / "kelvaro.json", "{}");
  // Neither "{}" nor "changed" is what the migration would write, so a second copy over the
  // targets would show.
  write(new_file, "changed");
  startup::migrate_legacy_layout(f.p);
  EXPECT_EQ(read_file(f.p.current / "kelvaro.json"), "{}");
  EXPECT_EQ(read_file(new_file), "changed");
  // With data folders the development layout is not looked at.
  Fixture g(true);
  write(g.p.current / "tirlune.json", "{}");
  startup::migrate_legacy_layout(g.p);
  EXPECT_FALSE(fs::exists(g.p.current / "kelvaro.json"));
}

TEST(Migrations, FlatProjectsMoveIntoFoldersAndTheLastProjectFollows) {
  Fixture f(true);
  const std::string text = f.project_text({project::repr::Procedurale{"galaxie"}});
  write(f.p.projects / "Show.kelvaro", text);
  // Only the last extension is taken off: the folder must be called a.b, not a.
  write(f.p.projects / "a.b.kelvaro", text);
  fs::create_directories(f.p.projects / "x.kelvaro");  // a folder, not a project file
  write(f.p.projects / "bad.kelvaro", "{ not json");
  // A target that exists is never replaced.
  write(f.p.projects / "Keep.kelvaro", text);
  write(f.p.projects / "Keep" / "Keep.kelvaro", "mine");
  const fs::path thumb = thumbs::thumb_path(thumbs::scene_thumb_key(f.p.projects / "Show.kelvaro", "s1"));
  write(thumb, "png");
  project::Config c;
  // The settings point at the flat file. After the move they must point at the copy in the
  // project's folder.
  c.dernier_projet = (f.p.projects / "Show.kelvaro").generic_string();
  project::Config::save(c, f.p.settings_file);

  testing_support::LogCapture log;
  startup::move_flat_projects(f.p);
  const fs::path moved = f.p.projects / "Show" / "Show.kelvaro";
  auto pr = project::load(moved);
  ASSERT_TRUE(pr);
  // The flat file was written as version 1 and its copy comes out as 2. Going from 2 to 3 is the
  // work of resave_old_projects, tested further down.
  EXPECT_EQ(pr->version, 2u);
  EXPECT_TRUE(fs::exists(f.p.projects / "Show.kelvaro")) << "the old file stays";
  EXPECT_TRUE(fs::exists(f.p.projects / "a.b" / "a.b.kelvaro"));
  EXPECT_EQ(read_file(f.p.projects / "Show" / "vignettes" / "s1.png"), "png");
  EXPECT_EQ(read_file(f.p.projects / "Keep" / "Keep.kelvaro"), "mine");
  EXPECT_FALSE(fs::exists(f.p.projects / "bad"));
  EXPECT_EQ(log.count_containing("projet illisible " + (f.p.projects / "bad.kelvaro").string() + " : "), 1u);
  EXPECT_TRUE(fs::is_directory(f.p.projects / "x.kelvaro"));
  EXPECT_EQ(project::Config::load(f.p.settings_file).dernier_projet, moved.string());

  // The snapshot also covers the settings and the flat files left in place, which the second run
  // meets again and must not act on.
  const auto before = tree(f.dir.path());
  startup::move_flat_projects(f.p);
  EXPECT_EQ(tree(f.dir.path()), before) << "a second start changes nothing";
}

TEST(Migrations, PathsFromOldFilesOutsideTheUsersFoldersAreNotCopiedFrom) {
  Fixture f(true);
  write(f.p.assets / "robot.glb", "glb");
  write(f.dir / "outside" / "secret.glb", "secret");
  // One bare name that is found in the assets folder, one relative path that climbs out, and one
  // absolute path. The last two lead to a file that exists, so their refusal comes from the place
  // and not from a missing file.
  const std::string text = f.project_text({project::repr::Blender{"robot.glb"}, project::repr::Blender{"../outside/secret.glb"},
                                           project::repr::Blender{(f.dir / "outside" / "secret.glb").string()}});
  write(f.p.projects / "Show.kelvaro", text);
  testing_support::LogCapture log;
  startup::move_flat_projects(f.p);
  auto pr = project::load(f.p.projects / "Show" / "Show.kelvaro");
  ASSERT_TRUE(pr);
  ASSERT_EQ(pr->scenes.size(), 3u);
  EXPECT_EQ(read_file(f.p.projects / "Show" / "medias" / "robot.glb"), "glb");
  EXPECT_EQ(log.count_containing("modèle non copié dans le projet"), 2u);
  EXPECT_FALSE(fs::exists(f.p.projects / "Show" / "medias" / "secret.glb"));
  // The refused ones are kept as they were stored.
  EXPECT_EQ(std::get<project::repr::Blender>(pr->scenes[1].source).fichier.find("secret.glb") != std::string::npos, true);

  struct Case {
    std::string stored;
    bool allowed;
  };
  // None of these files is created, so an allowed path need not exist. A path that begins with an
  // allowed root is still refused when its ".." steps lead out, and so is one that climbs with
  // backslashes.
  const Case cases[] = {{"a/b.png", true}, {"../x.png", false}, {"a/../../x.png", false}, {"a\\..\\x.png", false},
                        {(f.dir / "home" / "x.png").string(), true}, {"/etc/passwd", false},
                        {(f.dir / "home" / ".." / "outside" / "x").string(), false}, {"", false}};
  for (const Case& c : cases)
    EXPECT_EQ(startup::outside_path(c.stored, f.p.current, f.p.user_roots).has_value(), c.allowed) << c.stored;
}

TEST(Migrations, OldTemplateFoldersMoveOnlyWhenTheLibraryHasNone) {
  Fixture f(true);
  // Each folder is decided by itself: the library has no styles, so that folder moves, but it has
  // habillages, so the old one stays whole and nothing is merged.
  write(f.p.current / "styles" / "a.json", "a");
  write(f.p.current / "habillages" / "b.json", "b");
  write(f.p.library / "habillages" / "mine.json", "m");
  startup::move_template_folders(f.p);
  EXPECT_EQ(read_file(f.p.library / "styles" / "a.json"), "a");
  // Unlike the project steps, this one leaves no copy behind.
  EXPECT_FALSE(fs::exists(f.p.current / "styles"));
  EXPECT_TRUE(fs::exists(f.p.current / "habillages" / "b.json"));
  EXPECT_FALSE(fs::exists(f.p.library / "habillages" / "b.json"));
}

TEST(Migrations, ProjectsOfAnOlderFormatAreSavedAgainAndTheLastProjectStays) {
  Fixture f(true);
  write(f.p.projects / "Old" / "Old.kelvaro", f.project_text({}, 2));
  write(f.p.projects / "New" / "New.kelvaro", f.project_text({}, 3));
  // A project already at version 3 must keep its exact bytes, so it is compared as text and not as
  // a loaded project.
  const std::string new_before = read_file(f.p.projects / "New" / "New.kelvaro");
  project::Config c;
  // The last project is New while Old is the one saved again, so a resave that recorded its own
  // file as the last project would show.
  c.dernier_projet = (f.p.projects / "New" / "New.kelvaro").string();
  project::Config::save(c, f.p.settings_file);
  startup::resave_old_projects(f.p);
  auto old = project::load(f.p.projects / "Old" / "Old.kelvaro");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->version, 3u);
  EXPECT_EQ(read_file(f.p.projects / "New" / "New.kelvaro"), new_before);
  EXPECT_EQ(project::Config::load(f.p.settings_file).dernier_projet, c.dernier_projet);
}

}  // namespace
