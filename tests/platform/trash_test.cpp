// The user's trash: files moved there with the info file desktops read to
// put them back, free names for repeated names, nothing moved on failure.
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

// One trash opened for many moves: a name taken in "files" without its
// record is passed over, a failed move leaves no record and the next goes on.
TEST(Trash, OneOpenTrashForManyMovesEachWithItsRecord) {
  TempDir tmp;
  const platform::Env env = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return (tmp / "donnees").string();
    return std::nullopt;
  };
  const fs::path trash = tmp / "donnees" / "Trash";
  auto bin = platform::TrashBin::open(env);
  ASSERT_TRUE(bin) << bin.error();
  write_file(trash / "files" / "pris.png", "sans fiche");
  for (const char* name : {"a.png", "pris.png", "b.png"}) write_file(tmp / "medias" / name, name);

  auto a = bin->move(tmp / "medias" / "a.png");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, trash / "files" / "a.png");
  auto taken = bin->move(tmp / "medias" / "pris.png");
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(*taken, trash / "files" / "pris.png.2");
  EXPECT_EQ(read_file(*taken), "pris.png");
  EXPECT_EQ(read_file(trash / "files" / "pris.png"), "sans fiche");
  EXPECT_FALSE(fs::exists(trash / "info" / "pris.png.trashinfo"));
  EXPECT_EQ(read_file(trash / "info" / "pris.png.2.trashinfo").rfind("[Trash Info]\nPath=" +
                                                                     (tmp / "medias").string() + "/pris.png\n", 0),
            0u);
  EXPECT_FALSE(bin->move(tmp / "medias" / "absent.png"));
  EXPECT_FALSE(fs::exists(trash / "info" / "absent.png.trashinfo"));
  EXPECT_FALSE(bin->move(tmp / "medias"));
  auto b = bin->move(tmp / "medias" / "b.png");
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(read_file(*b), "b.png");
  EXPECT_TRUE(fs::is_empty(tmp / "medias"));
  std::size_t records = 0;
  for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(trash / "info")) ++records;
  EXPECT_EQ(records, 3u);

  // A trash that cannot be made: told at the opening.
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
