/*
 * Checks the operations that add, duplicate, list and remove scenes in a project, and the files
 * that go with them. A scene lives in the project's scene list, while playlists refer to it by id,
 * so the tests follow both sides: adding does not list a scene, and removing its last listing
 * deletes it. Models and images are copied into the project's medias folder, thumbnails into
 * vignettes. The fixture starts each test with a saved, unmodified project in a temporary folder,
 * because the target folders are derived from the project's path.
 */
#include "project/scene_ops.h"

#include <gtest/gtest.h>

#include "kinds.h"
#include "project/ids.h"
#include "project/record_ids.h"
#include "project/style_ops.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "chemins/chemins.h"
#include "thumbs/paths.h"

using namespace project;
namespace fs = std::filesystem;
using testing_support::LogCapture;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

class SceneOps : public ::testing::Test {
protected:
  void SetUp() override {
    ptest::register_library_kinds();
    p = new_project("Concert");
    p.path = t / "Concert" / "Concert.kelvaro";
    fs::create_directories(p.path.parent_path());
    // Cleared so that a later true comes from the operation under test.
    p.modified = false;
  }
  // Looks the active playlist up on each call, so no reference is kept across a change to
  // p.playlists, which may move its elements.
  std::vector<std::string>& listed() { return active_playlist(p)->scenes; }
  TempDir t;
  Project p;
};

TEST_F(SceneOps, NamesAreUniqueAndFreedWhenTaken) {
  const fs::path model = t / "ailleurs" / "robot.glb";
  write_file(model, "glTF");
  const std::string a = add_scene(p, model.string());
  const std::string b = add_scene(p, model.string());
  const std::string c = add_scene(p, model.string());
  std::vector<std::string> names;
  for (const SceneDef& s : p.scenes) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"robot", "robot 2", "robot 3"}));
  EXPECT_TRUE(id_matches(a, "s") && id_matches(b, "s") && id_matches(c, "s"));
  EXPECT_TRUE(p.modified);
  // Leaves only "robot 2". The next scene takes the first free name, which is "robot" again and
  // not "robot 4".
  std::erase_if(p.scenes, [](const SceneDef& s) { return s.name != "robot 2"; });
  add_scene(p, model.string());
  EXPECT_EQ(p.scenes.back().name, "robot");
  EXPECT_TRUE(listed().empty());  // the caller lists a new scene
}

TEST_F(SceneOps, NewSceneLooksAndHalos) {
  struct Row {
    const char* key;
    float speed, pulse, bloom;
  };
  // Speed and pulse depend on the procedural kind, bloom on the type of source: 0.4 for
  // procedural, none for a camera, 0.25 for a model. The last row names a model that does not
  // exist, and the scene is still created.
  const Row rows[] = {{"proc:cordes", 0.4f, 0.6f, 0.4f},
                      {"proc:bulles", 1.0f, 0.1f, 0.4f},
                      {"proc:systeme", 1.0f, 0.1f, 0.4f},
                      {"proc:galaxie", 1.0f, 0.6f, 0.4f},
                      {"camera:Webcam", 1.0f, 0.6f, 0.0f},
                      {"/absent/robot.glb", 1.0f, 0.6f, 0.25f}};
  for (const Row& r : rows) {
    const SceneDef& s = *find_scene(p.scenes, add_scene(p, r.key));
    EXPECT_EQ(s.look.speed, r.speed) << r.key;
    EXPECT_EQ(s.look.pulse, r.pulse) << r.key;
    EXPECT_EQ(s.render.bloom, r.bloom) << r.key;
    EXPECT_EQ(s.render.lamps, 1.0f);
    EXPECT_EQ(s.look.palette, (std::array<std::string, 3>{"#0b0b0c", "#ff9a1f", "#ff3d2e"}));
    EXPECT_EQ(s.look.intensity, 1.0f);
    EXPECT_EQ(s.look.rotation, 0.15f);
    EXPECT_TRUE(s.look.wire);
    EXPECT_FALSE(s.style || s.camera || s.clip || s.cadrage || s.accent || s.contenu);
  }
  // The first row of the table already took "Cordes".
  EXPECT_EQ(find_scene(p.scenes, add_scene(p, "proc:cordes"))->name, "Cordes 2");
  // Index 4 is the fifth row, the camera.
  EXPECT_EQ(std::get<repr::Camera>(p.scenes[4].source).nom, "Webcam");
}

