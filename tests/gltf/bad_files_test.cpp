// Files that must fail to load with a message, and never crash.
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace gltf_test {
namespace {

namespace fs = std::filesystem;

// Serves the cases that pick the buffer's address or declared length through finished(). Cases
// that spoil other parts of the document use embedded() instead, so that no separate buffer file
// can be the reason for the failure.
std::string text(const json& d) { return d.dump(); }

// A triangle whose bytes the cases below spoil.
Writer triangle(std::vector<std::uint32_t> indices = {0, 1, 2}) {
  // Two runs of bytes go into the buffer: nine floats (36 bytes), then the indices (12 bytes by
  // default), 48 in all. The cases rely on this order: accessor 0 is the positions and buffer view
  // 1 the indices.
  Writer w;
  const int pos = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int idx = w.u32(indices);
  w.mesh({{"primitives", json::array({{{"attributes", {{"POSITION", pos}}}, {"indices", idx}}})}});
  w.scene({w.node({{"name", "T"}, {"mesh", 0}})});
  return w;
}

std::string embedded(const Writer& w) { return w.gltf_embedded(); }

// PNG bytes: the signature and a header chunk only (what decoders read first).
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
  // The fixed 16 bytes end with the chunk length, 13, and the chunk type. The 13 counts width (4),
  // height (4) and the five bytes of depth, colour type and methods, but not the CRC.
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores integers with the high byte first, so the shifts run 24, 16, 8, 0: a width of
  // 100000 (0x000186A0) is pushed as 00 01 86 A0.
  for (std::uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // depth, colour type, methods, CRC (unchecked)
  return b;
}

// One row of the table: how to produce a broken file and what the failure must say. The strings
// are plain pointers, so they have to be literals or otherwise outlive the copies that the test
// framework keeps.
struct BadCase {
  const char* name;
  const char* file;  // written under the temp folder
  // Receives the temp folder as well as the full path of the file, since a case may need to place
  // something outside the model's own folder, as the link case does.
  std::function<void(const fs::path& dir, const fs::path& file)> write;
  // Compared as a substring. It should be specific enough that a failure for another reason
  // doesn't satisfy the test.
  const char* message;  // part of the failure text
};

// Building the list touches no disk: each row holds a lambda that the test body runs later. Many
// rows reuse the same file name, which works because each test makes its own Harness and writes
// under that harness's folder.
std::vector<BadCase> cases() {
  return {
      {"TruncatedGlb", "m/t.glb",
       [](const fs::path&, const fs::path& f) {
         auto b = cube().glb();
         // The 12-byte GLB header survives the cut, so the total length it declares is now about
         // twice what the file holds.
         b.resize(b.size() / 2);
         Writer::save(f, b);
       },
       "tronqué"},
      {"TruncatedGlbHeader", "m/t.glb", [](const fs::path&, const fs::path& f) { Writer::save(f, {'g', 'l', 'T', 'F', 2, 0}); },
       "tronqué"},
      {"GlbJsonChunkPastTheEnd", "m/t.glb",
       [](const fs::path&, const fs::path& f) {
         auto b = cube().glb();
         // Byte 12 starts the first chunk's length, a little-endian 32-bit number after the
         // 12-byte GLB header. Setting its two low bytes makes it at least 65535.
         b[12] = 0xff;  // JSON chunk length far beyond the file
         b[13] = 0xff;
         Writer::save(f, b);
       },
       "tronqué"},
      {"ParentFolderUri", "m/p.gltf",
       [](const fs::path&, const fs::path& f) { Writer::save_text(f, text(triangle().finished("../../etc/passwd", 36 + 12))); },
       "chemin refusé (..)"},
      {"PercentEncodedParentUri", "m/p.gltf",
       [](const fs::path&, const fs::path& f) { Writer::save_text(f, text(triangle().finished("%2e%2e/%2E%2E/etc/passwd", 48))); },
       "chemin refusé (..)"},
      {"AbsoluteUri", "m/p.gltf",
       [](const fs::path&, const fs::path& f) { Writer::save_text(f, text(triangle().finished("/etc/passwd", 48))); },
       "chemin absolu refusé"},
      {"FileSchemeUri", "m/p.gltf",
       [](const fs::path&, const fs::path& f) { Writer::save_text(f, text(triangle().finished("file:///etc/passwd", 48))); },
       "adresse refusée"},
      {"LinkLeadingOutOfTheFolder", "m/p.gltf",
       [](const fs::path& dir, const fs::path& f) {
         // The link's target holds the right bytes at the right length, so the place it leads to
         // is all that can make the load fail. Its own name, "lien.bin", has nothing suspicious in
         // it.
         Writer w = triangle();
         Writer::save(dir / "dehors.bin", w.bin);
         // The model's folder must exist before the link is made in it; create_symlink doesn't
         // create parent folders.
         fs::create_directories(f.parent_path());
         fs::create_symlink(dir / "dehors.bin", f.parent_path() / "lien.bin");
         Writer::save_text(f, text(w.finished("lien.bin", w.bin.size())));
       },
       "hors du dossier du modèle"},
      {"MissingBufferFile", "m/p.gltf",
       [](const fs::path&, const fs::path& f) { Writer::save_text(f, text(triangle().finished("absent.bin", 48))); },
       "fichier introuvable"},
      {"AccessorPastItsBuffer", "m/a.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = triangle();
         // 1000 positions of 12 bytes need 12,000 bytes, and the view has 36.
         w.doc["accessors"][0]["count"] = 1000;
         Writer::save_text(f, embedded(w));
       },
       "au-delà de sa vue de tampon"},
      {"HugeAccessorCountIsCheckedBeforeAnyAllocation", "m/a.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = triangle();
         // 200,000,000 × 12 bytes is 2.4 GB, which a loader would request if it sized its output
         // from the count before comparing it with the 36-byte view.
         w.doc["accessors"][0]["count"] = 200000000;
         Writer::save_text(f, embedded(w));
       },
       "au-delà de sa vue de tampon"},
      {"HugeAccessorWithoutData", "m/a.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = triangle();
         // glTF reads an accessor without a buffer view as zeros, so there is no view to measure
         // the count against. The count itself has to be limited, hence a different message from
         // the cases above.
         w.doc["accessors"][0].erase("bufferView");
         w.doc["accessors"][0]["count"] = 200000000;
         Writer::save_text(f, embedded(w));
       },
       "sans données trop grand"},
      {"AccessorOffsetPastItsView", "m/a.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = triangle();
         // This offset fits an unsigned 32-bit integer but not a signed one, so a narrowing
         // conversion would turn it negative and could slip under a simple upper bound.
         w.doc["accessors"][0]["byteOffset"] = 4000000000u;
         Writer::save_text(f, embedded(w));
       },
       "au-delà de sa vue de tampon"},
      {"BufferViewPastItsBuffer", "m/a.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = triangle();
         // The view of the indices claims 1,048,576 bytes of a 48-byte buffer. The accessor on it
         // is unchanged, so the view's own bounds are what is tested.
         w.doc["bufferViews"][1]["byteLength"] = 1u << 20;
         Writer::save_text(f, embedded(w));
       },
       "au-delà de son tampon"},
      {"IndexOutOfRange", "m/i.glb", [](const fs::path&, const fs::path& f) { triangle({0, 1, 7}).write_glb(f); },
       "indice hors limites"},
      {"TwoGigabyteBuffer", "m/g.gltf",
       [](const fs::path&, const fs::path& f) {
         // Only the declared length is huge: 2^31, one more than a signed 32-bit integer holds.
         // The data URI still carries 48 bytes, so the refusal must come from the declaration.
         Writer w = triangle();
         Writer::save_text(f, text(w.finished("data:application/octet-stream;base64," + Writer::base64(w.bin),
                                              std::size_t{2147483648u})));
       },
       "tampon trop grand"},
      {"HugeDeclaredImage", "m/img.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         // No pixel data follows the header. Decoded at four bytes per pixel, 100000 × 100000
         // would take 40 GB, so the size has to be judged from the header alone.
         w.push("images", {{"uri", "data:image/png;base64," + Writer::base64(png_header(100000, 100000))}});
         w.push("textures", {{"source", 0}});
         w.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
         Writer::save_text(f, embedded(w));
       },
       "trop grande (100000 × 100000)"},
      {"ImageThatIsNotAPicture", "m/img.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         // No texture or material refers to this picture, yet the load must still fail: images are
         // checked even when nothing uses them.
         w.push("images", {{"uri", "data:image/png;base64," + Writer::base64({1, 2, 3, 4, 5, 6, 7, 8})}});
         Writer::save_text(f, embedded(w));
       },
       "illisible"},
      {"NoScene", "m/n.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         // Both keys go: "scene" is an index into "scenes" and would otherwise point at nothing,
         // which is a different error.
         w.doc.erase("scenes");
         w.doc.erase("scene");
         w.write_glb(f);
       },
       "aucune scène dans le fichier"},
      {"DeeplyNestedExtras", "m/d.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         // A placeholder to be replaced in the finished text. The base64 alphabet has no "@", so
         // the embedded buffer can't contain it by chance.
         w.doc["nodes"][0]["extras"] = "@@";
         std::string t = embedded(w);
         // The brackets balance, so the text is valid JSON and its depth of 20,000 is the only
         // thing to refuse. A parser that recursed once per level could exhaust the stack here.
         const std::string deep = std::string(20000, '[') + std::string(20000, ']');
         // The four characters replaced are the two "@" and their quotes; leaving the quotes would
         // make the brackets an ordinary string.
         t.replace(t.find("\"@@\""), 4, deep);
         Writer::save_text(f, t);
       },
       "JSON trop imbriqué"},
      {"DracoRequired", "m/c.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         w.use_extension("KHR_draco_mesh_compression", true);
         w.write_glb(f);
       },
       "Draco"},
      {"DracoUsedOnAPrimitive", "m/c.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         // Listed as used but not as required, so the refusal has to come from the primitive that
         // carries the extension.
         w.use_extension("KHR_draco_mesh_compression");
         w.doc["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"] = {{"bufferView", 0}};
         w.write_glb(f);
       },
       "Draco"},
      {"MeshoptRequired", "m/c.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         w.use_extension("EXT_meshopt_compression", true);
         w.write_glb(f);
       },
       "meshopt"},
      {"UnknownRequiredExtension", "m/c.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = cube();
         w.use_extension("KHR_texture_basisu", true);
         w.write_glb(f);
       },
       "KHR_texture_basisu"},
      {"NotJson", "m/x.gltf", [](const fs::path&, const fs::path& f) { Writer::save_text(f, "{ pas du json"); }, "JSON illisible"},
      {"NodeWithTwoParents", "m/x.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = hierarchy();
         w.add_child(3, 2);  // Main under Bras and Jambe
         w.write_glb(f);
       },
       "deux parents"},
      {"NodeCycle", "m/x.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w;
         // The scene's root A also has a parent, B, as in SceneRootThatHasAParent, but the message
         // expected here is the one about the cycle.
         const int a = w.node({{"name", "A"}});
         const int b = w.node({{"name", "B"}});
         w.add_child(a, b);
         w.add_child(b, a);
         w.scene({a});
         w.write_glb(f);
       },
       "circulaire"},
      {"HierarchyTooDeep", "m/x.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w;
         int prev = w.node({{"name", "0"}});
         // Makes a single chain of 2000 nodes, each the only child of the one before. The node
         // count is modest; the depth is what must be refused, before any recursive walk goes down
         // it.
         for (int i = 1; i < 2000; ++i) {
           const int n = w.node({{"name", std::to_string(i)}});
           w.add_child(prev, n);
           prev = n;
         }
         w.scene({0});
         w.write_glb(f);
       },
       "trop profonde"},
      {"SceneRootThatHasAParent", "m/x.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = hierarchy();
         // Node 1 is Bras, already a child of Racine, so the scene would reach it twice.
         w.doc["scenes"][0]["nodes"].push_back(1);
         w.write_glb(f);
       },
       "racine qui a un parent"},
      {"AnimationWithTooFewValues", "m/x.glb",
       [](const fs::path&, const fs::path& f) {
         Writer w = animated();
         // CUBICSPLINE stores three values per key (in-tangent, value, out-tangent), so the scale
         // track has 6 for its 2 times. Read as LINEAR it should have exactly 2.
         w.doc["animations"][0]["samplers"][2]["interpolation"] = "LINEAR";  // 6 keys' worth for 2 times
         w.write_glb(f);
       },
       "nombre de valeurs inattendu"},
      {"SparseIndexOutOfRange", "m/x.gltf",
       [](const fs::path&, const fs::path& f) {
         Writer w = triangle();
         // The sparse entry is well formed, one index (4 bytes) and one position (12 bytes), but
         // it replaces element 9 of an accessor that has only 0 to 2.
         const std::vector<std::uint32_t> at = {9};
         const std::vector<float> val = {5, 5, 5};
         const int iv = w.view(at.data(), 4);
         const int vv = w.view(val.data(), 12);
         w.doc["accessors"][0]["sparse"] = {{"count", 1},
                                            {"indices", {{"bufferView", iv}, {"componentType", kUInt}}},
                                            {"values", {{"bufferView", vv}}}};
         Writer::save_text(f, embedded(w));
       },
       "clairsemé hors limites"},
      {"MissingFile", "m/absent.glb", [](const fs::path&, const fs::path&) {}, "fichier introuvable"},
      {"EmptyFile", "m/vide.glb", [](const fs::path&, const fs::path& f) { Writer::save(f, {}); }, "fichier vide"},
  };
}

