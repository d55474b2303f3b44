// Thumbnail keys and paths: the hash against a stored table and against
// CPython (whose bytes hash is SipHash-1-3 with zero keys under
// PYTHONHASHSEED=0), and the key and path rules of each kind of source.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chemins/chemins.h"
#include "media/source_key.h"
#include "platform/process.h"
#include "thumbs/keys.h"
#include "thumbs/paths.h"

namespace {

namespace fs = std::filesystem;
using dossier::Case;

// Pins the keys under which thumbnails are stored and the files those keys lead to. One table of
// hashes serves two tests: the first compares it with source_thumb_key, the second with a real
// Python process and with hash_key. The later tests go from a source to its lookup keys, to
// whether the capture should make a picture for it, and from a key to a path. The folders and the
// letter-case rule are passed in where possible, so both rules run on any system.
struct HashRow {
  const char* text;
  // Sixteen lower-case digits, zero-padded, without the "src-" prefix that source keys add.
  const char* hex;
};
// hash(text.encode() + b"\xff") of CPython 3.11 with PYTHONHASHSEED=0.
const HashRow kHashes[] = {
    {"abc", "ef09e0f4895a251d"},
    {"", "30406ea523c53def"},
    {"modeles/robot.glb", "e14cddf4de491fd0"},
    {"video:/m/a.mp4", "64e5c75b394f1ab6"},
    {"/m/a.mp4", "8a1b5441a080401f"},
    {"été/ü.glb", "f771e18bf3b0d0ee"},
    {"C:/Users/moi/x.glb", "7a224b172ca19660"},
    {"a longer text of more than sixteen bytes", "294083956a748c52"},
};

// The "C:/Users/moi/x.glb" row also fixes the direction of the slash rule: as the backslash form
// gives the same key further down, source keys are hashed with "/".
TEST(ThumbKeys, HashTable) {
  for (const HashRow& r : kHashes) EXPECT_EQ(thumbs::source_thumb_key(r.text), std::string("src-") + r.hex) << r.text;
}

TEST(ThumbKeys, HashAgainstPython) {
  for (const HashRow& r : kHashes) {
    platform::SpawnOptions o;
    // Python's hash is signed, so the mask turns a negative value into the unsigned 64-bit number
    // with the same bits; "abc", whose hex starts with "e", is such a case. The text goes in as
    // its own argument and needs no quoting.
    o.argv = {"python3", "-c",
              "import sys; t=sys.argv[1]; print('%016x' % (hash(t.encode()+b'\\xff') & (2**64-1)), end='')", r.text};
    // Seed 0 turns off Python's hash randomisation; without it the result would change from one
    // process to the next.
    o.env = {{"PYTHONHASHSEED", "0"}};
    auto out = platform::run(o, std::chrono::seconds(30));
    // Leaves the whole test at the first row that can't be run, as skipped and not as failed.
    if (!out || out->exit_code != 0) GTEST_SKIP() << "no python3";
    EXPECT_EQ(out->out, r.hex) << r.text;
    // Sixteen digits and the closing zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(thumbs::hash_key(r.text)));
    EXPECT_EQ(out->out, hex) << r.text;
  }
}

TEST(ThumbKeys, SourceAndSceneKeys) {
  // Either slash gives the same source key; the "video:" prefix is hashed.
  EXPECT_EQ(thumbs::source_thumb_key("C:\\Users\\moi\\x.glb"), thumbs::source_thumb_key("C:/Users/moi/x.glb"));
  EXPECT_NE(thumbs::source_thumb_key("video:/m/a.mp4"), thumbs::source_thumb_key("/m/a.mp4"));
  // Scene keys turn "/" into "\" before hashing.
  EXPECT_EQ(thumbs::scene_thumb_key("/p/projet.json", "s1"), thumbs::scene_thumb_key("\\p\\projet.json", "s1"));
  EXPECT_EQ(thumbs::native_path("/p/a/b.json"), "\\p\\a\\b.json");
  char want[32];
  // The hashed text is the project path with backslashes, then "|", then the scene id. "scn-" and
  // 16 digits take 21 bytes with the closing zero, which fits in `want`.
  std::snprintf(want, sizeof want, "scn-%016llx",
                static_cast<unsigned long long>(thumbs::hash_key("\\p\\projet.json|s1")));
  EXPECT_EQ(thumbs::scene_thumb_key("/p/projet.json", "s1"), want);
  // video_key only adds the prefix and leaves the backslash alone; slashes are made equal later,
  // when the key is hashed.
  EXPECT_EQ(media::video_key("C:\\v.mp4"), "video:C:\\v.mp4");
  EXPECT_TRUE(media::is_live_source("camera:c"));
  EXPECT_TRUE(media::is_live_source("screen:a|0|0|1|1"));
  EXPECT_TRUE(media::is_live_source("window:w"));
  EXPECT_FALSE(media::is_live_source("video:/a.mp4"));
  EXPECT_FALSE(media::is_live_source("proc:galaxie"));
  EXPECT_FALSE(media::is_live_source("a.glb"));
}

// A model is official only when it lies directly in the models folder. Its name loses the last
// extension alone, so "robot.v2.glb" gives "robot.v2", and ".glb" stays whole because it has no
// extension. Under the Insensitive rule the folder matches in any case, but the name keeps its
// own: "Robot" stays "Robot".
TEST(ThumbKeys, OfficialKeys) {
  const fs::path models = "/opt/kelvaro/assets/models";
  struct Row {
    const char* key;
    Case rule;
    // Empty when the source is not an official one.
    std::optional<std::string> want;
  };
  const Row rows[] = {
      {"/opt/kelvaro/assets/models/robot.glb", Case::Sensitive, "officiel:3d-robot"},
      {"/opt/kelvaro/assets/models/robot.v2.glb", Case::Sensitive, "officiel:3d-robot.v2"},
      {"/opt/kelvaro/assets/models/.glb", Case::Sensitive, "officiel:3d-.glb"},
      {"/opt/kelvaro/assets/models/sans", Case::Sensitive, "officiel:3d-sans"},
      {"\\opt\\kelvaro\\assets\\models\\robot.glb", Case::Sensitive, "officiel:3d-robot"},
      {"/opt/kelvaro/assets/models/sous/robot.glb", Case::Sensitive, std::nullopt},  // a sub-folder
      {"/opt/kelvaro/assets/robot.glb", Case::Sensitive, std::nullopt},
      // Letter case counts on Linux, not under the Windows rule.
      {"/OPT/Kelvaro/assets/models/Robot.glb", Case::Sensitive, std::nullopt},
      {"/OPT/Kelvaro/assets/models/Robot.glb", Case::Insensitive, "officiel:3d-Robot"},
      {"proc:galaxie", Case::Sensitive, "officiel:proc-galaxie"},
      {"proc:", Case::Sensitive, "officiel:proc-"},
      // A kind outside the kind grammar names no file.
      {"proc:../../x", Case::Sensitive, std::nullopt},
      {"proc:Tunnel", Case::Sensitive, std::nullopt},
      {"video:/opt/kelvaro/assets/models/a.mp4", Case::Sensitive, std::nullopt},
      {"camera:c", Case::Sensitive, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(thumbs::model_rel_path(r.key, models, r.rule), r.want) << r.key;
  // The official folder is found by thumb_key through the assets folder.
  const std::string official_model = (chemins::assets_dir() / "models" / "robot.glb").string();
  EXPECT_EQ(thumbs::thumb_key(official_model), (std::vector<std::string>{"officiel:3d-robot"}));
}

TEST(ThumbKeys, LookupKeysAndWhatTheCaptureMakes) {
  EXPECT_EQ(thumbs::thumb_key("proc:galaxie"), (std::vector<std::string>{"officiel:proc-galaxie"}));
  EXPECT_EQ(thumbs::thumb_key("video:/m/a.mp4"), (std::vector<std::string>{thumbs::source_thumb_key("video:/m/a.mp4")}));
  EXPECT_EQ(thumbs::thumb_key("/m/a.glb"), (std::vector<std::string>{thumbs::source_thumb_key("/m/a.glb")}));
  // Live sources have no key at all, so callers must be ready for an empty list.
  for (const char* live : {"camera:c", "screen:a|0|0|1|1", "window:w"}) EXPECT_TRUE(thumbs::thumb_key(live).empty());

  const fs::path models = "/opt/kelvaro/assets/models";
  const fs::path content = "/home/moi/Documents/kelvaro/Content";
  struct Row {
    const char* key;
    Case rule;
    // True when the capture should make a picture: neither official, nor live, nor inside the
    // content folder.
    bool want;
  };
  const Row rows[] = {
      {"/m/a.glb", Case::Sensitive, true},
      {"video:/m/a.mp4", Case::Sensitive, true},
      {"proc:galaxie", Case::Sensitive, false},
      {"/opt/kelvaro/assets/models/robot.glb", Case::Sensitive, false},
      {"camera:c", Case::Sensitive, false},
      {"/home/moi/Documents/kelvaro/Content/pack/a.glb", Case::Sensitive, false},
      {"video:/home/moi/Documents/kelvaro/Content/v.mp4", Case::Sensitive, false},
      {"/home/moi/Documents/kelvaro/Contents/a.glb", Case::Sensitive, true},  // a neighbour folder
      {"/home/moi/Documents/kelvaro/content/a.glb", Case::Sensitive, true},
      {"/home/moi/Documents/kelvaro/content/a.glb", Case::Insensitive, false},
  };
  // Folders are compared by whole names, not as text: ".../Contents/a.glb" starts with the text
  // ".../Content" and still counts as outside. For videos the "video:" prefix is set aside before
  // the comparison.
  for (const Row& r : rows) EXPECT_EQ(thumbs::wants_thumb(r.key, models, content, r.rule), r.want) << r.key;
  // Inside the content folder a source still has its lookup key.
  EXPECT_EQ(thumbs::thumb_key("/home/moi/Documents/kelvaro/Content/pack/a.glb").size(), 1u);
}

// The key's form picks the folder: "officiel:" leads to the assets, a key holding "/" is already a
// path, and the rest go to the thumbnails folder. ".png" is added to each, even to an empty name.
// The prefix must match in letter case, so "Officiel:x" is an ordinary name.
TEST(ThumbPaths, EachKeyForm) {
  EXPECT_EQ(thumbs::thumb_path("officiel:"), chemins::assets_dir() / "vignettes" / ".png");
  EXPECT_EQ(thumbs::thumb_path("officiel:proc-galaxie"), chemins::assets_dir() / "vignettes" / "proc-galaxie.png");
  EXPECT_EQ(thumbs::thumb_path("/p/vignettes/s1"), fs::path("/p/vignettes/s1.png"));
  EXPECT_EQ(thumbs::thumb_path("src-0123456789abcdef"), chemins::thumbnails_dir() / "src-0123456789abcdef.png");
  EXPECT_EQ(thumbs::thumb_path("a\\b"), chemins::thumbnails_dir() / "a\\b.png");  // "\" is no separator here
  EXPECT_EQ(thumbs::thumb_path("Officiel:x"), chemins::thumbnails_dir() / "Officiel:x.png");
  // A project scene's key always holds "/"; an id outside the grammar gets none.
  const auto key = thumbs::vignette_path("/p/projet.json", "s1z");
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, "/p/vignettes/s1z");
  // With such an id the path would climb out of the vignettes folder.
  EXPECT_FALSE(thumbs::vignette_path("/p/projet.json", "../x"));
}

}  // namespace
