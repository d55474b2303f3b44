/*
 * Checks how source keys are named and given a default halo, and how a folder scan turns files
 * into source items. A key is a string whose prefix, such as "proc:" or "video:", decides how it
 * is treated; model files have a bare path as their key. The table of kinds and the interface
 * language are global, so the fixture registers the library kinds before each test, and a test
 * that changes either one sets it again before it ends. The scan tests build real folders in a
 * temporary directory.
 */
#include "project/sources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "i18n/i18n.h"
#include "kinds.h"
#include "support/temp_dir.h"

using namespace project;
namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

class Sources : public ::testing::Test {
protected:
  void SetUp() override { ptest::register_library_kinds(); }
};

TEST_F(Sources, KindTableIsTheLibraryThenTheGalaxy) {
  const auto& kinds = proc_kinds();
  // 74 library kinds plus the galaxy, which proc_kinds() adds at the end; a library of one kind
  // therefore gives a size of 2 further down.
  ASSERT_EQ(kinds.size(), 75u);
  EXPECT_EQ(kinds.front(), (KindName{"relief", "Relief"}));
  EXPECT_EQ(kinds[20], (KindName{"cordes", "Cordes"}));
  EXPECT_EQ(kinds[73], (KindName{"esp-rubans", "Tubes entrelacés"}));
  EXPECT_EQ(kinds.back(), (KindName{"galaxie", "Galaxie"}));
  const std::regex grammar("[a-z0-9-]+");
  for (const KindName& k : kinds) {
    EXPECT_TRUE(std::regex_match(std::string(k.id), grammar)) << k.id;
    EXPECT_EQ(proc_name("proc:" + std::string(k.id)), k.name);
  }
  // A reference taken before a new table stays readable.
  const std::vector<KindName>& before = proc_kinds();
  set_library_kinds({{"seul", "Seul"}});
  // The old table must survive its replacement: callers may still hold a reference to it, and it
  // has to keep its 75 entries rather than be refilled in place.
  EXPECT_EQ(before.size(), 75u);
  EXPECT_EQ(proc_kinds().size(), 2u);
  ptest::register_library_kinds();
}