TEST_F(SceneOps, ModelsAreCopiedWithTheirSideCar) {
  const fs::path model = t / "ailleurs" / "robot.glb";
  write_file(model, "glTF");
  // Shares the model's stem, which is how it is found and copied along with it.
  write_file(t / "ailleurs" / "robot.react.json", "{}");
  const std::string id = add_scene(p, model.string());
  const std::string stored = std::get<repr::Blender>(find_scene(p.scenes, id)->source).fichier;
  EXPECT_EQ(stored, (t / "Concert" / "medias" / "robot.glb").string());
  EXPECT_EQ(stored.find('\\'), std::string::npos);
  EXPECT_TRUE(fs::exists(t / "Concert" / "medias" / "robot.react.json"));
  // A model already inside the project stays where it is.
  const std::string again = add_scene(p, stored);
  // Importing again would have produced a second file; the path stays equal to the stored one.
  EXPECT_EQ(std::get<repr::Blender>(find_scene(p.scenes, again)->source).fichier, stored);
}

TEST_F(SceneOps, AModelThatCannotBeCopiedKeepsItsPath) {
  const fs::path model = t / "ailleurs" / "robot.glb";
  write_file(model, "glTF");
  // A plain file under the folder's name makes the copy fail without relying on permissions.
  write_file(t / "Concert" / "medias", "un fichier à la place du dossier");
  LogCapture log;
  const std::string id = add_scene(p, model.string());
  // The failure costs the copy, not the scene: it is added with the outside path and one line is
  // logged.
  EXPECT_EQ(std::get<repr::Blender>(find_scene(p.scenes, id)->source).fichier, model.string());
  EXPECT_EQ(log.count_containing("modèle non copié dans le projet (" + model.string() + ") : "), 1u);
  EXPECT_TRUE(p.modified);
}

TEST_F(SceneOps, DuplicatesAreNamedCopiesWithThumbnailAndStyleChecked) {
  const std::string id = add_scene(p, "proc:galaxie");
  const std::string st = new_style(p, "Nuit", {});
  find_scene(p.scenes, id)->style = st;
  const auto key = thumbs::vignette_path(p.path, id);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, (t / "Concert" / "vignettes" / id).string());
  // The key carries no extension, and thumb_path turns it into the file that duplication has to
  // copy.
  write_file(thumbs::thumb_path(*key), "png");

  const std::string c1 = duplicate_scene(p, *find_scene(p.scenes, id));
  const std::string c2 = duplicate_scene(p, *find_scene(p.scenes, id));
  EXPECT_EQ(find_scene(p.scenes, c1)->name, "Galaxie (copie)");
  // Unlike added scenes, copies are not numbered: both bear the same name.
  EXPECT_EQ(find_scene(p.scenes, c2)->name, "Galaxie (copie)");
  EXPECT_EQ(find_scene(p.scenes, c1)->style, st);
  EXPECT_EQ(read_file(thumbs::thumb_path(*thumbs::vignette_path(p.path, c2))), "png");

  // A scene whose style and id match nothing in the project: the copy drops the unknown style, and
  // as the id is malformed there is no thumbnail to copy.
  SceneDef orphan = *find_scene(p.scenes, id);
  orphan.style = "st-efface";
  orphan.id = "s-pas-un-id";
  const std::string c3 = duplicate_scene(p, orphan);
  EXPECT_FALSE(find_scene(p.scenes, c3)->style);
  EXPECT_FALSE(fs::exists(thumbs::thumb_path(*thumbs::vignette_path(p.path, c3))));
}

