/*
 * Packs folders with write_zip, unpacks them with extract_zip and compares the trees, then feeds
 * extract_zip archives made by hand. make_archive writes those straight through libarchive, and
 * tree turns a folder into a set of relative names so that before and after can be compared in one
 * step. Two rules run through the extraction tests: a refused archive leaves the disk as it was,
 * and files already there aren't overwritten. The name rules, zip_path_excluded and
 * zip_entry_parts, are also tested on bare strings without files.
 */
#include "platform/zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <set>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Filled by position in the tables below, so the order of the fields matters: {"b", AE_IFREG, "",
// "", "/etc/passwd"} leaves data and link empty to reach hardlink. An empty link or hardlink means
// none is set.
struct Entry {
  std::string name;
  unsigned type = AE_IFREG;
  std::string data;
  std::string link;          // symlink target
  std::string hardlink;      // hard link target
};

// Builds an archive with libarchive's writer, hostile entries included.
void make_archive(const fs::path& path, const std::vector<Entry>& entries, bool tar = false) {
  archive* a = archive_write_new();
  if (tar) {
    archive_write_set_format_pax_restricted(a);
  } else {
    archive_write_set_format_zip(a);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& e : entries) {
    archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.name.c_str());
    archive_entry_set_filetype(en, e.type);
    archive_entry_set_perm(en, 0644);
    if (!e.link.empty()) archive_entry_set_symlink(en, e.link.c_str());
    if (!e.hardlink.empty()) archive_entry_set_hardlink(en, e.hardlink.c_str());
    if (e.type == AE_IFCHR) archive_entry_set_rdev(en, makedev(1, 3));
    // The size goes into the header, so it has to be set before archive_write_header; the data
    // follows afterwards, up to that length.
    archive_entry_set_size(en, static_cast<la_int64_t>(e.data.size()));
    ASSERT_EQ(archive_write_header(a, en), ARCHIVE_OK) << archive_error_string(a);
    if (!e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(en);
  }
  // Closing writes out the end of the archive, such as the zip's central directory.
  archive_write_close(a);
  archive_write_free(a);
}

// Lists what lies below root as relative names, folders with a trailing slash; a missing root
// gives the same empty set as an empty folder. The iterator doesn't descend into links to folders.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = it->path().lexically_relative(root).generic_string();
    // is_directory follows links, so a link to a folder needs the second test to be listed without
    // a slash.
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.insert(rel);
  }
  return out;
}

TEST(Zip, RoundTripLeavesOutExcludedNames) {
  TempDir dir;
  fs::path proj = dir / "parent/Mon projet";
  write_file(proj / "Mon projet.kelvaro", "{}");
  write_file(proj / "Mon projet.kelvaro.bak", "old");
  write_file(proj / "Mon projet.kelvaro.123-4.tmp", "partial");
  write_file(proj / "medias/clip été.mp4", std::string(300000, 'v'));
  write_file(proj / "medias/vignettes.png", "kept: only folders named vignettes go");
  write_file(proj / "vignettes/a.png", "thumb");
  write_file(proj / "medias/vignettes/b.png", "thumb");
  fs::create_directories(proj / "vide");
  // Expected to be missing from the unpacked tree below: links aren't packed.
  fs::create_symlink("/etc/passwd", proj / "lien");
  fs::path zip = dir / "out/partage.zip";
  fs::create_directories(zip.parent_path());
  ASSERT_TRUE(platform::write_zip(zip, dir / "parent", "Mon projet", {"*/vignettes", "*.bak", "*.tmp"}).ok());
  EXPECT_EQ(tree(dir / "out"), (std::set<std::string>{"partage.zip"}));  // no temporary left

  fs::path dest = dir / "dest";
  ASSERT_TRUE(platform::extract_zip(zip, dest).ok());
  EXPECT_EQ(tree(dest), (std::set<std::string>{"Mon projet/", "Mon projet/Mon projet.kelvaro", "Mon projet/medias/",
                                               "Mon projet/medias/clip été.mp4", "Mon projet/medias/vignettes.png",
                                               "Mon projet/vide/"}));
  EXPECT_EQ(read_file(dest / "Mon projet/medias/clip été.mp4"), std::string(300000, 'v'));
  EXPECT_EQ(read_file(dest / "Mon projet/Mon projet.kelvaro"), "{}");

  // Unpacking again over the same files never overwrites them.
  write_file(dest / "Mon projet/Mon projet.kelvaro", "changed");
  EXPECT_FALSE(platform::extract_zip(zip, dest).ok());
  EXPECT_EQ(read_file(dest / "Mon projet/Mon projet.kelvaro"), "changed");
}

TEST(Zip, ZipWrittenInsideTheFolderDoesNotContainItself) {
  TempDir dir;
  write_file(dir / "p/a.txt", "a");
  ASSERT_TRUE(platform::write_zip(dir / "p/p.zip", dir.path(), "p", {}).ok());
  fs::path dest = dir / "dest";
  ASSERT_TRUE(platform::extract_zip(dir / "p/p.zip", dest).ok());
  EXPECT_EQ(tree(dest), (std::set<std::string>{"p/", "p/a.txt"}));
}

