/*
 * Checks how the program's folders are chosen and named, mostly through functions that take the
 * environment values and the executable's path as arguments. An Inputs goes into compute, which
 * gives either a Dossiers or an empty optional, and place turns that optional into one path per
 * kind of data; an empty optional means the development layout with its relative names. Some tests
 * also go through the process environment, which they share with the rest of the run, so they put
 * back or unset the variables they change.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "chemins/chemins.h"

namespace {

namespace fs = std::filesystem;
using chemins::Dossiers;
using chemins::Inputs;
using chemins::KnownFolders;

// Made-up absolute paths, so the expected results do not depend on the account running the tests.
KnownFolders known() { return {"/home/u/.config", "/home/u/.local/share", "/home/u/Documents"}; }

// Built by the code under test: comparing with it proves which layout was chosen, not what its
// paths are. Those are spelled out in InstalledLayoutAndMissingKnownFolders.
Dossiers installed() { return chemins::installed_layout(known()); }

// The variable decides first and is compared exactly; the executable's path counts only when the
// variable is unset or empty.
TEST(Donnees, LayoutChoice) {
  struct Case {
    const char* name;
    std::optional<std::string> env;
    std::optional<fs::path> exe;
    std::optional<Dossiers> want;
  };
  // The development layout is the absence of a Dossiers, so an empty optional is a real answer
  // here and not a failure.
  const std::optional<Dossiers> dev;
  // Without a variable, one path component spelled exactly "target" selects development, and the
  // file name counts too: /work/bin/target gives dev, while /work/target2/x gives the installed
  // layout.
  const Case cases[] = {
      {"dev wins over an installed executable", "dev", fs::path("/opt/kelvaro/kelvaro"), dev},
      {"installee wins over a target folder", "installee", fs::path("/w/target/release/x"), installed()},
      {"Dev is a custom root", "Dev", fs::path("/w/target/x"), chemins::custom_root("Dev")},
      {"no trimming", "dev ", std::nullopt, chemins::custom_root("dev ")},
      {"empty is unset: target folder", "", fs::path("/w/target/release/x"), dev},
      {"empty is unset: installed", "", fs::path("/opt/kelvaro/kelvaro"), installed()},
      {"unset, below target", std::nullopt, fs::path("/work/target/release/x"), dev},
      {"executable named target", std::nullopt, fs::path("/work/bin/target"), dev},
      {"Targets is not target", std::nullopt, fs::path("/Targets/x"), installed()},
      {"target2 is not target", std::nullopt, fs::path("/work/target2/x"), installed()},
      {"TARGET is not target", std::nullopt, fs::path("/work/TARGET/x"), installed()},
      {"no executable path: installed", std::nullopt, std::nullopt, installed()},
  };
  for (const auto& c : cases) {
    Inputs in;
    in.donnees = c.env;
    in.exe = c.exe;
    // A function is handed over, not its result, so compute can leave the known folders alone when
    // it does not need them.
    in.known = known;
    EXPECT_EQ(chemins::compute(in), c.want) << c.name;
  }
}

TEST(Donnees, KnownFoldersAskedOnlyForTheInstalledLayout) {
  // Counts the calls: still 0 after "dev" and the custom root "/r", then 1 after "installee".
  int asked = 0;
  Inputs in;
  in.known = [&] {
    ++asked;
    return known();
  };
  in.donnees = "dev";
  (void)chemins::compute(in);
  in.donnees = "/r";
  (void)chemins::compute(in);
  EXPECT_EQ(asked, 0);
  in.donnees = "installee";
  (void)chemins::compute(in);
  EXPECT_EQ(asked, 1);
}

// Under a custom root, everything lives in two subtrees, AppData/kelvaro and Documents/kelvaro, so
// the whole root can be moved as one folder.
TEST(Donnees, CustomRootPlaces) {
  const std::optional<Dossiers> d = chemins::custom_root("/portable");
  using chemins::Place;
  EXPECT_EQ(chemins::place(d, Place::settings_file), fs::path("/portable/AppData/kelvaro/kelvaro.json"));
  EXPECT_EQ(chemins::place(d, Place::journal), fs::path("/portable/AppData/kelvaro/journal"));
  EXPECT_EQ(chemins::place(d, Place::analyses), fs::path("/portable/AppData/kelvaro/cache/analyses"));
  EXPECT_EQ(chemins::place(d, Place::projects), fs::path("/portable/Documents/kelvaro/Projects"));
  EXPECT_EQ(chemins::place(d, Place::library), fs::path("/portable/Documents/kelvaro/Library/Templates"));
  // The installed layout keeps these two apart (.config and .local/share); a custom root merges
  // them.
  EXPECT_EQ(d->settings, d->local);
}

TEST(Donnees, InstalledLayoutAndMissingKnownFolders) {
  const Dossiers d = installed();
  EXPECT_EQ(d.settings, fs::path("/home/u/.config/kelvaro"));
  EXPECT_EQ(d.local, fs::path("/home/u/.local/share/kelvaro"));
  // The cache has no known folder of its own: it sits inside the local one.
  EXPECT_EQ(d.cache, fs::path("/home/u/.local/share/kelvaro/cache"));
  EXPECT_EQ(d.documents, fs::path("/home/u/Documents/kelvaro"));
  // A folder that could not be obtained at all becomes the relative "kelvaro".
  const Dossiers none = chemins::installed_layout(KnownFolders{});
  // Appending to an empty path adds no leading slash, so the result is relative to the working
  // directory and not "/kelvaro".
  EXPECT_EQ(none.settings, fs::path("kelvaro"));
  EXPECT_EQ(none.cache, fs::path("kelvaro/cache"));
}

TEST(Donnees, DevelopmentNames) {
  const std::optional<Dossiers> dev;
  using chemins::Place;
  struct Case {
    Place p;
    const char* want;
  };
  // Two places may share a folder: catalogue and content both give "contenus" in this layout.
  const Case cases[] = {
      {Place::settings_file, "kelvaro.json"}, {Place::ruptures_file, "ruptures.json"},
      {Place::journal, "journal"},            {Place::catalogue, "contenus"},
      {Place::thumbnails, "vignettes"},       {Place::updates, "mises-a-jour"},
      {Place::analyses, "analyses"},          {Place::projects, "projets"},
      {Place::recordings, "enregistrements"}, {Place::content, "contenus"},
      {Place::library, "bibliotheque"},
  };
  for (const auto& c : cases) EXPECT_EQ(chemins::place(dev, c.p), fs::path(c.want)) << c.want;
}

TEST(Donnees, TheRunUsesTheTestFolder) {
  // The test main points KELVARO_DONNEES at a fresh folder.
  const char* root = std::getenv("KELVARO_DONNEES");
  // Fatal, because root is used to build paths below and a null pointer must not reach fs::path.
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(chemins::DONNEES().has_value());
  EXPECT_EQ(chemins::DONNEES()->documents, fs::path(root) / "Documents" / "kelvaro");
  EXPECT_EQ(chemins::journal_dir(), fs::path(root) / "AppData" / "kelvaro" / "journal");
  // Computed once: a later change has no effect.
  ::setenv("KELVARO_DONNEES", "dev", 1);
  // Read afresh, "dev" would give an empty optional; a value here shows the first result was kept.
  // The variable is then restored for the tests that follow.
  EXPECT_TRUE(chemins::DONNEES().has_value());
  ::setenv("KELVARO_DONNEES", root, 1);
}

TEST(Folders, BundleAndExecutableFolder) {
  // The Resources folder is the sibling of MacOS inside Contents, and exe_dir prefers it to the
  // folder that really holds the executable.
  EXPECT_EQ(chemins::bundle_resources(fs::path("/X/App.app/Contents/MacOS/x")),
            fs::path("/X/App.app/Contents/Resources"));
  EXPECT_EQ(chemins::exe_dir(fs::path("/X/App.app/Contents/MacOS/x")), fs::path("/X/App.app/Contents/Resources"));
  EXPECT_EQ(chemins::assets_dir(std::nullopt, std::nullopt,
                                chemins::exe_dir(fs::path("/X/App.app/Contents/MacOS/x"))),
            fs::path("/X/App.app/Contents/Resources/assets"));
  // Both folder names must match in case and both must be there: "MacOS/x" has no Contents above
  // it and is refused.
  EXPECT_FALSE(chemins::bundle_resources(fs::path("/X/App.app/contents/MacOS/x")));
  EXPECT_FALSE(chemins::bundle_resources(fs::path("/X/App.app/Contents/macos/x")));
  EXPECT_FALSE(chemins::bundle_resources(fs::path("MacOS/x")));
  EXPECT_FALSE(chemins::bundle_resources(std::nullopt));
  EXPECT_EQ(chemins::exe_dir(fs::path("/opt/k/kelvaro")), fs::path("/opt/k"));
  // A bare file name has no parent, so the folder is the empty path, the same answer as for an
  // unknown executable.
  EXPECT_EQ(chemins::exe_dir(fs::path("kelvaro")), fs::path(""));
  EXPECT_EQ(chemins::exe_dir(std::nullopt), fs::path(""));
  // The running test executable has a folder.
  EXPECT_FALSE(chemins::exe_dir().empty());
}

TEST(Folders, AssetsOrder) {
  // The first root that is present wins: asset root, then source folder, then executable folder.
  // "assets" is appended to whichever it is.
  EXPECT_EQ(chemins::assets_dir(std::string("/res"), std::string("/src"), "/exe"), fs::path("/res/assets"));
  EXPECT_EQ(chemins::assets_dir(std::nullopt, std::string("/src"), "/exe"), fs::path("/src/assets"));
  EXPECT_EQ(chemins::assets_dir(std::nullopt, std::nullopt, "/exe"), fs::path("/exe/assets"));
  ::setenv(chemins::ASSET_ROOT_VAR, "/res", 1);
  // Without arguments the roots come from the environment at each call, unlike DONNEES, so the
  // changes below take effect at once.
  EXPECT_EQ(chemins::assets_dir(), fs::path("/res/assets"));
  ::setenv(chemins::ASSET_ROOT_VAR, "\xff", 1);  // not UTF-8: as if unset
  ::setenv(chemins::SOURCE_DIR_VAR, "/src", 1);
  EXPECT_EQ(chemins::assets_dir(), fs::path("/src/assets"));
  ::unsetenv(chemins::ASSET_ROOT_VAR);
  ::unsetenv(chemins::SOURCE_DIR_VAR);
  // With both variables gone, the lookup falls through to the running executable's folder.
  EXPECT_EQ(chemins::assets_dir(), chemins::exe_dir() / "assets");
}

TEST(Folders, EnvTextRefusesBadUtf8) {
  ::setenv("KELVARO_TEST_ENV", "caf\xc3\xa9", 1);
  EXPECT_EQ(chemins::env_text("KELVARO_TEST_ENV"), std::string("caf\xc3\xa9"));
  // In order: a lead byte with nothing after it, an overlong form of "/", an encoded surrogate,
  // and a byte that UTF-8 never uses, placed between valid letters.
  for (const char* bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "a\xffz"}) {
    ::setenv("KELVARO_TEST_ENV", bad, 1);
    // The whole text is refused, not repaired, so a caller sees the same empty result as for an
    // unset variable.
    EXPECT_FALSE(chemins::env_text("KELVARO_TEST_ENV"));
  }
  ::unsetenv("KELVARO_TEST_ENV");
  EXPECT_FALSE(chemins::env_text("KELVARO_TEST_ENV"));
}

}  // namespace
