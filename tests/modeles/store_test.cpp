// Storing scenes, styles and dressings in the template library, and reading
// them back.
#include <gtest/gtest.h>

#include <set>

#include "chemins/chemins.h"
#include "dossier/chemin.h"
#include "modeles/listing.h"
#include "modeles/names.h"
#include "modeles/store.h"
#include "modeles/style_template.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "thumbs/paths.h"

namespace fs = std::filesystem;
using testing_support::LogCapture;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// The library folder and the hook for parameter paths are shared by the whole process. The folder
// is emptied before each test and the hook reset after it, so no test sees what another one left
// behind.
class Library : public ::testing::Test {
protected:
  void SetUp() override {
    std::error_code ec;
    // The error code keeps a failed removal from throwing.
    fs::remove_all(chemins::library_dir(), ec);
    p = project::new_project("Concert");
    p.path = t / "Concert" / "Concert.kelvaro";
    // Tells the store which text parameters of a source name a file. Here that is "image" on
    // procedural sources, so its value is copied along with the scene and not kept as plain text.
    project::set_source_param_paths([](const project::SceneSource& s) {
      return std::holds_alternative<project::repr::Procedurale>(s) ? std::vector<std::string>{"image"}
                                                                   : std::vector<std::string>{};
    });
  }
  void TearDown() override { project::set_source_param_paths({}); }
  // The reference points into p.scenes and may dangle once another scene is added. The tests keep
  // the id and look the scene up again.
  project::SceneDef& scene(const std::string& source) {
    return *project::find_scene(p.scenes, project::add_scene(p, source));
  }
  TempDir t;
  project::Project p;
};

TEST(Names, SafeNames) {
  struct Row {
    const char* name;
    const char* file;
  };
  // "/", ":" and "?" each become "_", and spaces around the name and dots at its end are dropped.
  // Windows reserves device names such as CON, NUL and LPT9 in upper or lower case and also with
  // an extension, so these get a "_" at the end: "nul.txt" gives "nul.txt_". COM10 is not reserved
  // and stays.
  const Row rows[] = {{"a/b: c?", "a_b_ c_"}, {"Concert.", "Concert"},       {"con", "con_"},
                      {"Com1.final", "Com1.final_"}, {"COM10", "COM10"},   {"lpt9", "lpt9_"},
                      {" Générique ", "Générique"},  {"x . . ", "x"},      {"nul.txt", "nul.txt_"}};
  for (const Row& r : rows) EXPECT_EQ(modeles::safe_file_name(r.name), r.file) << r.name;
  // safe_name leaves the final dot that safe_file_name drops. A name of spaces only comes out
  // empty, which callers have to handle.
  EXPECT_EQ(modeles::safe_name("Concert."), "Concert.");
  EXPECT_EQ(modeles::safe_name("   "), "");
  // The file and its images folder are derived from the same cleaned name, so spaces around it
  // cannot separate the two.
  EXPECT_EQ(modeles::habillage_file(" Générique "), chemins::library_dir() / "habillages" / "Générique.json");
  EXPECT_EQ(modeles::habillage_images_folder(" Générique "),
            chemins::library_dir() / "habillages" / "Générique — images");
  EXPECT_EQ(modeles::thumbnail_path("/b/scenes/Ville"), "/b/scenes/Ville/vignette");
}