// The parameterised tests run under the suite name "Cases/BadFiles", so the plain TEST(BadFiles,
// ...) below form a separate suite and have no parameter to read.
class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, FailToLoadWithAMessage) {
  const BadCase& c = GetParam();
  Harness h;
  // The file must be in place before spawn() asks for it, otherwise every case would fail as
  // "introuvable".
  c.write(h.dir.path(), h.dir / c.file);
  const ecs::Entity root = h.spawn(c.file);
  const gfx::LoadState st = h.server().load_state(h.file);
  ASSERT_TRUE(st.is_failed()) << c.name;
  EXPECT_THAT(st.error, ::testing::HasSubstr(c.message));
  EXPECT_TRUE(h.server().dependency_load_state(h.file).is_failed());
  EXPECT_TRUE(h.server().recursive_dependency_load_state(h.file).is_failed());
  // The scene of the file fails the same way; nothing is instanced.
  auto scene = h.load<gltf::Scene>(gfx::AssetPath{c.file, gltf::scene_label(0)});
  EXPECT_TRUE(h.server().load_state(scene).is_failed());
  EXPECT_TRUE(h.world().children_of(root).empty());
  EXPECT_TRUE(h.ready.empty());
  // No partly built asset may stay behind a failed handle.
  EXPECT_EQ(h.store<gltf::Gltf>().get(h.file), nullptr);
}

