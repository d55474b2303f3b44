/*
 * Checks path handling done on text, so that Windows and POSIX spellings can be tested on one
 * system. Paths stored in a project are resolved against its folder, made relative to it or moved
 * to another folder, and the comparisons take an explicit case rule. None of the expected results
 * collapses dot-dot parts.
 */
#include "dossier/chemin.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using dossier::Case;

namespace {

// "D:x" and "\x" still depend on a current folder or drive, so they don't count as absolute. A
// drive is a single ASCII letter: "1:/x" and "é:/x" are refused.
TEST(Chemin, AbsoluteTextIncludesWindowsForms) {
  struct Case_ {
    const char* text;
    bool absolute;
  } cases[] = {
      {"/home/a", true},     {"D:\\x", true},     {"D:/x", true},    {"d:\\", true},
      {"\\\\server\\x", true}, {"//server/x", true}, {"D:x", false},   {"D:", false},
      {"\\x", false},        {"x/y", false},      {"", false},       {"1:/x", false},
      {"medias/x.png", false}, {"é:/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dossier::is_absolute_text(c.text), c.absolute) << c.text;
}

TEST(Chemin, AbsoluteJoinsOnlyRelativePaths) {
  fs::path cwd = fs::current_path();
  EXPECT_EQ(dossier::absolute("medias/x.png"), cwd / "medias/x.png");
  EXPECT_EQ(dossier::absolute("a/../b"), cwd / "a/../b");  // nothing normalised
  EXPECT_EQ(dossier::absolute("/x/./y"), fs::path("/x/./y"));
  // On POSIX, std::filesystem sees this as a relative path, so joining it to the working folder is
  // what must not happen.
  EXPECT_EQ(dossier::absolute("D:\\x"), fs::path("D:\\x"));
  EXPECT_EQ(dossier::absolute("\\\\srv\\p"), fs::path("\\\\srv\\p"));
}

TEST(Chemin, Slashes) {
  EXPECT_EQ(dossier::slashes("C:\\Proj\\A\\x.png"), "C:/Proj/A/x.png");
  EXPECT_EQ(dossier::slashes("/a/b"), "/a/b");
  EXPECT_EQ(dossier::slashes(std::string("a\xff" "b")), "a\xEF\xBF\xBD" "b");
}

// An empty stored path stays empty instead of turning into the base folder. Separators are
// converted only when the two parts are joined; an absolute stored path keeps its own.
TEST(Chemin, Resolve) {
  struct Case_ {
    const char* base;
    const char* stored;
    const char* want;
  } cases[] = {
      {"C:/P", "medias/x.png", "C:/P/medias/x.png"},
      {"C:/P/", "medias/x.png", "C:/P/medias/x.png"},
      {"C:\\P", "medias\\x.png", "C:/P/medias/x.png"},
      {"C:/P", "D:\\x.png", "D:\\x.png"},  // absolute: unchanged, backslash kept
      {"C:/P", "\\\\srv\\x.png", "\\\\srv\\x.png"},
      {"/home/p", "/srv/x.png", "/srv/x.png"},
      {"/home/p", "", ""},
      {"/home/p", "a/../b.png", "/home/p/a/../b.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(dossier::resolve(c.base, c.stored), c.want) << c.base << " + " << c.stored;
}

// The match ends on a whole path component, so "C:/Proj/AB" is not inside "C:/Proj/A". Extra
// slashes are skipped on both sides, and a path with nothing left after the folder, such as
// "/home/u/p//", gives nullopt. Folding serves the comparison only: the rest is returned in the
// file's own case.
TEST(Chemin, RelativeTo) {
  // The trailing underscore keeps this type from hiding dossier::Case, which the rule field needs.
  struct Case_ {
    const char* folder;
    const char* file;
    Case rule;
    std::optional<std::string> want;
  } cases[] = {
      // Windows rules, as pure path logic.
      {"C:\\Proj\\A\\", "c:/proj/a/medias/x.png", Case::Insensitive, "medias/x.png"},
      {"C:\\Proj\\A\\", "C:/Proj/AB/x.png", Case::Insensitive, std::nullopt},
      {"C:\\Proj\\A\\", "C:/Proj/A/", Case::Insensitive, std::nullopt},
      {"C:\\Proj\\A", "C:\\PROJ\\A\\medias\\x.png", Case::Insensitive, "medias/x.png"},
      {"C:/Été/Ωmega", "c:/été/ωMEGA/x", Case::Insensitive, "x"},
      {"C:/Проект", "c:/проект/файл", Case::Insensitive, "файл"},
      {"C:/Proj", "C:/Proj/Medias/X.png", Case::Insensitive, "Medias/X.png"},  // rest keeps its case
      // Case counts elsewhere.
      {"C:\\Proj\\A\\", "c:/proj/a/medias/x.png", Case::Sensitive, std::nullopt},
      {"C:\\Proj\\A\\", "C:/Proj/A/medias/x.png", Case::Sensitive, "medias/x.png"},
      {"/home/u/p", "/home/u/p/medias/x.png", Case::Sensitive, "medias/x.png"},
      {"/home/u/p///", "/home/u/p/x", Case::Sensitive, "x"},
      {"/home/u/p", "/home/u/p2/x", Case::Sensitive, std::nullopt},
      {"/home/u/p", "/home/u/p", Case::Sensitive, std::nullopt},
      {"/home/u/p", "/home/u/p/", Case::Sensitive, std::nullopt},
      {"/home/u/p", "/home/u/P/x", Case::Sensitive, std::nullopt},
      {"/home/u/p", "/home/u", Case::Sensitive, std::nullopt},
      {"/", "/x", Case::Sensitive, "x"},
      {"/home/u/p", "/home/u/p//x", Case::Sensitive, "x"},
      {"/home/u/p", "/home/u/p//", Case::Sensitive, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dossier::relative_to(c.folder, c.file, c.rule), c.want) << c.folder << " | " << c.file;
  }
  // The native rule on this system.
#ifndef _WIN32
  EXPECT_EQ(dossier::relative_to("/p", "/P/x"), std::nullopt);
#endif
}

TEST(Chemin, SamePathText) {
  EXPECT_TRUE(dossier::same_path_text("C:/a/b", "C:\\a\\b\\", Case::Sensitive));
  EXPECT_FALSE(dossier::same_path_text("C:/a/b", "c:/A/B", Case::Sensitive));
  EXPECT_TRUE(dossier::same_path_text("C:/a/b", "c:/A/B", Case::Insensitive));
  // Both orders are tried, so a comparison that stops at the end of the shorter text is caught.
  EXPECT_FALSE(dossier::same_path_text("C:/a/b", "C:/a/bc", Case::Insensitive));
  EXPECT_FALSE(dossier::same_path_text("C:/a/bc", "C:/a/b", Case::Insensitive));
}

// The part below the old folder is joined to the new one: "c:\old\x.png" leaves "x.png", giving
// "C:/New/x.png". A path outside the old folder gives nullopt.
TEST(Chemin, RebasePath) {
  EXPECT_EQ(dossier::rebase_path("/d/Old/medias/x.png", "/d/Old", "/d/New", Case::Sensitive), "/d/New/medias/x.png");
  EXPECT_EQ(dossier::rebase_path("/d/Other/x.png", "/d/Old", "/d/New", Case::Sensitive), std::nullopt);
  EXPECT_EQ(dossier::rebase_path("c:\\old\\x.png", "C:/Old", "C:/New", Case::Insensitive), "C:/New/x.png");
}

// No single offset works. × (U+00D7) lies among capitals that fold by adding 0x20, yet must not
// become ÷. Ÿ (U+0178) goes down to U+00FF. Ж moves by 0x20 but Ё by 0x50.
TEST(Chemin, FoldCase) {
  EXPECT_EQ(dossier::fold_case(U'A'), U'a');
  EXPECT_EQ(dossier::fold_case(U'É'), U'é');
  EXPECT_EQ(dossier::fold_case(U'×'), U'×');
  EXPECT_EQ(dossier::fold_case(U'Ł'), U'ł');
  EXPECT_EQ(dossier::fold_case(U'Ā'), U'ā');
  EXPECT_EQ(dossier::fold_case(U'Ÿ'), U'ÿ');
  EXPECT_EQ(dossier::fold_case(U'Σ'), U'σ');
  EXPECT_EQ(dossier::fold_case(U'Ж'), U'ж');
  EXPECT_EQ(dossier::fold_case(U'Ё'), U'ё');
  EXPECT_EQ(dossier::fold_case(U'7'), U'7');
}

}  // namespace
