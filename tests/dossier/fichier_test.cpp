/*
 * Checks how project files reach the disk: whole-file replacement with a backup, copies that never
 * overwrite another file, and grouped copies published together. The single-file functions take
 * effect at once. Copies instead works in two steps: staging makes temporary files and hands out
 * tickets, then publish syncs them, gives them their names and makes each ticket's path available.
 * Most tests end by comparing a folder's exact contents, so a leftover temporary file fails them
 * too.
 */
#include "dossier/fichier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "dossier/chemin.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Lists one level only, with files, folders and links alike. Comparing the whole set is what shows
// that no temporary or unexpected backup stayed behind.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// The backup holds the content just before the latest write, not the first one: after "one", "two"
// and an empty write it reads "two". A first write has nothing to save, so it makes no backup.
// Empty content is a normal write and still replaces the file.
TEST(WriteAtomic, FirstWriteCreatesFoldersSecondKeepsABackup) {
  TempDir dir;
  fs::path target = dir / "a/b/kelvaro.json";
  ASSERT_TRUE(dossier::write_atomic(target, "one").ok());
  EXPECT_EQ(read_file(target), "one");
  EXPECT_EQ(names(dir / "a/b"), (std::set<std::string>{"kelvaro.json"}));

  ASSERT_TRUE(dossier::write_atomic(target, "two").ok());
  EXPECT_EQ(read_file(target), "two");
  EXPECT_EQ(read_file(dir / "a/b/kelvaro.json.bak"), "one");
  EXPECT_EQ(names(dir / "a/b"), (std::set<std::string>{"kelvaro.json", "kelvaro.json.bak"}));

  ASSERT_TRUE(dossier::write_atomic(target, "").ok());
  EXPECT_EQ(read_file(target), "");
  EXPECT_EQ(read_file(dir / "a/b/kelvaro.json.bak"), "two");
  EXPECT_EQ(dossier::backup_path("x/p.kelvaro"), fs::path("x/p.kelvaro.bak"));
}

// The new content arrives in a new file, which would otherwise get default permissions. 0600 is
// narrower than the usual default, so losing it would show.
TEST(WriteAtomic, KeepsThePermissionsOfTheReplacedFile) {
  TempDir dir;
  fs::path target = dir / "f.txt";
  write_file(target, "old");
  ::chmod(target.c_str(), 0600);
  ASSERT_TRUE(dossier::write_atomic(target, "new").ok());
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The two cases fail at different stages: the first can't create the parent folder, the second
// gets as far as the rename. The closing comparison also rules out a "folder.bak".
TEST(WriteAtomic, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempDir dir;
  // The parent "folder" is a file.
  write_file(dir / "plain", "x");
  EXPECT_FALSE(dossier::write_atomic(dir / "plain/kelvaro.json", "y").ok());
  EXPECT_EQ(read_file(dir / "plain"), "x");
  // The target is a folder: the final rename fails.
  fs::create_directories(dir / "folder/inside");
  auto s = dossier::write_atomic(dir / "folder", "y");
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(fs::is_directory(dir / "folder/inside"));
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"plain", "folder"}));
}

TEST(WriteAtomic, ALeftoverTemporaryNameIsNeitherReusedNorWrittenThrough) {
  // Another writer's (or a crashed run's) "kelvaro.json.tmp": a link to a
  // file elsewhere, and a folder. Writing must not truncate through the link
  // nor fail on the folder.
  TempDir dir, elsewhere;
  write_file(elsewhere / "precious.txt", "keep me");
  fs::create_directories(dir / "a");
  fs::create_symlink(elsewhere / "precious.txt", dir / "a/kelvaro.json.tmp");
  ASSERT_TRUE(dossier::write_atomic(dir / "a/kelvaro.json", "new").ok());
  EXPECT_EQ(read_file(dir / "a/kelvaro.json"), "new");
  EXPECT_EQ(read_file(elsewhere / "precious.txt"), "keep me");
  // The leftover link is still there: the writer works around a foreign temporary name and doesn't
  // clean it up.
  EXPECT_EQ(names(dir / "a"), (std::set<std::string>{"kelvaro.json", "kelvaro.json.tmp"}));

  fs::create_directories(dir / "b/x.kelvaro.tmp");
  ASSERT_TRUE(dossier::write_atomic(dir / "b/x.kelvaro", "p").ok());
  EXPECT_EQ(read_file(dir / "b/x.kelvaro"), "p");
}

