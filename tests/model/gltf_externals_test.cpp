// The files a glTF model reads from beside itself, and a model brought into
// a project with them: the copy keeps its layout and still loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dossier/fichier.h"
#include "gltf/gltf_writer.h"
#include "gltf/harness.h"
#include "model/sources.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gltf_test::Writer;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// A 1×1 PNG.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xfc, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x05, 0x02, 0x00,
    0x5f, 0xc8, 0xf1, 0xd2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// The model stands alone in a temporary folder, so the files it names do not exist and are listed
// all the same. The list comes from the text of the model, not from a look at the disk.
std::vector<std::string> externals_of(const std::string& doc_text) {
  TempDir d;
  write_file(d / "m.gltf", doc_text);
  return model::gltf_external_files(d / "m.gltf");
}

// Kept names are cleaned: a backslash becomes a slash, percent escapes are decoded (%C3%A8 is the
// two UTF-8 bytes of è), and "./" and doubled slashes go. Data URIs, absolute paths, drive letters
// and schemes are dropped. So is a path with "..", even "a/../c.bin", which would stay inside the
// folder. A name used by a buffer and an image is listed once, and entries without a text uri are
// skipped.
TEST(GltfExternals, UriTable) {
  struct Row {
    const char* buffers;  // JSON array text
    const char* images;
    std::vector<std::string> want;
  };
  const Row rows[] = {
      {R"([{"uri":"robot.bin","byteLength":4}])", "[]", {"robot.bin"}},
      {"[]", R"([{"uri":"tex/peau.png"},{"uri":"tex\\yeux.png"}])", {"tex/peau.png", "tex/yeux.png"}},
      {R"([{"uri":"data:application/octet-stream;base64,AAAA","byteLength":3}])", "[]", {}},
      {R"([{"uri":"../voisin.bin"},{"uri":"a/../../b.bin"},{"uri":"a/../c.bin"}])", "[]", {}},
      {R"([{"uri":"/etc/passwd"},{"uri":"C:\\x.bin"},{"uri":"https://x/y.bin"},{"uri":"file:y.bin"}])", "[]", {}},
      {R"([{"uri":"mon%20mod%C3%A8le.bin"},{"uri":"./sous//dossier/x.bin"}])", "[]",
       {"mon modèle.bin", "sous/dossier/x.bin"}},
      {R"([{"uri":"a.bin"},{"uri":"a.bin"}])", R"([{"uri":"a.bin"},{"bufferView":0},{"uri":7},"x"])", {"a.bin"}},
      {R"([{"uri":""},{"uri":"."}])", "{}", {}},
  };
  for (const Row& r : rows) {
    const std::string doc = std::string(R"({"asset":{"version":"2.0"},"buffers":)") + r.buffers +
                            R"(,"images":)" + r.images + "}";
    EXPECT_EQ(externals_of(doc), r.want) << doc;
  }
  // Not glTF at all, or not there: nothing.
  EXPECT_TRUE(externals_of("{pas du json").empty());
  EXPECT_TRUE(externals_of("[1,2]").empty());
  EXPECT_TRUE(model::gltf_external_files("/nulle/part.gltf").empty());
}

TEST(GltfExternals, AGlbNamesItsOwnExternalFilesToo) {
  TempDir d;
  // The cube's buffer travels inside the GLB, so the image is the one file named outside it.
  Writer w;
  gltf_test::add_cube_mesh(w, "Cube");
  w.push("images", {{"uri", "peau.png"}});
  Writer::save(d / "m.glb", w.glb());
  EXPECT_EQ(model::gltf_external_files(d / "m.glb"), std::vector<std::string>{"peau.png"});
  // A chunk length past the end is not read.
  std::vector<std::uint8_t> bytes = w.glb();
  // A GLB has a 12-byte header, then the first chunk's length as a little-endian 32-bit number.
  // Setting its two low bytes to 0xff makes the length at least 65535, far more than this small
  // file holds.
  bytes[12] = 0xff;
  bytes[13] = 0xff;
  Writer::save(d / "abime.glb", bytes);
  EXPECT_TRUE(model::gltf_external_files(d / "abime.glb").empty());
}

// A cube in "robot.gltf" beside "robot.bin", textured by "textures/peau.png".
void write_textured(const fs::path& model) {
  Writer w;
  // glTF entries refer to each other by index: the material uses texture 0, whose source is image
  // 0. Another image or texture pushed before these would shift the numbers.
  w.push("images", {{"uri", "textures/peau.png"}});
  w.push("textures", {{"source", 0}});
  const int mat = w.material({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
  const int mesh = gltf_test::add_cube_mesh(w, "Cube", mat);
  w.scene({w.node({{"name", "Cube"}, {"mesh", mesh}})});
  w.write_gltf_bin(model);
  Writer::save(model.parent_path() / "textures" / "peau.png", kPng);
}

TEST(GltfExternals, ImportedIntoAProjectWithItsFilesInAFolderOfItsOwnAndTheCopyLoads) {
  gltf_test::Harness h;
  const fs::path source = h.dir / "ailleurs" / "robot.gltf", project = h.dir / "projet";
  write_textured(source);
  write_file(h.dir / "ailleurs" / "robot.react.json", "{}");
  fs::create_directories(project);

  auto copy = dossier::import_model(project, source, dossier::plain_sidecar, model::gltf_external_files);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(*copy, project / "medias" / "robot" / "robot.gltf");
  // The copy must keep the textures subfolder, because robot.gltf names its files by relative
  // path. The side-car is not named in the glTF at all, so it cannot come from the list of
  // external files.
  for (const char* f : {"robot.gltf", "robot.bin", "textures/peau.png", "robot.react.json"})
    EXPECT_EQ(read_file(project / "medias" / "robot" / f), read_file(h.dir / "ailleurs" / f)) << f;

  const auto file = h.load<gltf::Gltf>(gfx::AssetPath{"projet/medias/robot/robot.gltf"});
  h.settle();
  EXPECT_NE(h.store<gltf::Gltf>().get(file.id()), nullptr);

  // The same model again reuses its folder; another one of the same name
  // gets a folder of its own.
  auto again = dossier::import_model(project, source, dossier::plain_sidecar, model::gltf_external_files);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *copy);
  // The glTF file itself stays the same and just its buffer changes. Getting a second folder
  // therefore shows that the external files are compared too, not the model alone.
  write_file(h.dir / "ailleurs" / "robot.bin", "autres octets");
  auto other = dossier::import_model(project, source, dossier::plain_sidecar, model::gltf_external_files);
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, project / "medias" / "robot (2)" / "robot.gltf");
  EXPECT_EQ(read_file(project / "medias" / "robot (2)" / "robot.bin"), "autres octets");
}

TEST(GltfExternals, ClimbingUrisAndCorruptFilesAreCopiedAlone) {
  TempDir d;
  const fs::path project = d / "projet";
  fs::create_directories(project);
  // This text is 6 bytes in UTF-8, the same as the byteLength declared below, so a size mismatch
  // cannot be what keeps the file out.
  write_file(d / "secret.txt", "à moi");
  write_file(d / "m" / "grimpe.gltf",
             R"({"asset":{"version":"2.0"},"buffers":[{"uri":"../secret.txt","byteLength":6}]})");
  write_file(d / "m" / "abime.gltf", "{pas du json");
  for (const char* name : {"grimpe.gltf", "abime.gltf"}) {
    auto copy = dossier::import_model(project, d / "m" / name, dossier::plain_sidecar, model::gltf_external_files);
    ASSERT_TRUE(copy) << name;
    // With no external file to bring along, the model goes straight into medias without a folder
    // of its own.
    EXPECT_EQ(*copy, project / "medias" / name);
  }
  // From medias, "../secret.txt" would land in the project folder, and with its folders stripped
  // it would land in medias, so both places are checked.
  EXPECT_FALSE(fs::exists(project / "secret.txt"));
  EXPECT_FALSE(fs::exists(project / "medias" / "secret.txt"));
  // An external file that is missing at the source is left out; a link is not followed.
  write_file(d / "m" / "vrai.bin", "x");
  // The name "lien.bin" has no ".." and passes as text, but the link leads out of the model's
  // folder, so it has to be refused when the files are copied.
  fs::create_symlink(d / "secret.txt", d / "m" / "lien.bin");
  write_file(d / "m" / "trous.gltf",
             R"({"buffers":[{"uri":"absent.bin"},{"uri":"lien.bin"},{"uri":"vrai.bin"}]})");
  auto copy = dossier::import_model(project, d / "m" / "trous.gltf", dossier::plain_sidecar, model::gltf_external_files);
  ASSERT_TRUE(copy) << copy.error();
  // One usable external file out of three is enough for the model to get its own folder.
  EXPECT_EQ(*copy, project / "medias" / "trous" / "trous.gltf");
  EXPECT_TRUE(fs::exists(project / "medias" / "trous" / "vrai.bin"));
  EXPECT_FALSE(fs::exists(project / "medias" / "trous" / "lien.bin"));
  // A model already inside the project stays where it is.
  auto inside = dossier::import_model(project, *copy, dossier::plain_sidecar, model::gltf_external_files);
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, *copy);
}

}  // namespace
