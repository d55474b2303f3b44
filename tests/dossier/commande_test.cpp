/*
 * Runs real child programs through run_hidden, then packs and unpacks a project folder. A failed
 * run carries the child's cleaned standard error as its error text, while start failures and time
 * limits bring messages of their own. The programs are named by POSIX paths, so the tests need
 * such a system.
 */
#include "dossier/commande.h"

#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// System programs by their full paths: a per-user shim folder early on PATH
// must not stand in for them.
dossier::Command sh(std::string script) { return {.program = "/bin/sh", .args = {"-c", std::move(script)}}; }

// The error text is standard error with invalid bytes replaced and Unicode white space trimmed at
// both ends; inner spaces stay. A silent failure gives an empty text. The 300000-byte row fills
// both output streams beyond a usual pipe buffer, so a runner that left either one undrained would
// hang.
TEST(RunHidden, ExitCodesAndErrorTexts) {
  struct Case {
    std::string script;
    bool ok;
    std::string error;
  } cases[] = {
      {"echo lots of output; exit 0", true, ""},
      {"exit 2", false, ""},
      {"echo '  \t tar: file changed \n\n' >&2; exit 1", false, "tar: file changed"},
      {"printf 'a\\377b' >&2; exit 3", false, "a\xEF\xBF\xBD" "b"},
      {"printf '\\302\\240 inner  space \\342\\200\\203' >&2; exit 1", false, "inner  space"},
      {"/usr/bin/head -c 300000 /dev/zero; /usr/bin/head -c 300000 /dev/zero | /usr/bin/tr '\\0' x >&2; exit 0", true,
       ""},
      {"read x; exit 0", true, ""},  // standard input is empty, not a terminal
  };
  for (const auto& c : cases) {
    auto s = dossier::run_hidden(sh(c.script));
    EXPECT_EQ(s.ok(), c.ok) << c.script;
    if (!s.ok()) {
      EXPECT_EQ(s.error(), c.error) << c.script;
    }
  }
}

TEST(RunHidden, StartFailureAndTimeLimitAreErrors) {
  auto missing = dossier::run_hidden({.program = "kelvaro-absent-tool"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("kelvaro-absent-tool"), std::string::npos);
  // The 200 ms limit has to cut off a ten-second sleep, and the message must say so.
  auto slow = dossier::run_hidden({.program = "/bin/sleep", .args = {"10"}, .limit = std::chrono::milliseconds(200)});
  ASSERT_FALSE(slow.ok());
  EXPECT_NE(slow.error().find("délai"), std::string::npos);
}

TEST(RunHidden, WorkingFolder) {
  TempDir dir;
  // The redirect uses a relative name, so the marker appears in dir only if the child started
  // there.
  auto s = dossier::run_hidden({.program = "/bin/sh", .args = {"-c", "echo here > marker"}, .cwd = dir.path()});
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(read_file(dir / "marker"), "here\n");
}

TEST(ProjectZip, RoundTripWithoutThumbnailsBackupsAndTemporaries) {
  TempDir dir;
  fs::path proj = dir / "Projects/Soirée";
  write_file(proj / "Soirée.kelvaro", "{}");
  write_file(proj / "Soirée.kelvaro.bak", "{old}");
  write_file(proj / "kelvaro.json.77-3.tmp", "partial");
  write_file(proj / "vignettes/s1.png", "thumb");
  write_file(proj / "medias/a.png", "a");
  // The trailing slash makes filename() empty, yet the archive must still hold the project under
  // its folder name, "Soirée".
  ASSERT_TRUE(dossier::zip_project(dir / "share.zip", fs::path(proj.string() + "/")).ok());
  ASSERT_TRUE(dossier::unzip(dir / "share.zip", dir / "out").ok());
  std::set<std::string> got;
  // Folders are listed as well as files, so an empty "vignettes" folder in the archive would also
  // fail the comparison.
  for (auto& e : fs::recursive_directory_iterator(dir / "out")) got.insert(e.path().lexically_relative(dir / "out").string());
  EXPECT_EQ(got, (std::set<std::string>{"Soirée", "Soirée/Soirée.kelvaro", "Soirée/medias", "Soirée/medias/a.png"}));
  // A second unpack into the same place refuses rather than overwrite.
  EXPECT_FALSE(dossier::unzip(dir / "share.zip", dir / "out").ok());
}

}  // namespace