// Each content is one character repeated 20000 times, so a mixture of two writes shows as a second
// character and a partial one as a wrong size. The first write happens before the threads start,
// so the reader has a file from the beginning.
TEST(WriteAtomic, EightConcurrentWritersAlwaysLeaveOneWholeFile) {
  TempDir dir;
  fs::path target = dir / "shared.json";
  ASSERT_TRUE(dossier::write_atomic(target, std::string(20000, '0')).ok());
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  // A reader sees either an old or a new content, never a mixture.
  std::thread reader([&] {
    while (!done) {
      std::string got = read_file(target);
      // The size test comes first, so got[0] is read only when there are 20000 bytes. It also
      // counts an empty or shortened target as torn, so the old file must stay in place until the
      // new one replaces it.
      if (got.size() != 20000 || got.find_first_not_of(got[0]) != std::string::npos) ++torn;
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the thread runs; the rest can be
    // references, since the threads are joined before those variables go away.
    writers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        if (!dossier::write_atomic(target, std::string(20000, static_cast<char>('A' + t)))) ++failures;
      }
    });
  }
  for (auto& w : writers) w.join();
  // Set only after the writers are joined, so the reader keeps checking through all 320 writes.
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  std::string last = read_file(target);
  ASSERT_EQ(last.size(), 20000u);
  EXPECT_EQ(last.find_first_not_of(last[0]), std::string::npos);
  // The backup is replaced under the same contention, so it must be whole as well, though whose
  // content it holds is left open.
  std::string bak = read_file(dir / "shared.json.bak");
  ASSERT_EQ(bak.size(), 20000u);
  EXPECT_EQ(bak.find_first_not_of(bak[0]), std::string::npos);
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"shared.json", "shared.json.bak"}));
}

// lock_for hands back a held lock, and its mutex address shows which place it guards. Two
// spellings of one path must share a mutex, or two writers could work on the same file at once;
// different files must not block each other.
TEST(WriteAtomic, OneLockPerPlaceWhateverTheSpelling) {
  TempDir dir;
  auto a = dossier::lock_for(dir / "x/kelvaro.json");
  auto b = dossier::lock_for(dir / "x/../x/./kelvaro.json");  // recursive: same thread may hold it twice
  EXPECT_EQ(a.mutex(), b.mutex());
  auto c = dossier::lock_for(dir / "x/other.json");
  EXPECT_NE(a.mutex(), c.mutex());
  // Another thread has to wait for it.
  bool got = true;
  // The attempt has to run on another thread, because a recursive mutex would let this one in
  // again. got starts as true, so only a refused lock can turn it false.
  std::thread([&] { got = std::unique_lock(*a.mutex(), std::try_to_lock).owns_lock(); }).join();
  EXPECT_FALSE(got);
  // A caller holding the lock can still write through write_atomic.
  EXPECT_TRUE(dossier::write_atomic(dir / "x/kelvaro.json", "{}").ok());
}

// Candidates are tried in order: "clip.mp4" and "clip (2).mp4" hold other bytes, so the copy
// becomes "clip (3).mp4". On the second call that name matches the source and is returned without
// a new copy.
TEST(CopyUnique, NumbersClashesAndReusesSameBytes) {
  TempDir dir;
  write_file(dir / "src/clip.mp4", "new clip");
  write_file(dir / "dest/clip.mp4", "other clip");
  write_file(dir / "dest/clip (2).mp4", "third clip");
  auto r = dossier::copy_unique(dir / "dest", dir / "src/clip.mp4");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, dir / "dest/clip (3).mp4");
  EXPECT_EQ(read_file(*r), "new clip");
  // Again: the identical copy is reused, nothing new appears.
  auto again = dossier::copy_unique(dir / "dest", dir / "src/clip.mp4");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, dir / "dest/clip (3).mp4");
  EXPECT_EQ(names(dir / "dest"), (std::set<std::string>{"clip.mp4", "clip (2).mp4", "clip (3).mp4"}));
  // Same size, other bytes: not reused.
  write_file(dir / "src2/clip.mp4", "NEW CLIP");
  auto other = dossier::copy_unique(dir / "dest", dir / "src2/clip.mp4");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(*other, dir / "dest/clip (4).mp4");
}