TEST(Zip, WriteFailsCleanlyForAMissingFolder) {
  TempDir dir;
  EXPECT_FALSE(platform::write_zip(dir / "x.zip", dir.path(), "absent", {}).ok());
  EXPECT_TRUE(tree(dir.path()).empty());
}

TEST(Zip, ExclusionPatterns) {
  std::vector<std::string> p{"*/vignettes", "*.bak", "*.tmp"};
  EXPECT_TRUE(platform::zip_path_excluded("proj/vignettes", p));
  EXPECT_TRUE(platform::zip_path_excluded("proj/vignettes/a.png", p));
  EXPECT_TRUE(platform::zip_path_excluded("proj/a/vignettes/b/c.png", p));
  EXPECT_TRUE(platform::zip_path_excluded("proj/x.kelvaro.bak", p));
  EXPECT_TRUE(platform::zip_path_excluded("proj/medias/x.tmp", p));
  EXPECT_FALSE(platform::zip_path_excluded("proj/vignettes.png", p));
  EXPECT_FALSE(platform::zip_path_excluded("proj/mesvignettes/a.png", p));
  EXPECT_FALSE(platform::zip_path_excluded("proj/x.bak.png", p));
  EXPECT_FALSE(platform::zip_path_excluded("vignettes", p));
}

TEST(Zip, HostileArchivesAreRefusedAndChangeNothing) {
  // limits holds the greatest number of entries, then the greatest total size in bytes: {2, 1000}
  // refuses three one-byte files by count, {100, 4096} refuses one of 5000 bytes and also two of
  // 3000, which fit singly but make 6000 together.
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    bool tar = false;
    platform::ExtractLimits limits{};
  } cases[] = {
      {"parent", {{"ok.txt", AE_IFREG, "fine"}, {"../x", AE_IFREG, "evil"}}},
      {"parent deep", {{"a/b/../../../x", AE_IFREG, "evil"}}},
      {"backslash parent", {{"a\\..\\..\\x", AE_IFREG, "evil"}}},
      {"absolute", {{"/tmp/kelvaro-evil", AE_IFREG, "evil"}}},
      {"drive", {{"C:/x", AE_IFREG, "evil"}}},
      {"drive relative", {{"c:x.txt", AE_IFREG, "evil"}}},
      {"drive backslash", {{"D:\\x\\y", AE_IFREG, "evil"}}},
      {"symlink", {{"lien", AE_IFLNK, "", "/etc"}, {"lien/passwd", AE_IFREG, "evil"}}},
      {"symlink tar", {{"lien", AE_IFLNK, "", "../../.."}}, true},
      {"hardlink", {{"a", AE_IFREG, "x"}, {"b", AE_IFREG, "", "", "/etc/passwd"}}, true},
      {"device", {{"null", AE_IFCHR}}, true},
      {"fifo", {{"tube", AE_IFIFO}}, true},
      {"duplicate", {{"a.txt", AE_IFREG, "one"}, {"a.txt", AE_IFREG, "two"}}},
      {"too many", {{"1", AE_IFREG, "a"}, {"2", AE_IFREG, "b"}, {"3", AE_IFREG, "c"}}, false, {2, 1000}},
      {"too large", {{"big", AE_IFREG, std::string(5000, 'x')}}, false, {100, 4096}},
      {"too large in sum", {{"a", AE_IFREG, std::string(3000, 'x')}, {"b", AE_IFREG, std::string(3000, 'y')}},
       false, {100, 4096}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::path arc = dir / "in.zip";
    make_archive(arc, c.entries, c.tar);
    // Holds just in.zip. The destination's parent work doesn't exist yet either, so the comparison
    // after the call also catches an empty folder left behind, or an ok.txt that stayed although
    // ../x was refused.
    auto before = tree(dir.path());
    auto s = platform::extract_zip(arc, dir / "work/dest", c.limits);
    EXPECT_FALSE(s.ok()) << c.what;
    if (!s.ok()) {
      EXPECT_EQ(s.error().rfind("archive : ", 0), 0u) << s.error();
    }
    EXPECT_EQ(tree(dir.path()), before) << c.what;
  }
  // An absolute name would land outside the TempDir, where tree doesn't look.
  EXPECT_FALSE(fs::exists("/tmp/kelvaro-evil"));
}

TEST(Zip, LinkPlantedInTheDestinationIsNotFollowedAndPartialWorkIsUndone) {
  TempDir dir, outside;
  fs::path dest = dir / "dest";
  fs::create_directories(dest);
  fs::create_symlink(outside.path(), dest / "sub");
  fs::path arc = dir / "in.zip";
  // Two good entries come before the one that goes through the link, so there is something to undo
  // when it is refused.
  make_archive(arc, {{"a.txt", AE_IFREG, "first"}, {"new/b.txt", AE_IFREG, "b"}, {"sub/x.txt", AE_IFREG, "evil"}});
  EXPECT_FALSE(platform::extract_zip(arc, dest).ok());
  EXPECT_TRUE(tree(outside.path()).empty());
  EXPECT_EQ(tree(dest), (std::set<std::string>{"sub"}));  // a.txt and new/ were removed again
}