TEST_F(Library, ScenesTakeNumberedFoldersAndTheirFiles) {
  const fs::path model = t / "ailleurs" / "robot.glb";
  write_file(model, "glTF");
  write_file(t / "ailleurs" / "robot.react.json", "{}");
  project::SceneDef& s = scene(model.string());
  s.name = "Ville";
  const std::string st = project::new_style(p, "Nuit", {});
  project::find_scene(p.scenes, s.id)->style = st;
  const std::string id = p.scenes.back().id;
  // The project's own thumbnail of the scene has to exist beforehand, as storing copies it into
  // the template folder.
  write_file(thumbs::thumb_path(*thumbs::vignette_path(p.path, id)), "png");

  std::vector<std::string> folders;
  // Storing the same scene again never overwrites a template: the name stays and a number from (2)
  // on is added to the folder.
  for (int i = 0; i < 3; ++i) {
    auto r = modeles::store_scene(p, id);
    ASSERT_TRUE(r.ok()) << r.error();
    folders.push_back(*r);
  }
  EXPECT_EQ(folders, (std::vector<std::string>{"Ville", "Ville (2)", "Ville (3)"}));
  const fs::path folder = modeles::scenes_dir() / "Ville";
  EXPECT_EQ(read_file(folder / "robot.glb"), "glTF");
  EXPECT_TRUE(fs::exists(folder / "robot.react.json"));
  EXPECT_EQ(read_file(thumbs::thumb_path(modeles::thumbnail_path(folder))), "png");
  auto stored = project::SceneModel::from_json(read_file(folder / "scene.json"));
  ASSERT_TRUE(stored.ok()) << stored.error();
  // Inside the template the model is named by its bare file name, so the folder does not depend on
  // where the model came from. The style is stored as a whole, since its id means something only
  // within the project.
  EXPECT_EQ(std::get<project::repr::Blender>(stored->scene.source).fichier, "robot.glb");
  EXPECT_EQ(stored->scene.id, id);
  ASSERT_TRUE(stored->style);
  EXPECT_EQ(stored->style->name, "Nuit");

  // Read back: the bare file name is that of the file in its folder.
  std::vector<modeles::SceneTemplate> listed = modeles::list_scene_templates();
  ASSERT_EQ(listed.size(), 3u);
  // Listing turns the bare name into an absolute path with forward slashes. Each of the three
  // templates must point at the copy in its own folder, not at a shared one.
  for (const auto& tpl : listed) {
    const std::string path = std::get<project::repr::Blender>(tpl.model.scene.source).fichier;
    EXPECT_EQ(path, dossier::slashes(dossier::absolute(tpl.folder) / "robot.glb"));
  }
  EXPECT_FALSE(modeles::store_scene(p, "s-absent").ok());
}

TEST_F(Library, ProceduralScenesAndDeletedStyles) {
  project::SceneDef& s = scene("proc:nuage");
  // An empty image parameter means that no picture is chosen. It must not be treated as a file to
  // copy, or storing would fail.
  s.look.texts["image"] = "";
  // No style of the project has this id. The scene is stored all the same, just without a style.
  s.style = "st-efface";
  const std::string id = s.id;
  auto r = modeles::store_scene(p, id);
  ASSERT_TRUE(r.ok()) << r.error();
  const fs::path folder = modeles::scenes_dir() / *r;
  std::size_t files = 0;
  // The comparison gives 0 or 1, so the sum counts the entries other than scene.json. A procedural
  // scene without a picture must bring none.
  for (const auto& e : fs::directory_iterator(folder)) files += e.path().filename() != "scene.json";
  EXPECT_EQ(files, 0u);
  const std::string text = read_file(folder / "scene.json");
  EXPECT_EQ(text.find("\"style\": {"), std::string::npos);
  // Looks for the key at the first level of indentation, where the template's own style would
  // stand. The scene's reference to a style sits deeper and does not match.
  EXPECT_EQ(text.find("\n  \"style\""), std::string::npos);

  const fs::path pic = t / "photo.png";
  write_file(pic, "png");
  project::find_scene(p.scenes, id)->look.texts["image"] = pic.string();
  auto r2 = modeles::store_scene(p, id);
  ASSERT_TRUE(r2.ok());
  auto stored = project::SceneModel::from_json(read_file(modeles::scenes_dir() / *r2 / "scene.json"));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->scene.look.texts.at("image"), "photo.png");
  // A file that is named but missing makes the whole store fail. Unlike an empty parameter, it
  // would leave a template with a dead reference.
  project::find_scene(p.scenes, id)->look.texts["image"] = (t / "absent.png").string();
  EXPECT_FALSE(modeles::store_scene(p, id).ok());
}

TEST_F(Library, StylesGetNewIdsAndListInNameOrder) {
  ASSERT_TRUE(modeles::store_style({}, "beta"));
  ASSERT_TRUE(modeles::store_style({}, " Alpha "));
  ASSERT_TRUE(modeles::store_style({project::EffectDef{"flou", true, {}, {}, {}, "e1"}}, "alpha"));
  ASSERT_TRUE(modeles::store_style({}, "beta"));
  const fs::path styles = modeles::styles_dir();
  // None of the next five entries may be listed: a wrong extension, one in capitals, a name that
  // is only ".json", content that is not JSON and a folder. Two of them hold readable JSON, so the
  // file name alone has to rule them out.
  write_file(styles / "x.txt", "{}");
  write_file(styles / "X.JSON", R"({"id":"stm1","name":"0"})");
  write_file(styles / ".json", R"({"id":"stm1","name":"0"})");
  write_file(styles / "stm0.json", "\x01\x02 pas du json");
  fs::create_directories(styles / "stmdossier.json");
  std::vector<std::string> names;
  for (const auto& s : modeles::list_styles()) names.push_back(s.name);
  // Four styles went in and four come out: a repeated name adds another style instead of replacing
  // the first. " Alpha " has lost its spaces.
  ASSERT_EQ(names.size(), 4u);
  // Equal names keep the folder's listing order (EqualNamesKeepTheListingOrder).
  EXPECT_EQ((std::set<std::string>{names[0], names[1]}), (std::set<std::string>{"Alpha", "alpha"}));
  EXPECT_EQ(names[2], "beta");
  EXPECT_EQ(names[3], "beta");
  // Ids are compared as a set, so two styles sharing one would bring the size below 4. That
  // matters for the two named "beta", which only their ids tell apart.
  std::set<std::string> ids;
  for (const auto& s : modeles::list_styles()) {
    EXPECT_TRUE(s.id.starts_with("stm"));
    ids.insert(s.id);
  }
  EXPECT_EQ(ids.size(), 4u);
}