// The number goes before the last dot of the name. A leading dot doesn't start an extension, so
// ".hidden" gets its number at the end, while a trailing dot counts as an empty extension:
// "point." becomes "point (2).".
TEST(CopyUnique, NamesOfHiddenAndMultiDotFiles) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* first;
    const char* second;
  } cases[] = {
      {".hidden", ".hidden", ".hidden (2)"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar (2).gz"},
      {"noext", "noext", "noext (2)"},
      {"point.", "point.", "point (2)."},
  };
  for (const auto& c : cases) {
    // Each row has a destination of its own, so numbering starts afresh.
    fs::path dest = dir / (std::string("d-") + c.name);
    write_file(dir / "s1" / c.name, "one");
    write_file(dir / "s2" / c.name, "two");
    auto a = dossier::copy_unique(dest, dir / "s1" / c.name);
    auto b = dossier::copy_unique(dest, dir / "s2" / c.name);
    ASSERT_TRUE(a.ok() && b.ok()) << c.name;
    EXPECT_EQ(a->filename(), c.first);
    EXPECT_EQ(b->filename(), c.second);
  }
}

// The name already taken in the folder is the source itself, so its own path comes back and no "x
// (2).png" appears.
TEST(CopyUnique, OntoItselfCopiesNothing) {
  TempDir dir;
  write_file(dir / "p/x.png", "img");
  auto r = dossier::copy_unique(dir / "p", dir / "p/x.png");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, dir / "p/x.png");
  EXPECT_EQ(names(dir / "p"), (std::set<std::string>{"x.png"}));
}

// The link points to a regular file and is refused all the same, so the check must look at the
// link and not at its target. The error is just the source path with forward slashes, for the
// caller to put into a message.
TEST(CopyUnique, RefusesMissingSourcesFoldersAndLinks) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  write_file(dir / "real", "x");
  fs::create_symlink(dir / "real", dir / "link");
  for (auto src : {dir / "missing.png", dir / "folder", dir / "link"}) {
    auto r = dossier::copy_unique(dir / "dest", src);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), dossier::slashes(src));
  }
}

// Two races run side by side. Different files with one name must end under eight different names
// in "dest", while a single shared source must end as one file in "dest2". Choosing a name and
// taking it therefore can't be two separate steps that another thread can slip between.
TEST(CopyUnique, ConcurrentImportsNeverOverwriteEachOther) {
  TempDir dir;
  constexpr int kThreads = 8;
  // The contents differ only in their last digit and have equal sizes, so telling them apart takes
  // a comparison of bytes.
  for (int t = 0; t < kThreads; ++t) write_file(dir / ("s" + std::to_string(t)) / "clip.mp4", "content " + std::to_string(t));
  write_file(dir / "same/clip.mp4", "shared content");
  std::vector<std::thread> threads;
  // Both vectors get their full size here and each thread writes only its own index, so they need
  // no lock.
  std::vector<fs::path> got(kThreads), same(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto r = dossier::copy_unique(dir / "dest", dir / ("s" + std::to_string(t)) / "clip.mp4");
      if (r) got[t] = *r;
      auto s = dossier::copy_unique(dir / "dest2", dir / "same/clip.mp4");
      if (s) same[t] = *s;
    });
  }
  for (auto& th : threads) th.join();
  // A single failed copy would leave one empty path, which still counts as distinct; reading each
  // file back below catches that.
  std::set<fs::path> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(read_file(got[t]), "content " + std::to_string(t));
  EXPECT_EQ(names(dir / "dest").size(), static_cast<std::size_t>(kThreads));  // no temporary left
  // One source copied eight times at once gives one copy.
  EXPECT_EQ(names(dir / "dest2"), (std::set<std::string>{"clip.mp4"}));
  for (const auto& s : same) EXPECT_EQ(s, dir / "dest2/clip.mp4");
}

