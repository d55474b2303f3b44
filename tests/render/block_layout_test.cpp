// The std140 blocks as GL lays them out, against the C++ structs that fill
// them: the renderer's view and draw blocks, the standard material, the
// scene library's material (web.glsl, 1568 bytes), and the galaxy shader's
// block (432 bytes).
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>

#include "gfx/render/gl.h"
#include "gfx/render/shader_interface.h"
#include "gfx/render/shader_loader.h"
#include "gfx/render/testing.h"
#include "support/temp_dir.h"

namespace {

// The library material as its uniform table gives it (bytes 0..1567; web::WebMat packs it).
struct LibraryBlock {
  // With 16-byte vec4s, frame sits at byte 0 and beat at 16, so the scalars below start at 32.
  glm::vec4 frame;
  glm::vec4 beat;
  // The four 4-byte scalars take bytes 32, 36, 40 and 44 and fill one 16-byte slot exactly. Adding
  // or removing one would move scene_values off 48, where std140 wants a vec4 array to start on a
  // multiple of 16.
  std::uint32_t mode;
  std::uint32_t flags;
  float size;
  float opacity;
  // 13 vec4s are 208 bytes, so the array runs from 48 to 256, where spectrum begins. Another 256
  // bytes bring slots_a to 512, and the two slot arrays of 512 bytes end at 1536.
  glm::vec4 scene_values[13];
  glm::vec4 spectrum[16];
  glm::vec4 slots_a[32];
  glm::vec4 slots_b[32];
  glm::vec4 output_a;
  glm::vec4 output_b;
};
// 98 vec4 slots of 16 bytes. This stops the build when the mirror changes size; the test on
// web.glsl then compares the mirror with what GL reports.
static_assert(sizeof(LibraryBlock) == 1568);

// GoogleTest builds a new fixture for each test, so every TEST_F here starts with its own headless
// renderer.
class Blocks : public ::testing::Test {
protected:
  gfx::testing::Headless h;
  // The one file supplies both the vertex and the fragment stage. Callers must check for 0, which
  // stands for a program that could not be made, before asking for a block's layout.
  std::uint32_t program(const std::string& file, std::vector<std::string> defines = {}) {
    return h.renderer().program(file, file, defines);
  }
};

TEST_F(Blocks, ViewAndDrawBlocksMatchTheirStructs) {
  const std::uint32_t p = program("pbr.glsl");
  ASSERT_NE(p, 0u);
  auto view = gfx::gl::block_layout(p, "View");
  ASSERT_TRUE(view.ok()) << view.error();
  // GL reports sizes, offsets and bindings as signed integers, hence the casts on the C++ side
  // throughout these tests.
  EXPECT_EQ(view->size, static_cast<std::int32_t>(sizeof(gfx::ViewUniforms)));
  EXPECT_EQ(view->binding, static_cast<std::int32_t>(gfx::kViewBinding));
  struct Field {
    const char* name;
    std::size_t offset;
  };
  // A member added to ViewUniforms needs a row here, or a shift in its offset shows up at most
  // through the size check above.
  for (const Field f : {Field{"view", offsetof(gfx::ViewUniforms, view)},
                        Field{"projection", offsetof(gfx::ViewUniforms, projection)},
                        Field{"view_projection", offsetof(gfx::ViewUniforms, view_projection)},
                        Field{"inverse_view", offsetof(gfx::ViewUniforms, inverse_view)},
                        Field{"camera_position", offsetof(gfx::ViewUniforms, camera_position)},
                        Field{"viewport", offsetof(gfx::ViewUniforms, viewport)},
                        Field{"exposure", offsetof(gfx::ViewUniforms, exposure)},
                        Field{"time", offsetof(gfx::ViewUniforms, time)},
                        Field{"ambient", offsetof(gfx::ViewUniforms, ambient)},
                        Field{"counts", offsetof(gfx::ViewUniforms, counts)}}) {
    SCOPED_TRACE(f.name);
    // The member is looked up with its leading dot, as GL names the members of a block that has an
    // instance name "Block.member".
    EXPECT_EQ(view->offset_of(std::string(".") + f.name), static_cast<std::int32_t>(f.offset));
  }
  auto draw = gfx::gl::block_layout(p, "Draw");
  ASSERT_TRUE(draw.ok()) << draw.error();
  EXPECT_EQ(draw->size, static_cast<std::int32_t>(sizeof(gfx::DrawUniforms)));
  EXPECT_EQ(draw->binding, static_cast<std::int32_t>(gfx::kDrawBinding));
  EXPECT_EQ(draw->offset_of(".normal_matrix"), static_cast<std::int32_t>(offsetof(gfx::DrawUniforms, normal_matrix)));
  EXPECT_EQ(draw->offset_of(".flags"), static_cast<std::int32_t>(offsetof(gfx::DrawUniforms, flags)));
  auto mat = gfx::gl::block_layout(p, "Material");
  ASSERT_TRUE(mat.ok()) << mat.error();
  EXPECT_EQ(mat->size, 112);
  EXPECT_EQ(mat->binding, static_cast<std::int32_t>(gfx::kMaterialBinding));
  auto lights = gfx::gl::block_layout(p, "Lights", true);
  ASSERT_TRUE(lights.ok()) << lights.error();
  // Element 0's offset in the block can equal the offset inside GpuLight only if the array starts
  // at byte 0 of the block. The stride between lights is not measured here.
  EXPECT_EQ(lights->offset_of("lights[0].spot"), static_cast<std::int32_t>(offsetof(gfx::GpuLight, spot)));
}

TEST_F(Blocks, TheLibraryMaterialBlockIs1568Bytes) {
  const std::uint32_t p = program("web.glsl");
  ASSERT_NE(p, 0u) << "web.glsl";
  auto b = gfx::gl::block_layout(p, "WebMat");
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b->size, 1568);
  EXPECT_EQ(b->binding, static_cast<std::int32_t>(gfx::kMaterialBinding));
  EXPECT_EQ(b->offset_of(".beat"), static_cast<std::int32_t>(offsetof(LibraryBlock, beat)));
  EXPECT_EQ(b->offset_of(".mode"), static_cast<std::int32_t>(offsetof(LibraryBlock, mode)));
  EXPECT_EQ(b->offset_of(".flags"), static_cast<std::int32_t>(offsetof(LibraryBlock, flags)));
  EXPECT_EQ(b->offset_of(".size"), static_cast<std::int32_t>(offsetof(LibraryBlock, size)));
  EXPECT_EQ(b->offset_of(".opacity"), static_cast<std::int32_t>(offsetof(LibraryBlock, opacity)));
  // GL lists an array of basic types under its first element, so the name carries [0]. The
  // expected offset is 48.
  EXPECT_EQ(b->offset_of(".scene_values[0]"), static_cast<std::int32_t>(offsetof(LibraryBlock, scene_values)));
  EXPECT_EQ(b->offset_of(".spectrum[0]"), 256);
  EXPECT_EQ(b->offset_of(".slots_a[0]"), 512);
  EXPECT_EQ(b->offset_of(".slots_b[0]"), 1024);
  EXPECT_EQ(b->offset_of(".output_a"), 1536);
  EXPECT_EQ(b->offset_of(".output_b"), static_cast<std::int32_t>(offsetof(LibraryBlock, output_b)));
}

