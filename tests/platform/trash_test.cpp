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