// "As passed" means the caller's own spelling: backslashes and relative form are kept, even though
// the inside test has to see through both.
TEST(IntoMedias, FileInsideTheProjectComesBackAsPassed) {
  TempDir dir;
  fs::path proj = dir / "proj";
  write_file(proj / "medias/a.png", "a");
  auto r = dossier::into_medias(proj, proj / "medias/a.png");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, proj / "medias/a.png");
  // The same file written with "\" is recognised as inside (pure path logic).
  fs::path odd = fs::path(proj.string() + "\\medias\\a.png");
  auto r2 = dossier::into_medias(proj, odd);
  ASSERT_TRUE(r2.ok());
  EXPECT_EQ(*r2, odd);
  // A relative path that lies inside, given against the working folder.
  fs::path old = fs::current_path();
  fs::current_path(dir.path());
  auto r3 = dossier::into_medias(proj, "proj/medias/a.png");
  // The working folder belongs to the whole process, so it is put back before an assertion can
  // leave the test.
  fs::current_path(old);
  ASSERT_TRUE(r3.ok());
  EXPECT_EQ(*r3, fs::path("proj/medias/a.png"));
  EXPECT_EQ(names(proj / "medias"), (std::set<std::string>{"a.png"}));
}

TEST(IntoMedias, OutsideFileIsCopiedIntoMedias) {
  TempDir dir;
  write_file(dir / "elsewhere/b.png", "b");
  auto r = dossier::into_medias(dir / "proj", dir / "elsewhere/b.png");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, dir / "proj/medias/b.png");
  EXPECT_EQ(read_file(*r), "b");
  // A sibling folder whose name starts like the project's is outside.
  write_file(dir / "proj2/c.png", "c");
  auto s = dossier::into_medias(dir / "proj", dir / "proj2/c.png");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(*s, dir / "proj/medias/c.png");
}

// The side-car travels with the model but never replaces one already in the project: "p2" keeps
// its "mine" file although the source has another. A missing side-car is not an error, whereas a
// missing model is.
TEST(ImportModel, CopiesTheSidecarOnlyWhenTheCopyHasNone) {
  TempDir dir;
  write_file(dir / "m/robot.glb", "glb");
  write_file(dir / "m/robot.react.json", "{\"src\":1}");
  auto r = dossier::import_model(dir / "p1", dir / "m/robot.glb");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, dir / "p1/medias/robot.glb");
  EXPECT_EQ(read_file(dir / "p1/medias/robot.react.json"), "{\"src\":1}");

  write_file(dir / "p2/medias/robot.react.json", "{\"mine\":1}");
  auto r2 = dossier::import_model(dir / "p2", dir / "m/robot.glb");
  ASSERT_TRUE(r2.ok());
  EXPECT_EQ(read_file(dir / "p2/medias/robot.react.json"), "{\"mine\":1}");
  EXPECT_EQ(names(dir / "p2/medias"), (std::set<std::string>{"robot.glb", "robot.react.json"}));

  // A model already inside the project: nothing copied.
  auto r3 = dossier::import_model(dir / "p1", dir / "p1/medias/robot.glb");
  ASSERT_TRUE(r3.ok());
  EXPECT_EQ(*r3, dir / "p1/medias/robot.glb");
  EXPECT_EQ(names(dir / "p1/medias"), (std::set<std::string>{"robot.glb", "robot.react.json"}));

  // No side-car at the source: only the model; a missing model fails.
  write_file(dir / "m/plain.glb", "g");
  ASSERT_TRUE(dossier::import_model(dir / "p3", dir / "m/plain.glb").ok());
  EXPECT_EQ(names(dir / "p3/medias"), (std::set<std::string>{"plain.glb"}));
  EXPECT_FALSE(dossier::import_model(dir / "p3", dir / "m/none.glb").ok());
  EXPECT_EQ(dossier::plain_sidecar("/a/b/robot.glb"), "/a/b/robot.react.json");
}