TEST(Zip, DotEntriesAndFolderEntriesAreHarmless) {
  TempDir dir;
  fs::path arc = dir / "in.zip";
  // "./" names the destination itself, and the "." and empty components inside names drop out, so
  // both files end up in the same a/.
  make_archive(arc, {{"./", AE_IFDIR}, {"./a/", AE_IFDIR}, {"./a/./b.txt", AE_IFREG, "b"}, {"a//c.txt", AE_IFREG, "c"}});
  ASSERT_TRUE(platform::extract_zip(arc, dir / "dest").ok());
  EXPECT_EQ(tree(dir / "dest"), (std::set<std::string>{"a/", "a/b.txt", "a/c.txt"}));
}

TEST(Zip, NotAnArchiveIsAnError) {
  TempDir dir;
  write_file(dir / "x.zip", "this is no zip");
  EXPECT_FALSE(platform::extract_zip(dir / "x.zip", dir / "dest").ok());
  EXPECT_FALSE(platform::extract_zip(dir / "missing.zip", dir / "dest").ok());
  EXPECT_FALSE(fs::exists(dir / "dest"));
}

}  // namespace

namespace {

// Names with ":", spaces, accents and "#" are ordinary names off Windows:
// whatever write_zip stores unpacks again, byte for byte.
TEST(Zip, EveryNameWrittenUnpacksAgain) {
  TempDir dir;
  const fs::path proj = dir / "parent" / "Soirée #3: live";
  const std::vector<std::string> files = {
      "medias/Intro: live.mp4", "medias/a:b/c:d.txt", "#1 piste#.wav", "été à l'œil ü.txt",
      "dossier avec  espaces/ fin .txt", "x:/y.txt",
  };
  for (const auto& f : files) write_file(proj / f, "contenu de " + f);
  const fs::path zip = dir / "partage.zip";
  ASSERT_TRUE(platform::write_zip(zip, dir / "parent", "Soirée #3: live", {}).ok());
  auto s = platform::extract_zip(zip, dir / "dest");
  ASSERT_TRUE(s.ok()) << s.error();
  // Both sides are relative to their own root, so equal sets mean no name was changed, added or
  // lost.
  EXPECT_EQ(tree(dir / "dest" / "Soirée #3: live"), tree(proj));
  for (const auto& f : files) EXPECT_EQ(read_file(dir / "dest" / "Soirée #3: live" / f), "contenu de " + f) << f;

  // A folder whose name reads as a drive would make a zip nobody can unpack:
  // it is refused when writing, and nothing is left behind.
  write_file(dir / "parent" / "C:projet" / "a.txt", "a");
  auto w = platform::write_zip(dir / "lecteur.zip", dir / "parent", "C:projet", {});
  EXPECT_FALSE(w.ok());
  EXPECT_FALSE(fs::exists(dir / "lecteur.zip"));
}

TEST(Zip, EntryNamesUnderBothRuleSets) {
  // The Windows rules add reserved names with or without an extension, trailing dots and spaces,
  // and characters such as ?, : and control codes. Without them a name is still refused when it is
  // absolute, when it has a ".." component or when it opens with a single letter and a colon.
  struct Case {
    const char* name;
    bool ok_here;     // without the Windows rules
    bool ok_windows;  // with them
  } cases[] = {
      {"projet/Intro: live.mp4", true, false},
      {"ab:c/d", true, false},        // two letters: not a drive
      {"projet/C:x", true, false},    // a drive only opens the first component
      {"C:x", false, false},
      {"z:", false, false},
      {"1:x", true, false},           // a digit is no drive letter
      {"a/#b#/c d", true, true},
      {"été/ü.txt", true, true},
      {"a/CON", true, false},
      {"a/con.txt", true, false},
      {"a/COM1.log", true, false},
      {"a/COM0.log", true, true},
      {"a/CONSOLE", true, true},
      {"a/fin.", true, false},
      {"a/fin ", true, false},
      {"a/q?.txt", true, false},
      {"a/t\\ab", true, true},      // a backslash separates
      {"a/\x01", true, false},
      {"a/../b", false, false},
      {"/abs", false, false},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    EXPECT_EQ(platform::zip_entry_parts(name, false).ok(), c.ok_here) << c.name;
    EXPECT_EQ(platform::zip_entry_parts(name, true).ok(), c.ok_windows) << c.name;
  }
  // The leading "." and the empty components vanish, the backslash splits a from b, and c:d stays
  // whole because a drive is sought in the first component only.
  auto parts = platform::zip_entry_parts("./a\\b//c:d/", false);
  ASSERT_TRUE(parts.ok());
  EXPECT_EQ(*parts, (std::vector<std::string>{"a", "b", "c:d"}));
}

}  // namespace