TEST_F(Library, EqualNamesKeepTheListingOrder) {
  // Files written in a known order; the sort only reorders by name.
  const fs::path styles = modeles::styles_dir();
  write_file(styles / "stm1.json", R"({"id":"stm1","name":"b"})");
  write_file(styles / "stm2.json", R"({"id":"stm2","name":"B"})");
  std::vector<std::string> order;
  // The standard leaves the order of a directory iterator open, so the expected order is read from
  // the folder itself and not assumed. "b" and "B" count as equal names, so a stable sort must
  // leave them as they were found.
  for (const auto& e : fs::directory_iterator(styles)) order.push_back(e.path().stem().string());
  std::vector<std::string> listed;
  for (const auto& s : modeles::list_styles_in(styles)) listed.push_back(s.id);
  EXPECT_EQ(listed, order);
}

TEST_F(Library, Dressings) {
  const fs::path pic = t / "logo.png";
  write_file(pic, "png");
  std::vector<project::Calque> layers{
      {"c1", "Logo", true, project::sorte::Image{project::EffectDef{"image", true, {}, {}, pic.string(), {}}}},
      {"c2", "Titre", true, project::sorte::Texte{"Bonsoir", {}, project::EffectDef{"image", true, {}, {}, {}, {}}}}};
  ASSERT_TRUE(modeles::store_habillage(" Générique ", layers));
  // Stored under the name with spaces around it and found under the trimmed one: both lead to the
  // same folder.
  EXPECT_EQ(read_file(modeles::habillage_images_folder("Générique") / "logo.png"), "png");
  auto h = modeles::read_habillage("Générique");
  ASSERT_TRUE(h.ok());
  // What is read back has no id and no name. The dressing is known by its file name, which is also
  // what the list below returns, without the images folder beside it.
  EXPECT_EQ(h->id, "");
  EXPECT_EQ(h->name, "");
  ASSERT_EQ(h->calques.size(), 2u);
  EXPECT_EQ(std::get<project::sorte::Image>(h->calques[0].sorte).effet.image, "logo.png");
  EXPECT_EQ(modeles::list_habillages(), (std::vector<std::string>{"Générique"}));

  // Brought into a project: the image copied into its medias.
  auto imported = modeles::import_habillage(h->calques, "Générique", p.path);
  // The bare "logo.png" is first looked up in the dressing's images folder, then copied next to
  // the project file. The layer ends up with the full path of that copy.
  EXPECT_EQ(std::get<project::sorte::Image>(imported[0].sorte).effet.image,
            (t / "Concert" / "medias" / "logo.png").string());
  // With the picture gone from the library the import still returns its layers. The image keeps
  // the path it would have had in the library, and the failed copy is logged once.
  fs::remove(modeles::habillage_images_folder("Générique") / "logo.png");
  LogCapture log;
  auto kept = modeles::import_habillage(h->calques, "Générique", p.path);
  const std::string joined = (modeles::habillage_images_folder("Générique") / "logo.png").string();
  EXPECT_EQ(std::get<project::sorte::Image>(kept[0].sorte).effet.image, joined);
  EXPECT_EQ(log.count_containing("fichier non copié dans le projet (" + joined + ")"), 1u);

  // A missing image: the copy error, no file written.
  layers[0].sorte = project::sorte::Image{project::EffectDef{"image", true, {}, {}, (t / "absent.png").string(), {}}};
  // Unlike the import, storing is strict: one missing picture stops it before the JSON is written,
  // so no half-complete dressing shows up in the list.
  EXPECT_FALSE(modeles::store_habillage("Manque", layers));
  EXPECT_FALSE(fs::exists(modeles::habillage_file("Manque")));
  // A name of spaces only names no file.
  auto blank = modeles::store_habillage("   ", {});
  ASSERT_FALSE(blank);
  // An empty name joined with the extension would give ".json", so the name has to be refused
  // before a path is built.
  EXPECT_FALSE(fs::exists(modeles::habillages_dir() / ".json"));
}