// Works on text alone. Only a dot in the last component counts, so "b.d" is left alone, and names
// such as ".cache" and ".." are kept whole before the suffix is added. An empty name gives just
// ".react.json", and backslashes come out as slashes.
TEST(PlainSidecar, ReplacesTheNamesExtensionOnly) {
  const std::pair<const char*, const char*> rows[] = {
      {"/a/b/robot.glb", "/a/b/robot.react.json"},    {"/a/b.d/robot", "/a/b.d/robot.react.json"},
      {"/a/archive.tar.gz", "/a/archive.tar.react.json"}, {"/a/.cache", "/a/.cache.react.json"},
      {"/a/point.", "/a/point.react.json"},           {"/a/..", "/a/...react.json"},
      {"/a/", "/a/.react.json"},                       {"robot.GLB", "robot.react.json"},
      {"C:\\m\\robot.glb", "C:/m/robot.react.json"},
  };
  for (const auto& [model, want] : rows) EXPECT_EQ(dossier::plain_sidecar(model), want) << model;
}

// Every file below a folder, relative, with its bytes.
std::map<std::string, std::string> tree(const fs::path& folder) {
  // Folders are not recorded, so an empty leftover folder wouldn't show here; names() covers that.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = read_file(e.path());
  return out;
}

// A group of copies of three kinds into one project: two plain files (one
// with a side-car) and a model with external files in a folder of its own.
struct Group {
  // dir comes first because members are initialised in declaration order and project is built from
  // it.
  TempDir dir;
  fs::path project = dir / "projet", medias = project / "medias";
  // The paths publishing must create, relative to medias. The model's folder is called "danse"
  // after the model file, not "m" after its source folder.
  const std::vector<std::string> finals{"clip.mp4", "robot.glb", "robot.react.json", "danse/danse.gltf",
                                        "danse/danse.bin", "danse/tex/peau.png"};
  Group() {
    write_file(dir / "ailleurs/clip.mp4", "clip");
    write_file(dir / "ailleurs/robot.glb", "glb");
    write_file(dir / "ailleurs/robot.react.json", "{}");
    write_file(dir / "ailleurs/m/danse.gltf", "gltf");
    write_file(dir / "ailleurs/m/danse.bin", "bin");
    write_file(dir / "ailleurs/m/tex/peau.png", "png");
    fs::create_directories(project);
  }
  // Also looks for the bare "danse" folder, so a model folder that was named before its files
  // arrived counts as published.
  bool any_final() const {
    for (const std::string& f : finals)
      if (fs::exists(medias / f)) return true;
    return fs::exists(medias / "danse");
  }
  // Stages the three copies without publishing them. Tests rely on the positions: 0 is the clip, 1
  // the robot with its side-car, 2 the model with its external files.
  std::vector<dossier::Copies::Ticket> stage(dossier::Copies& copies) const {
    // The external files are given relative to the model's folder, and that layout, "tex"
    // included, is kept in the copy.
    const dossier::ExternalsOf externals = [](const fs::path&) {
      return std::vector<std::string>{"danse.bin", "tex/peau.png"};
    };
    std::vector<dossier::Copies::Ticket> t;
    // A braced list is evaluated left to right, so the copies are staged in this order; the
    // failing-sync test counts on it.
    for (auto r : {copies.into_medias(project, dir / "ailleurs/clip.mp4"),
                   copies.import_model(project, dir / "ailleurs/robot.glb"),
                   copies.import_model(project, dir / "ailleurs/m/danse.gltf", dossier::plain_sidecar, externals)}) {
      EXPECT_TRUE(r) << r.error();
      // A failed staging still adds an entry, which keeps the later positions right.
      t.push_back(r ? *r : 0);
    }
    return t;
  }
};

