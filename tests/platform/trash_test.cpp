// The user's trash: files moved there with the info file desktops read to
// put them back, free names for repeated names, nothing moved on failure.
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

TEST(Trash, FilesGoThereWithTheirInfoUnderFreeNames) {
  TempDir tmp;
  const platform::Env env = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return (tmp / "donnees").string();
    return std::nullopt;
  };
  const fs::path trash = tmp / "donnees" / "Trash";
  EXPECT_EQ(platform::trash_folder(env), trash);

  write_file(tmp / "projet" / "medias" / "vieux été.png", "un");
  auto first = platform::move_to_trash(tmp / "projet" / "medias" / "vieux été.png", env);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, trash / "files" / "vieux été.png");
  EXPECT_EQ(read_file(*first), "un");
  EXPECT_FALSE(fs::exists(tmp / "projet" / "medias" / "vieux été.png"));
  const std::string info = read_file(trash / "info" / "vieux été.png.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (tmp / "projet" / "medias").string() + "/vieux%20%C3%A9t%C3%A9.png\n"
                       "DeletionDate=", 0),
            0u)
      << info;

  // The same name again takes the next free one.
  write_file(tmp / "projet" / "medias" / "vieux été.png", "deux");
  auto second = platform::move_to_trash(tmp / "projet" / "medias" / "vieux été.png", env);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, trash / "files" / "vieux été.png.2");
  EXPECT_EQ(read_file(*second), "deux");
  EXPECT_EQ(read_file(*first), "un");
  EXPECT_TRUE(fs::exists(trash / "info" / "vieux été.png.2.trashinfo"));

  // A link goes as a link, what it names stays.
  write_file(tmp / "cible.txt", "cible");
  fs::create_symlink(tmp / "cible.txt", tmp / "lien.txt");
  auto link = platform::move_to_trash(tmp / "lien.txt", env);
  ASSERT_TRUE(link);
  EXPECT_TRUE(fs::is_symlink(*link));
  EXPECT_EQ(read_file(tmp / "cible.txt"), "cible");
}

// One trash opened for many moves, one by one or all together: a name
// taken in "files" without its record is passed over, a failed move leaves
// no record and the next goes on, files of the same name take free names
// in order.
TEST(Trash, OneOpenTrashForManyMovesEachWithItsRecord) {
  for (const bool together : {false, true}) {
    SCOPED_TRACE(together ? "move_all" : "move");
    TempDir tmp;
    const platform::Env env = [&](std::string_view name) -> std::optional<std::string> {
      if (name == "XDG_DATA_HOME") return (tmp / "donnees").string();
      return std::nullopt;
    };
    const fs::path trash = tmp / "donnees" / "Trash", medias = tmp / "medias";
    auto bin = platform::TrashBin::open(env);
    ASSERT_TRUE(bin) << bin.error();
    write_file(trash / "files" / "pris.png", "sans fiche");
    for (const char* name : {"a.png", "pris.png", "b.png"}) write_file(medias / name, name);
    write_file(tmp / "autre" / "a.png", "autre a");
    fs::create_directories(medias / "dossier");
    const std::vector<fs::path> files{medias / "a.png",  medias / "pris.png", medias / "absent.png",
                                      medias / "dossier", tmp / "autre" / "a.png", medias / "b.png"};
    std::vector<core::Result<fs::path>> moved;
    if (together) moved = bin->move_all(files);
    else
      for (const fs::path& f : files) moved.push_back(bin->move(f));
    ASSERT_EQ(moved.size(), files.size());
    const char* want[] = {"a.png", "pris.png.2", nullptr, nullptr, "a.png.2", "b.png"};
    const char* content[] = {"a.png", "pris.png", nullptr, nullptr, "autre a", "b.png"};
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].string());
      if (!want[i]) {
        EXPECT_FALSE(moved[i]);
        continue;
      }
      ASSERT_TRUE(moved[i]) << moved[i].error();
      EXPECT_EQ(*moved[i], trash / "files" / want[i]);
      EXPECT_EQ(read_file(*moved[i]), content[i]);
      EXPECT_FALSE(fs::exists(files[i]));
      EXPECT_EQ(read_file(trash / "info" / (std::string(want[i]) + ".trashinfo"))
                    .rfind("[Trash Info]\nPath=" + files[i].string() + "\nDeletionDate=", 0),
                0u);
    }
    EXPECT_EQ(read_file(trash / "files" / "pris.png"), "sans fiche");
    EXPECT_TRUE(fs::is_directory(medias / "dossier"));
    std::size_t records = 0;
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(trash / "info")) ++records;
    EXPECT_EQ(records, 4u);  // none for the name taken, the absent file, the folder
  }

  // A trash that cannot be made: told at the opening.
  TempDir tmp;
  write_file(tmp / "fichier", "x");
  const platform::Env blocked = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return (tmp / "fichier").string();
    return std::nullopt;
  };
  EXPECT_FALSE(platform::TrashBin::open(blocked));
}

TEST(Trash, FoldersAndMissingFilesAreRefusedLeavingNoInfo) {
  TempDir tmp;
  const platform::Env env = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return (tmp / "donnees").string();
    return std::nullopt;
  };
  fs::create_directories(tmp / "dossier");
  EXPECT_FALSE(platform::move_to_trash(tmp / "dossier", env));
  EXPECT_TRUE(fs::is_directory(tmp / "dossier"));
  EXPECT_FALSE(platform::move_to_trash(tmp / "absent.png", env));
  const fs::path info = tmp / "donnees" / "Trash" / "info";
  EXPECT_TRUE(!fs::exists(info) || fs::is_empty(info));
}

}  // namespace