TEST_F(SceneOps, AnIdFromAFileNamesNoThumbnailOutsideTheProject) {
  // Placed exactly where the id below would lead: Concert/vignettes/../../secret plus ".png" is
  // this file, so a copy would succeed if the id were accepted.
  write_file(t / "secret.png", "secret");
  SceneDef s;
  s.id = "../../secret";
  s.name = "x";
  s.source = repr::Procedurale{"galaxie"};
  EXPECT_FALSE(thumbs::vignette_path(p.path, s.id));
  const std::string c = duplicate_scene(p, s);
  // Not even the folder is created, and the copy gets a fresh, well-formed id.
  EXPECT_FALSE(fs::exists(t / "Concert" / "vignettes"));
  EXPECT_TRUE(id_matches(c, "s"));
}

TEST_F(SceneOps, DuplicateInPlaylistGoesAfterTheFirstEntry) {
  const std::string a = add_scene(p, "proc:galaxie");
  const std::string b = add_scene(p, "proc:relief");
  listed() = {a, b, a};
  const auto c = duplicate_in_playlist(p, a);
  ASSERT_TRUE(c);
  // The source is listed twice, but only its first entry is followed by the copy.
  EXPECT_EQ(listed(), (std::vector<std::string>{a, *c, b, a}));
  const std::string unlisted = add_scene(p, "proc:tunnel");
  const auto d = duplicate_in_playlist(p, unlisted);
  // With no entry to follow, the copy goes to the end of the list.
  EXPECT_EQ(listed().back(), *d);
  p.modified = false;
  const std::size_t n = p.scenes.size();
  // An unknown id yields nothing and leaves both the scenes and the modified flag alone.
  EXPECT_FALSE(duplicate_in_playlist(p, "s-absent"));
  EXPECT_EQ(p.scenes.size(), n);
  EXPECT_FALSE(p.modified);
}