TEST_F(Blocks, TheGalaxyShaderBlockIs432Bytes) {
  const std::uint32_t p = program("galaxie.glsl");
  // A missing or invalid galaxy shader skips the test, unlike pbr.glsl and web.glsl, whose absence
  // fails theirs.
  if (p == 0) GTEST_SKIP() << "galaxie.glsl absent ou invalide";
  auto b = gfx::gl::block_layout(p, "Galaxie");
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b->size, 432);
  EXPECT_EQ(b->binding, static_cast<std::int32_t>(gfx::kMaterialBinding));
  EXPECT_EQ(b->offset_of(".companion"), 112);
  EXPECT_EQ(b->offset_of(".spectrum[0]"), 176);
}

TEST(ShaderLoader, IncludesDefinesAndConfinement) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  // The root is a subfolder of the temporary directory, which leaves room beside it for a file
  // that lies outside the root.
  const fs::path root = dir / "shaders";
  fs::create_directories(root / "sous");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // loader reads it. It does not create folders, so "sous" has to exist first.
  auto write = [&](const fs::path& p, const std::string& s) { std::ofstream(root / p) << s; };
  write("a.glsl", "#version 450\n#include \"sous/b.glsl\"\n#include \"c.glsl\"\nA\n");
  write("sous/b.glsl", "#include \"c.glsl\"\nB\n");  // c.glsl beside b? no: found at the root
  write("c.glsl", "C\n");
  write("evasion.glsl", "#include \"../dehors.glsl\"\n");
  // This file really exists, so refusing it below cannot be put down to a missing file.
  std::ofstream(root.parent_path() / "dehors.glsl") << "X\n";
  gfx::ShaderLoader l(root);
  auto s = l.stage("a.glsl", gfx::ShaderStage::Fragment, {"UN", "DEUX 2", "TROIS=3"});
  ASSERT_TRUE(s.ok()) << s.error();
  // rfind with position 0 tests for a prefix. The three defines cover a bare name, a name and
  // value split by a space, and one split by "=", which comes out as a space.
  EXPECT_EQ(s->rfind("#version 450 core\n#define KELVARO_FRAGMENT 1\n#define UN\n#define DEUX 2\n#define TROIS 3\n", 0), 0u);
  // Each file once, in order; the file's own #version dropped.
  const auto body = s->substr(s->find("#line 1"));
  EXPECT_EQ(body.find("#version"), std::string::npos);
  // a.glsl includes b first and b includes c, so the order is C, B, A. The second include of c,
  // from a.glsl itself, adds nothing.
  EXPECT_LT(body.find("C\n"), body.find("B\n"));
  EXPECT_LT(body.find("B\n"), body.find("A\n"));
  EXPECT_EQ(body.find("C\n"), body.rfind("C\n"));
  EXPECT_FALSE(l.stage("evasion.glsl", gfx::ShaderStage::Vertex).ok());
  EXPECT_FALSE(l.stage("../dehors.glsl", gfx::ShaderStage::Vertex).ok());
  EXPECT_FALSE(l.stage("absent.glsl", gfx::ShaderStage::Vertex).ok());
  // A line break inside a define would put a further line of its own into the source, and "a-b" is
  // not a valid macro name.
  EXPECT_FALSE(l.stage("c.glsl", gfx::ShaderStage::Vertex, {"MAL\nFORME"}).ok());
  EXPECT_FALSE(l.stage("c.glsl", gfx::ShaderStage::Vertex, {"a-b"}).ok());
}

}  // namespace