TEST_F(Sources, Labels) {
  struct Row {
    const char* key;
    std::string label;
  };
  // An unknown kind gives its whole key back. For paths, both slash and backslash separate, the
  // leading dot of ".cache" does not start an extension, and a path that ends in a slash is
  // returned unchanged.
  const Row rows[] = {
      {"proc:cordes", std::string(i18n::tr("Cordes"))},
      {"proc:galaxie", std::string(i18n::tr("Galaxie"))},
      {"proc:inconnu", "proc:inconnu"},
      {"proc:", "proc:"},
      {"proc", "proc"},
      {"/m/modeles/robot.glb", "robot"},
      {"set #2\\robot.glb", "robot"},
      {"video:/m/clip.mp4", "clip"},
      {"video:", ""},
      {"camera:Webcam HD", "Webcam HD"},
      {"window:Terminal", "Terminal"},
      {"screen:Écran 2|0|0|1920|1080", i18n::tr_args("Écran {n}", {{"n", "2"}})},
      {"screen:a|1|2", "a"},
      {"/m/.cache", ".cache"},
      {"/m/dossier/", "/m/dossier/"},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(source_label(r.key), r.label) << r.key;
  EXPECT_EQ(proc_name("galaxie"), std::nullopt);
  EXPECT_EQ(proc_name("proc:Galaxie"), std::nullopt);
}

TEST_F(Sources, LabelsFollowTheInterfaceLanguage) {
  i18n::LANGUE = i18n::EN;
  EXPECT_EQ(source_label("proc:cordes"), "Strings");
  EXPECT_EQ(screen_label("Écran 3"), "Screen 3");
  // The language is a global, so leaving it at EN would change the labels seen by later tests.
  i18n::LANGUE = i18n::FR;
  EXPECT_EQ(source_label("proc:cordes"), "Cordes");
  EXPECT_EQ(screen_label("Écran 3"), "Écran 3");
  EXPECT_EQ(screen_label("HDMI-1"), "HDMI-1");
}

TEST_F(Sources, DefaultHaloAndMediaSource) {
  struct Row {
    const char* key;
    float halo;
  };
  const Row rows[] = {{"proc:galaxie", 0.4f}, {"proc:x", 0.4f},        {"/m/robot.glb", 0.25f},
                      {"camera:x", 0.0f},     {"video:/a.mp4", 0.0f},  {"screen:Écran 1|0|0|1|1", 0.0f},
                      {"window:", 0.0f},      {"proc", 0.25f},         {"", 0.25f}};
  for (const Row& r : rows) EXPECT_EQ(default_halo(r.key), r.halo) << r.key;
  EXPECT_EQ(media_source("video", "/a.mp4"), "video:/a.mp4");
  EXPECT_EQ(media_source("modele", "/a.glb"), "/a.glb");
  // Only the exact word "video" adds the prefix; other spellings leave the path bare, as for a
  // model.
  EXPECT_EQ(media_source("Video", "/a.mp4"), "/a.mp4");
}

TEST_F(Sources, OwnFolders) {
  // Folders are matched in their joined form, with " / " between levels: "medias" itself or a
  // start of "medias / " counts as inside, so "medias /x" does not.
  for (const char* inside : {"medias", "medias / x", "vignettes", "vignettes / a / b"}) EXPECT_FALSE(outside_own_folders(inside)) << inside;
  for (const char* outside : {"", "mediasx", "medias /x", "x / medias", "Medias", "vignettes2"})
    EXPECT_TRUE(outside_own_folders(outside)) << outside;
}

std::vector<std::string> keys_of(const std::vector<SourceItem>& items) {
  std::vector<std::string> out;
  for (const SourceItem& i : items) out.push_back(i.key);
  return out;
}

TEST_F(Sources, ScanFindsModelsAndVideosInPathOrder) {
  TempDir t;
  const fs::path root = t.path();
  write_file(root / "model.GLB", "x");
  write_file(root / "b" / "clip.Mp4", "x");
  write_file(root / "b" / "notes.txt", "x");
  write_file(root / "a" / "Templates" / "caché.glb", "x");
  write_file(root / "a" / "templates" / "vu.gltf", "x");
  write_file(root / "Templates" / "caché.glb", "x");
  write_file(root / "a" / "z.avi", "x");
  write_file(root / "sans_extension", "x");
  write_file(root / "glb", "x");
  fs::create_directory(root / "dossier.glb");
  std::vector<SourceItem> items;
  scan_models(root, root, items);
  const std::string r = root.string();
  // The order follows the path and not the key: sorted by key, the "video:" entries would come
  // after model.GLB. Folders named "Templates" are skipped at both depths, but lowercase
  // "templates" is scanned.
  EXPECT_EQ(keys_of(items), (std::vector<std::string>{r + "/a/templates/vu.gltf", "video:" + r + "/a/z.avi",
                                                      "video:" + r + "/b/clip.Mp4", r + "/model.GLB"}));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].folder, "a / templates");
  EXPECT_EQ(items[0].label, "vu");
  EXPECT_EQ(items[0].kind, SourceKind::Model);
  EXPECT_EQ(items[2].folder, "b");
  EXPECT_EQ(items[2].kind, SourceKind::Video);
  EXPECT_EQ(items[2].label, "clip");
  EXPECT_EQ(items[3].folder, "");

  std::vector<SourceItem> sub;
  // The folder stays relative to the first argument, so it is "b" here and not empty.
  scan_models(root, root / "b", sub);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].folder, "b");
  std::vector<SourceItem> none;
  scan_models(root, root / "absent", none);
  scan_models(root, root / "model.GLB", none);
  EXPECT_TRUE(none.empty());
}

TEST_F(Sources, ScanFollowsNoLinkAndStopsAtItsBounds) {
  TempDir t;
  const fs::path root = t.path();
  write_file(root / "outside" / "far.glb", "x");
  fs::create_directories(root / "p" / "loop");
  // The link leads back to a folder above it, so a scan that followed links would go round in
  // circles.
  fs::create_directory_symlink(root / "p", root / "p" / "loop" / "back");
  fs::create_directory_symlink(root / "outside", root / "p" / "lien");
  fs::create_symlink(root / "outside" / "far.glb", root / "p" / "lien.glb");
  write_file(root / "p" / "ici.glb", "x");
  // A file name that is not UTF-8.
  write_file(root / "p" / std::string("bad\xff.glb"), "x");
  std::vector<SourceItem> items;
  scan_models(root / "p", root / "p", items);
  EXPECT_EQ(keys_of(items), (std::vector<std::string>{(root / "p" / "ici.glb").string()}));

  fs::path deep = root / "deep";
  // Counting from 0 through SCAN_MAX_DEPTH + 2 adds SCAN_MAX_DEPTH + 3 folders, which puts bas.glb
  // beyond the bound while haut.glb lies one level down.
  for (std::size_t i = 0; i <= SCAN_MAX_DEPTH + 2; ++i) deep /= "d";
  write_file(deep / "bas.glb", "x");
  write_file(root / "deep" / "d" / "haut.glb", "x");
  std::vector<SourceItem> d;
  scan_models(root / "deep", root / "deep", d);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].label, "haut");
}

}  // namespace