TEST_F(SceneOps, RemovingEntries) {
  const std::string a = add_scene(p, "proc:galaxie");
  const std::string b = add_scene(p, "proc:relief");
  listed() = {a, b, a};
  playlist_remove_scene(p, 2);  // listed twice: the scene stays
  EXPECT_EQ(listed(), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(find_scene(p.scenes, a));
  EXPECT_TRUE(p.removed_scenes.empty());
  playlist_remove_scene(p, 0);  // its last entry: the scene goes
  EXPECT_FALSE(find_scene(p.scenes, a));
  // The id of the deleted scene is recorded here; removing one of two entries recorded nothing.
  EXPECT_EQ(p.removed_scenes, (std::vector<std::string>{a}));

  PlaylistDef other;
  other.id = "p2";
  other.name = "Autre";
  // A second listing outside the active playlist must keep b alive when its entry here is removed.
  other.scenes = {b};
  p.playlists.push_back(other);
  playlist_remove_scene(p, 0);  // still listed by another playlist
  EXPECT_TRUE(find_scene(p.scenes, b));
  EXPECT_TRUE(listed().empty());

  p.modified = false;
  playlist_remove_scene(p, 7);  // past the end: only the flag
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(p.scenes.size(), 1u);
  EXPECT_EQ(p.removed_scenes.size(), 1u);
}

TEST_F(SceneOps, EntriesAndStyles) {
  const std::string a = add_scene(p, "proc:galaxie");
  const std::string b = add_scene(p, "proc:relief");
  // The id that no longer exists is skipped, while the repeated one is kept twice and in order.
  listed() = {a, "s-efface", a, b};
  EXPECT_EQ(playlist_entries(p), (std::vector<std::string>{"scene:" + a, "scene:" + a, "scene:" + b}));
  const std::string st = new_style(p, "Nuit", {EffectDef{"flou", true, {}, {}, {}, "e1"}});
  find_scene(p.scenes, a)->style = st;
  // A style id with no match behaves like no style: scene_style gives null and scene_effects an
  // empty list.
  find_scene(p.scenes, b)->style = "st-efface";
  ASSERT_TRUE(scene_style(p, a));
  EXPECT_EQ(scene_style(p, a)->size(), 1u);
  EXPECT_EQ(scene_style(p, b), nullptr);
  EXPECT_EQ(scene_style(p, "s-absent"), nullptr);
  EXPECT_TRUE(scene_effects(p, b).empty());
  EXPECT_EQ(scene_effects(p, a).size(), 1u);
}

TEST_F(SceneOps, ImportFileAndParameterPaths) {
  const fs::path pic = t / "ailleurs" / "photo.png";
  write_file(pic, "png");
  EXPECT_EQ(import_file(p.path, pic.string()), (t / "Concert" / "medias" / "photo.png").string());
  EXPECT_EQ(import_file(p.path, pic.string()), (t / "Concert" / "medias" / "photo.png").string());  // same bytes reused
  LogCapture log;
  const std::string missing = (t / "absent.png").string();
  // When the copy fails, the original path is returned, so callers can store the result either
  // way.
  EXPECT_EQ(import_file(p.path, missing), missing);
  EXPECT_EQ(log.count_containing("fichier non copié dans le projet (" + missing + ") : "), 1u);

  // Tells the import which text parameters hold file paths. Only "image" is named, so "titre"
  // keeps the same path untouched. The hook is shared by the process and is therefore reset at the
  // end of the test.
  set_source_param_paths([](const SceneSource&) { return std::vector<std::string>{"image"}; });
  SceneDef s;
  s.source = repr::Procedurale{"nuage"};
  s.look.texts = {{"image", pic.string()}, {"titre", pic.string()}};
  import_scene_model(p.path, s);
  EXPECT_EQ(s.look.texts["image"], (t / "Concert" / "medias" / "photo.png").string());
  EXPECT_EQ(s.look.texts["titre"], pic.string());
  SceneDef empty;
  empty.source = repr::Procedurale{"nuage"};
  // An empty parameter means no file and must not be turned into a path.
  empty.look.texts = {{"image", ""}};
  import_scene_model(p.path, empty);
  EXPECT_EQ(empty.look.texts["image"], "");
  SceneDef video;
  video.source = repr::Video{pic.string()};
  import_scene_model(p.path, video);
  // The file exists and could be copied, yet a video source keeps its own path.
  EXPECT_EQ(std::get<repr::Video>(video.source).fichier, pic.string());
  set_source_param_paths({});
}

// Three routes: an "officiel:" prefix leads to the assets, a key with a slash is itself a path,
// and anything else is a name in the thumbnails folder. A backslash does not count as a slash, nor
// "officiel" without its colon as the prefix.
TEST(ThumbPaths, KeysToFiles) {
  const fs::path assets = chemins::assets_dir();
  EXPECT_EQ(thumbs::thumb_path("officiel:proc-galaxie"), assets / "vignettes" / "proc-galaxie.png");
  EXPECT_EQ(thumbs::thumb_path("officiel:"), assets / "vignettes" / ".png");
  EXPECT_EQ(thumbs::thumb_path("/p/vignettes/s1"), fs::path("/p/vignettes/s1.png"));
  EXPECT_EQ(thumbs::thumb_path("a\\b"), chemins::thumbnails_dir() / "a\\b.png");
  EXPECT_EQ(thumbs::thumb_path("src-0123456789abcdef"), chemins::thumbnails_dir() / "src-0123456789abcdef.png");
  EXPECT_EQ(thumbs::thumb_path(""), chemins::thumbnails_dir() / ".png");
  EXPECT_EQ(thumbs::thumb_path("officiel"), chemins::thumbnails_dir() / "officiel.png");
  EXPECT_EQ(thumbs::vignette_path("/p/Concert.kelvaro", "s1z"), "/p/vignettes/s1z");
  // A project path with no folder part is resolved against the current directory, which leaves the
  // "." in the result.
  EXPECT_EQ(thumbs::vignette_path("Concert.kelvaro", "s1z"), (fs::current_path() / "." / "vignettes" / "s1z").string());
  // Refused: an empty id, the prefix alone, path pieces, a capital and a hyphen.
  for (const char* bad : {"", "s", "../x", "s1/../../x", "S1", "s-1"}) EXPECT_FALSE(thumbs::vignette_path("/p/a.kelvaro", bad)) << bad;
}

}  // namespace