// The generator's result becomes the end of the test's name, so each case name must be unique and
// made of letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadFiles, EachCapIsHeld) {
  testing_support::TempDir dir;
  // A cube with two 1×1 pictures.
  Writer w = cube();
  static const std::uint8_t png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
      0x56, 0xc7, 0x2f, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // Two pictures are needed for the total pixel cap: each has 1 pixel, so with a cap of 1 either
  // alone would fit and only their sum, 2, goes over.
  for (int i = 0; i < 2; ++i)
    w.push("images", {{"uri", "data:image/png;base64," + Writer::base64({std::begin(png), std::end(png)})}});
  w.write_gltf(dir / "c.gltf");
  struct Cap {
    std::function<void(gltf::ImportLimits&)> set;
    const char* message;
  };
  // Each value sits just low enough for this small model to exceed it: a side of 1 is over 0, and
  // the single node is over 0 nodes.
  const Cap caps[] = {
      {[](gltf::ImportLimits& l) { l.max_file_bytes = 100; }, "fichier trop grand"},
      {[](gltf::ImportLimits& l) { l.max_buffer_bytes = 100; }, "tampon trop grand"},
      {[](gltf::ImportLimits& l) { l.max_image_side = 0; }, "trop grande"},
      {[](gltf::ImportLimits& l) { l.max_image_bytes = 10; }, "trop lourde"},
      {[](gltf::ImportLimits& l) { l.max_total_image_pixels = 1; }, "images trop nombreuses"},
      {[](gltf::ImportLimits& l) { l.max_json_depth = 3; }, "JSON trop imbriqué"},
      {[](gltf::ImportLimits& l) { l.max_nodes = 0; }, "trop de nœuds"},
      {[](gltf::ImportLimits& l) { l.max_decoded_bytes = 100; }, "modèle trop lourd"},
  };
  gfx::LoadContext ctx(gfx::AssetPath{"c.gltf"}, dir / "c.gltf", {});
  // The control: with the default limits the same file imports, so each failure below is due to
  // the one cap that was lowered.
  ASSERT_TRUE(gltf::import(ctx, {}).ok());
  for (const Cap& c : caps) {
    // Fresh defaults on each turn, so that a cap lowered earlier can't cause the next failure.
    gltf::ImportLimits limits;
    c.set(limits);
    auto r = gltf::import(ctx, limits);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_THAT(r.error(), ::testing::HasSubstr(c.message));
  }
}

