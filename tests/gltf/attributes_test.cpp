// What the import makes of attributes, index modes, sparse accessors and
// textures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace gltf_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One primitive of 4 vertices in the given mode, without indices.
Writer quad_in_mode(int mode) {
  Writer w;
  // The corners are in strip order, (0,0), (1,0), (0,1), (1,1), so triangles 0 1 2 and 2 1 3 cover
  // the square with the same winding.
  const int pos = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, "VEC3");
  w.mesh({{"primitives", json::array({{{"attributes", {{"POSITION", pos}}}, {"mode", mode}}})}});
  // The name lets a test find the node again after spawning.
  w.scene({w.node({{"name", "N"}, {"mesh", 0}})});
  return w;
}

// One glTF primitive mode and the list the import should turn it into. The name becomes part of
// the test's name, so it must be unique and made of letters, digits or underscores.
struct ModeCase {
  const char* name;
  int mode;
  gfx::Topology topology;
  std::vector<std::uint32_t> indices;  // empty: drawn in order
};

// Holds nothing of its own; it only ties the ModeCase parameter to the test.
class Modes : public ::testing::TestWithParam<ModeCase> {};

// Writes the quad in the case's mode, loads its only primitive by label and compares topology and
// indices. Modes that are lists already keep no indices; strips, fans and loops get 32-bit ones.
TEST_P(Modes, BecomeListsWithTheirWinding) {
  const ModeCase& c = GetParam();
  Harness h;
  quad_in_mode(c.mode).write_glb(h.dir / "q.glb");
  auto mesh_h = h.load<gfx::Mesh>(gfx::AssetPath{"q.glb", gltf::mesh_label(0, 0)});
  // load only returns a handle; the mesh is looked up in the store once loading has settled.
  h.settle();
  const gfx::Mesh* mesh = h.store<gfx::Mesh>().get(mesh_h);
  ASSERT_NE(mesh, nullptr) << h.server().load_state(mesh_h).error;
  EXPECT_EQ(mesh->topology, c.topology);
  if (c.indices.empty()) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(mesh->indices));
  } else {
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint32_t>>(mesh->indices));
    EXPECT_THAT(std::get<std::vector<std::uint32_t>>(mesh->indices), ElementsAreArray(c.indices));
  }
}