TEST(Copies, NothingIsNamedBeforeEveryCopyIsOnTheDiskThenTheFoldersAreSynced) {
  Group g;
  struct Seen {
    fs::path path;
    bool folder, any_final;
  };
  std::vector<Seen> seen;
  // The hook stands in the place of the sync and notes, at the moment of each call, whether a
  // final name is already visible. It then passes on to to_disk, so the real sync still happens.
  dossier::Copies copies([&](int fd, const fs::path& p) {
    seen.push_back({p, fs::is_directory(p), g.any_final()});
    return dossier::Copies::to_disk(fd, p);
  });
  const auto tickets = g.stage(copies);
  // Made whole, still under their temporary names.
  EXPECT_FALSE(g.any_final());
  // Staging syncs nothing; the waiting is all left to publish.
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(copies.publish());
  EXPECT_EQ(copies.path(tickets[0]), g.medias / "clip.mp4");
  EXPECT_EQ(copies.path(tickets[1]), g.medias / "robot.glb");
  EXPECT_EQ(copies.path(tickets[2]), g.medias / "danse" / "danse.gltf");
  EXPECT_EQ(tree(g.medias), (std::map<std::string, std::string>{{"clip.mp4", "clip"},
                                                                {"robot.glb", "glb"},
                                                                {"robot.react.json", "{}"},
                                                                {"danse/danse.gltf", "gltf"},
                                                                {"danse/danse.bin", "bin"},
                                                                {"danse/tex/peau.png", "png"}}));
  // Six files' bytes and the model folder's two folders, all before any
  // name; then "medias" once, which holds every new name.
  std::size_t files = 0, before = 0;
  for (const Seen& s : seen) {
    if (!s.any_final) ++before;
    if (!s.folder) {
      ++files;
      EXPECT_FALSE(s.any_final) << s.path;
      EXPECT_NE(s.path.string().find(".tmp"), std::string::npos) << s.path;  // a temporary name
    }
  }
  EXPECT_EQ(files, 6u);
  // Six files plus the temporary model folder and its "tex" folder make eight syncs before the
  // first name.
  EXPECT_EQ(before, 8u);
  ASSERT_FALSE(seen.empty());
  // A rename lasts through a crash only once the folder holding the name is synced, so medias has
  // to come after the renames.
  EXPECT_EQ(seen.back().path, g.medias);
  EXPECT_TRUE(seen.back().any_final);
}

// A failed sync drops the whole group, including copies whose own sync had succeeded. The side-car
// belongs to the robot's ticket, so calls 2 and 3 both point to ticket 1; calls 4 to 8 are the
// model's three files and two folders, so call 5 points to ticket 2.
TEST(Copies, ASyncThatFailsNamesNothingAndLeavesNoTemporaryFile) {
  // The n-th sync fails: the clip's, the robot's, its side-car's, one of the model folder's.
  const struct {
    int fail_at;
    std::size_t ticket;  // the copy the failure is told against
  } rows[] = {{1, 0}, {2, 1}, {3, 1}, {5, 2}};
  for (const auto& row : rows) {
    Group g;
    int calls = 0;
    dossier::Copies copies([&](int fd, const fs::path& p) -> core::Status {
      // Counting calls makes exactly one sync fail; the others go through to the disk as usual.
      if (++calls == row.fail_at) return core::err("Erreur d'entrée/sortie");
      return dossier::Copies::to_disk(fd, p);
    });
    const auto tickets = g.stage(copies);
    auto done = copies.publish();
    ASSERT_FALSE(done) << row.fail_at;
    // The system's reason must survive inside the message that publish builds.
    EXPECT_NE(done.error().find("Erreur d'entrée/sortie"), std::string::npos) << done.error();
    EXPECT_EQ(copies.failed(), tickets[row.ticket]) << row.fail_at;
    EXPECT_FALSE(g.any_final()) << row.fail_at;
    EXPECT_TRUE(names(g.medias).empty()) << row.fail_at;  // no temporary either
    // No ticket may give a path after a failure, or a caller could store the name of a file that
    // doesn't exist.
    for (auto t : tickets) EXPECT_TRUE(copies.path(t).empty());
  }
}