TEST_F(Library, DressingFilesThatReadAsEmptyOrFail) {
  write_file(modeles::habillage_file("Vide"), "{}");
  // Starts with a UTF-8 byte order mark, which the reader has to skip, and holds a single layer of
  // an unknown type. That layer is left out and the file still counts as read.
  write_file(modeles::habillage_file("Inconnu"), "\xEF\xBB\xBF{\"calques\":[{\"id\":\"c1\",\"nom\":\"x\",\"visible\":true,\"sorte\":{\"type\":\"Video\"}}]}");
  write_file(modeles::habillage_file("Casse"), "{\"calques\":");
  for (const char* name : {"Vide", "Absent", "Inconnu"}) {
    auto h = modeles::read_habillage(name);
    ASSERT_TRUE(h.ok()) << name << ": " << h.error();
    EXPECT_TRUE(h->calques.empty()) << name;
  }
  LogCapture log;
  // JSON that breaks off is an error and is logged with the dressing's name. It must stay distinct
  // from a missing file, which reads as an empty dressing without an error.
  EXPECT_FALSE(modeles::read_habillage("Casse").ok());
  EXPECT_EQ(log.count_containing("habillage illisible (Casse) : "), 1u);
}

TEST_F(Library, SceneFoldersThatDoNotReadAreSkippedWithAWarning) {
  fs::create_directories(modeles::scenes_dir() / "Vide");
  // The length is given because a zero byte sits in the middle. Without it the string would end
  // there, after two bytes instead of ten.
  write_file(modeles::scenes_dir() / "Bruit" / "scene.json", std::string("\xff\xfe\x00garbage", 10));
  write_file(modeles::scenes_dir() / "Bonne" / "scene.json",
             R"({"scene":{"id":"s1","name":"Bonne","source":{"type":"procedurale","nom":"galaxie"}}})");
  write_file(modeles::scenes_dir() / "fichier", "x");
  LogCapture log;
  const auto listed = modeles::list_scene_templates();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].model.scene.name, "Bonne");
  EXPECT_FALSE(listed[0].model.style);
  // The folder without a scene.json and the one with noise are reported, one warning each. The
  // plain file "fichier" is no template folder and is passed over silently.
  EXPECT_EQ(log.count_containing("modèle de scène illisible "), 2u);
}

TEST(AdoptOldFolders, MovesOnlyWhenTheLibraryHasNone) {
  TempDir t;
  // The work folder has both kinds, while the library already has dressings. Each folder is
  // decided on its own: styles move, and habillages stay where they are without being merged.
  write_file(t / "work" / "styles" / "stm1.json", "{}");
  write_file(t / "work" / "habillages" / "a.json", "{}");
  write_file(t / "lib" / "habillages" / "b.json", "{}");
  // The message about a moved folder is logged at info level, so the capture has to include that
  // level.
  LogCapture log(spdlog::level::info);
  modeles::adopt_old_folders(t / "work", t / "lib");
  EXPECT_TRUE(fs::exists(t / "lib" / "styles" / "stm1.json"));
  EXPECT_FALSE(fs::exists(t / "work" / "styles"));
  EXPECT_TRUE(fs::exists(t / "work" / "habillages" / "a.json"));
  EXPECT_FALSE(fs::exists(t / "lib" / "habillages" / "a.json"));
  EXPECT_EQ(log.count("styles/ rangé dans la bibliothèque : " + (t / "lib" / "styles").string()), 1u);
  // A file named like the folder is not moved; a target that cannot be made is logged.
  write_file(t / "w2" / "styles", "x");
  write_file(t / "w3" / "habillages" / "a.json", "{}");
  write_file(t / "fichier", "x");
  modeles::adopt_old_folders(t / "w2", t / "lib2");
  // With nothing to move, not even the library folder is created.
  EXPECT_FALSE(fs::exists(t / "lib2"));
  // The target lies below a plain file, so it cannot be created. The failure is logged and does
  // not throw.
  modeles::adopt_old_folders(t / "w3", t / "fichier" / "lib");
  EXPECT_EQ(log.count_containing("habillages/ non rangé dans la bibliothèque : "), 1u);
}

}  // namespace