// Every second triangle of a strip is wound the other way, so the second one is written 2 1 3
// instead of 1 2 3. A fan repeats vertex 0 in each triangle, and a line loop adds the closing
// segment 3 0 to what a line strip gives.
INSTANTIATE_TEST_SUITE_P(
    All, Modes,
    ::testing::Values(ModeCase{"Triangles", 4, gfx::Topology::Triangles, {}},
                      ModeCase{"TriangleStrip", 5, gfx::Topology::Triangles, {0, 1, 2, 2, 1, 3}},
                      ModeCase{"TriangleFan", 6, gfx::Topology::Triangles, {0, 1, 2, 0, 2, 3}},
                      ModeCase{"Lines", 1, gfx::Topology::Lines, {}},
                      ModeCase{"LineStrip", 3, gfx::Topology::Lines, {0, 1, 1, 2, 2, 3}},
                      ModeCase{"LineLoop", 2, gfx::Topology::Lines, {0, 1, 1, 2, 2, 3, 3, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Attributes, PointPrimitivesAreLeftOut) {
  Harness h;
  quad_in_mode(0).write_glb(h.dir / "p.glb");
  const ecs::Entity root = h.spawn("p.glb");
  // Leaving a primitive out is not an error: the file as a whole still loads.
  ASSERT_TRUE(h.server().load_state(h.file).is_loaded());
  const ecs::Entity n = h.find(root, "N");
  // The node itself is spawned, but it has no child for the point primitive.
  EXPECT_TRUE(h.world().children_of(n).empty());
}

TEST(Attributes, QuantisedAndSparseDataAreConverted) {
  Harness h;
  Writer w;
  w.use_extension("KHR_mesh_quantization", true);
  const int pos = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Colours as normalised bytes (RGB), uvs as normalised shorts, two uv sets.
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};  // 4-byte stride
  // Each colour is three bytes and one byte of padding. If the stride were ignored, the third
  // vertex would read bytes 6 to 8, which are all 0, instead of blue.
  const int cv = w.view(rgb.data(), rgb.size(), 4);
  // The last argument marks the values as normalised, so 255 stands for 1.0.
  const int colours = w.accessor(cv, kUByte, 3, "VEC3", true);
  // 65535 becomes 1.0 and 32768 becomes 32768 / 65535, just over 0.5.
  const std::vector<std::uint16_t> uv = {0, 0, 65535, 0, 0, 32768};
  const int uvs = w.accessor(w.view(uv.data(), uv.size() * 2), kUShort, 3, "VEC2", true);
  const std::vector<std::uint16_t> small = {0, 1, 2};
  const int idx = w.u16(small);
  // The second vertex moved by a sparse substitution of the positions.
  const std::vector<std::uint16_t> at = {1};
  const std::vector<float> moved = {5, 6, 7};
  const int iv = w.view(at.data(), 2);
  const int vv = w.view(moved.data(), 12);
  // A sparse accessor keeps its base data and replaces only the listed elements: here one, at
  // index 1, so (1, 0, 0) becomes (5, 6, 7). The indices and the new values each have their own
  // buffer view.
  w.doc["accessors"][std::size_t(pos)]["sparse"] = {
      {"count", 1}, {"indices", {{"bufferView", iv}, {"componentType", kUShort}}}, {"values", {{"bufferView", vv}}}};
  // Both uv sets use the same accessor, which is enough to see that the second is kept; the next
  // test tells them apart.
  w.mesh({{"primitives", json::array({{{"attributes",
                                         {{"POSITION", pos}, {"COLOR_0", colours}, {"TEXCOORD_0", uvs},
                                          {"TEXCOORD_1", uvs}}},
                                        {"indices", idx}}})}});
  w.scene({w.node({{"mesh", 0}})});
  w.write_gltf(h.dir / "q.gltf");
  auto mh = h.load<gfx::Mesh>(gfx::AssetPath{"q.gltf", gltf::mesh_label(0, 0)});
  h.settle();
  const gfx::Mesh* mesh = h.store<gfx::Mesh>().get(mh);
  ASSERT_NE(mesh, nullptr) << h.server().load_state(mh).error;
  const auto& p = *mesh->values<glm::vec3>(gfx::attr::kPosition);
  // The substituted vertex; the one checked after it shows that its neighbour kept the base value.
  EXPECT_EQ(p[1], glm::vec3(5, 6, 7));
  EXPECT_EQ(p[2], glm::vec3(0, 1, 0));
  const auto& c = *mesh->values<glm::vec4>(gfx::attr::kColour);
  // The file gives RGB only, so the import adds an alpha of 1.
  EXPECT_EQ(c[0], glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(c[2], glm::vec4(0, 0, 1, 1));
  const auto& t = *mesh->values<glm::vec2>(gfx::attr::kUv0);
  EXPECT_EQ(t[1], glm::vec2(1, 0));
  // Compared with a tolerance because 32768 / 65535 has no exact float value.
  EXPECT_NEAR(t[2].y, 32768.0f / 65535.0f, 1e-6f);
  EXPECT_NE(mesh->values<glm::vec2>(gfx::attr::kUv1), nullptr);
  // Indices given in the file keep their 16-bit type, unlike the 32-bit ones made for strips and
  // fans.
  EXPECT_THAT(std::get<std::vector<std::uint16_t>>(mesh->indices), ElementsAre(0, 1, 2));
}

// Normals, tangents (with their handedness) and a second uv set apart from
// the first each reach their own attribute.
TEST(Attributes, NormalsTangentsAndBothUvSetsKeepTheirValues) {
  Harness h;
  Writer w;
  const int pos = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int nor = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  // The fourth number of a tangent is its handedness; the second vertex has -1, so a lost or
  // constant sign is noticed.
  const int tan = w.floats({1, 0, 0, 1, 1, 0, 0, -1, 0, 1, 0, 1}, "VEC4");
  const int uv0 = w.floats({0, 0, 1, 0, 0, 1}, "VEC2");
  // Differs from the first set at every vertex, so swapped or doubled sets cannot pass.
  const int uv1 = w.floats({0.5f, 0.5f, 0.25f, 0.75f, 1, 1}, "VEC2");
  w.mesh({{"primitives", json::array({{{"attributes", {{"POSITION", pos},
                                                        {"NORMAL", nor},
                                                        {"TANGENT", tan},
                                                        {"TEXCOORD_0", uv0},
                                                        {"TEXCOORD_1", uv1}}}}})}});
  w.scene({w.node({{"mesh", 0}})});
  w.write_glb(h.dir / "a.glb");
  auto mh = h.load<gfx::Mesh>(gfx::AssetPath{"a.glb", gltf::mesh_label(0, 0)});
  h.settle();
  const gfx::Mesh* mesh = h.store<gfx::Mesh>().get(mh);
  ASSERT_NE(mesh, nullptr) << h.server().load_state(mh).error;
  // values returns null for an attribute the mesh does not have, so each pointer is checked before
  // it is used.
  ASSERT_NE(mesh->values<glm::vec3>(gfx::attr::kNormal), nullptr);
  EXPECT_EQ((*mesh->values<glm::vec3>(gfx::attr::kNormal))[1], glm::vec3(0, 0, 1));
  ASSERT_NE(mesh->values<glm::vec4>(gfx::attr::kTangent), nullptr);
  EXPECT_EQ((*mesh->values<glm::vec4>(gfx::attr::kTangent))[1], glm::vec4(1, 0, 0, -1));
  ASSERT_NE(mesh->values<glm::vec2>(gfx::attr::kUv0), nullptr);
  EXPECT_EQ((*mesh->values<glm::vec2>(gfx::attr::kUv0))[1], glm::vec2(1, 0));
  ASSERT_NE(mesh->values<glm::vec2>(gfx::attr::kUv1), nullptr);
  EXPECT_EQ((*mesh->values<glm::vec2>(gfx::attr::kUv1))[1], glm::vec2(0.25f, 0.75f));
}

TEST(Attributes, ColourTexturesAreSrgbOthersLinear) {
  Harness h;
  // The cube fixture already brings the material that is changed below.
  Writer w = cube();
  // A 1×1 PNG is enough for the formats; it is made by the decoder's own
  // counterpart in the render tests, here a stored (uncompressed) PNG.
  static const std::uint8_t png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
      0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
      0x56, 0xc7, 0x2f, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The picture is embedded as a data URI, so no second file is needed beside the .glb.
  w.push("images", {{"uri", "data:image/png;base64," + Writer::base64({std::begin(png), std::end(png)})}});
  // glTF uses OpenGL's numbers: 9728 is NEAREST and 33071 is CLAMP_TO_EDGE. NEAREST as the
  // minifying filter, without a mipmap variant, is why no mipmaps are expected below.
  w.push("samplers", {{"magFilter", 9728}, {"minFilter", 9728}, {"wrapS", 33071}});
  w.push("textures", {{"source", 0}, {"sampler", 0}});
  // All four slots set below point at the same glTF texture. Base colour and emissive hold colours
  // and need sRGB decoding; metallic-roughness and normals hold plain numbers and must not get it.
  // One source therefore has to become two texture assets.
  auto& m = w.doc["materials"][0];
  m["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
  m["pbrMetallicRoughness"]["metallicRoughnessTexture"] = {{"index", 0}, {"texCoord", 1}};
  m["emissiveTexture"] = {{"index", 0}};
  m["normalTexture"] = {{"index", 0}, {"scale", 0.5}};
  w.write_glb(h.dir / "t.glb");
  // Only the material is asked for by label; its textures are then reached through the handles it
  // holds.
  auto mat_h = h.load<gfx::StandardMaterial>(gfx::AssetPath{"t.glb", gltf::material_label(0)});
  h.settle();
  const gfx::StandardMaterial* mat = h.store<gfx::StandardMaterial>().get(mat_h);
  ASSERT_NE(mat, nullptr) << h.server().load_state(mat_h).error;
  const auto& textures = h.store<gfx::Texture>();
  const gfx::Texture* colour = textures.get(mat->base_colour_texture.texture);
  const gfx::Texture* mr = textures.get(mat->metallic_roughness_texture.texture);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(mr, nullptr);
  EXPECT_EQ(colour->format, gfx::TextureFormat::Rgba8Srgb);
  EXPECT_EQ(mr->format, gfx::TextureFormat::Rgba8);
  EXPECT_EQ(mat->emissive_texture.texture, mat->base_colour_texture.texture);  // one sRGB texture
  // The two slots holding plain data share the linear texture, just as the colour slots share
  // theirs.
  EXPECT_EQ(mat->normal_texture.texture, mat->metallic_roughness_texture.texture);
  EXPECT_EQ(mat->metallic_roughness_texture.uv_set, 1);
  EXPECT_FLOAT_EQ(mat->normal_scale, 0.5f);
  EXPECT_EQ(colour->width, 1u);
  // One pixel of four bytes: the picture is held as decoded RGBA, not as PNG data.
  EXPECT_EQ(colour->pixels.size(), 4u);
  EXPECT_EQ(colour->sampler.mag, gfx::Filter::Nearest);
  EXPECT_EQ(colour->sampler.wrap_u, gfx::Wrap::ClampToEdge);
  EXPECT_FALSE(colour->sampler.mipmaps);
  // The flag in the label picks the sRGB texture of the pair. Loading it by name must give the
  // handle the material already holds, not a second copy.
  EXPECT_EQ(h.load<gfx::Texture>(gfx::AssetPath{"t.glb", gltf::texture_label(0, true)}), mat->base_colour_texture.texture);
}

}  // namespace
}  // namespace gltf_test