// Unlike a failed sync, a copy that fails while it is being staged affects only itself: the small
// file staged before it can still be published.
TEST(Copies, ACopyCutShortHalfWayLeavesNothingUnderItsName) {
  TempDir dir;
  write_file(dir / "a/petit.mp4", std::string(1000, 'p'));
  write_file(dir / "a/gros.mp4", std::string(256 * 1024, 'g'));
  fs::create_directories(dir / "dest");
  {
    // The sources are written before the limit applies, since the large one, 256 KiB, is four
    // times over it. The 1000-byte file fits, and the large copy breaks off part of the way
    // through.
    testing_support::FileSizeLimit limit(64 * 1024);
    auto alone = dossier::copy_unique(dir / "dest", dir / "a/gros.mp4");
    EXPECT_FALSE(alone);
    EXPECT_TRUE(names(dir / "dest").empty());
    // In a group: the copy before stays (whole, named), the cut one is nowhere.
    dossier::Copies copies;
    auto small = copies.copy_unique(dir / "dest", dir / "a/petit.mp4");
    ASSERT_TRUE(small);
    EXPECT_FALSE(copies.copy_unique(dir / "dest", dir / "a/gros.mp4"));
    ASSERT_TRUE(copies.publish());
    EXPECT_EQ(copies.path(*small), dir / "dest/petit.mp4");
  }
  EXPECT_EQ(tree(dir / "dest"), (std::map<std::string, std::string>{{"petit.mp4", std::string(1000, 'p')}}));
  EXPECT_EQ(names(dir / "dest"), (std::set<std::string>{"petit.mp4"}));
}

// Destroying an unpublished group has to remove its temporary files, so a caller can give up by
// simply leaving the scope.
TEST(Copies, AGroupDroppedUnpublishedLeavesNothing) {
  Group g;
  {
    dossier::Copies copies;
    (void)g.stage(copies);
    // Without this check the test would also pass if staging had written nothing at all.
    EXPECT_FALSE(names(g.medias).empty());  // the temporaries
  }
  EXPECT_TRUE(names(g.medias).empty());
}

// The final name is settled in publish, not when the copy is staged. With other bytes in the way
// the copy moves on to "clip (2).mp4"; with the same bytes the existing file is used and the
// temporary one disappears, leaving one file.
TEST(Copies, ANameTakenWhileTheGroupWaitedMovesTheCopyOnOrReusesTheSameBytes) {
  for (bool same : {false, true}) {
    TempDir dir;
    write_file(dir / "a/clip.mp4", "clip");
    dossier::Copies copies;
    auto t = copies.copy_unique(dir / "dest", dir / "a/clip.mp4");
    ASSERT_TRUE(t);
    write_file(dir / "dest/clip.mp4", same ? "clip" : "autre");  // someone else's, meanwhile
    ASSERT_TRUE(copies.publish());
    EXPECT_EQ(copies.path(*t), dir / (same ? "dest/clip.mp4" : "dest/clip (2).mp4")) << same;
    EXPECT_EQ(read_file(copies.path(*t)), "clip");
    // The other writer's file must keep its content in both cases.
    EXPECT_EQ(read_file(dir / "dest/clip.mp4"), same ? "clip" : "autre");
    EXPECT_EQ(names(dir / "dest").size(), same ? 1u : 2u);
  }
}

// A path counts as present only if it is a regular file itself: the folder and the link are
// reported, although the link's target exists. "gone" is passed twice and listed once, and an
// empty path is reported as an empty string.
TEST(MissingFiles, ListsAbsentFoldersAndLinksOnceSorted) {
  TempDir dir;
  write_file(dir / "ok.png", "x");
  fs::create_directories(dir / "now_a_folder");
  fs::create_symlink(dir / "ok.png", dir / "link.png");
  std::string ok = (dir / "ok.png").string(), gone = (dir / "gone.png").string(),
              folder = (dir / "now_a_folder").string(), link = (dir / "link.png").string(),
              zed = (dir / "zz.png").string();
  auto got = dossier::missing_files({zed, ok, gone, folder, gone, link, ""});
  std::vector<std::string> want{"", gone, link, folder, zed};
  // Sorted here because the result is compared in order, and the order depends on the full paths.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

}  // namespace