TEST(BadFiles, PathsOutsideTheBaseFolderAreRefused) {
  Harness h;
  cube().write_glb(h.dir / "cube.glb");
  // Reduces to "../cube.glb", one level above the base folder. Starting inside a subfolder shows
  // that the climb is counted over the whole path, not just looked for at the front.
  auto up = h.load<gltf::Gltf>(gfx::AssetPath{"modeles/../../cube.glb"});
  auto none = h.load<gltf::Gltf>(gfx::AssetPath{""});
  auto odd = h.load<gltf::Gltf>(gfx::AssetPath{"cube.obj"});
  h.settle();
  EXPECT_THAT(h.server().load_state(up).error, ::testing::HasSubstr("chemin refusé"));
  EXPECT_THAT(h.server().load_state(none).error, ::testing::HasSubstr("chemin vide"));
  EXPECT_THAT(h.server().load_state(odd).error, ::testing::HasSubstr("aucun chargeur"));
  // An absolute path is the user's own choice of file.
  auto abs = h.load<gltf::Gltf>(gfx::AssetPath{(h.dir / "cube.glb").string()});
  h.settle();
  EXPECT_TRUE(h.server().load_state(abs).is_loaded());
}

TEST(BadFiles, AnAbsentLabelFailsWhileTheFileLoads) {
  Harness h;
  cube().write_glb(h.dir / "cube.glb");
  auto file = h.load<gltf::Gltf>(gfx::AssetPath{"cube.glb"});
  // The cube file has a single scene, labelled Scene0. Asking for a label it lacks must fail that
  // handle alone and leave the file's own handle loaded.
  auto missing = h.load<gltf::Scene>(gfx::AssetPath{"cube.glb", "Scene5"});
  h.settle();
  EXPECT_TRUE(h.server().load_state(file).is_loaded());
  EXPECT_THAT(h.server().load_state(missing).error, ::testing::HasSubstr("« Scene5 » absent"));
  // Asked after the load, too.
  auto late = h.load<gltf::Scene>(gfx::AssetPath{"cube.glb", "Scene9"});
  // Read without a settle() in between: the file's labels are already known, so the failure is
  // expected at once.
  EXPECT_TRUE(h.server().load_state(late).is_failed());
  // A label of another type than the one asked is not that asset.
  auto wrong = h.load<gfx::Mesh>(gfx::AssetPath{"cube.glb", "Scene0"});
  h.settle();
  EXPECT_TRUE(h.server().load_state(wrong).is_failed());
}

}  // namespace
}  // namespace gltf_test
