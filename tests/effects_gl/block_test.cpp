// The effects shader's uniform block, compiled by the GL driver, against
// effects::FxUniform: every member at the struct's offset, 1280 bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "effects/uniform.h"
#include "gfx/render/gl.h"
#include "gfx/render/shader_loader.h"
#include "gfx/render/testing.h"

namespace {


TEST(EffectsBlock, GlLaysItOutLikeFxUniform) {
  // Supplies the GL context that compiling and querying need, so it has to outlive the program and
  // stay first in the test.
  gfx::testing::Headless h;
  ASSERT_TRUE(h.ok());
  const gfx::ShaderLoader loader(gfx::testing::shader_dir());
  auto block = loader.expand("effets_bloc.glsl");
  ASSERT_TRUE(block.ok()) << block.error();
  // Every member read, so that none is left out of the block.
  const std::string fragment = "#version 450 core\n" + *block + R"(
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(float(fx.count + fx.layer_count + fx.pad1_0 + fx.pad1_1 + fx.pad1_2), fx.time, fx.aspect, fx.beat) +
           fx.view + fx.slots_a[11] + fx.slots_b[11] + fx.slots_c[11] +
           vec4(fx.fresh, fx.delta, fx.prev_beat, fx.reserved) + vec4(fx.black, fx.beats, fx.prev_beats, fx.pad0) +
           fx.bands + fx.spectrum[3] + fx.wave[7] + fx.date + fx.layers_a[7] + fx.layers_b[7] + fx.layers_c[7] +
           fx.frame;
}
)";
  // Nothing is drawn: this stage exists only so that the program links and its block can be
  // queried.
  const std::string vertex = "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n";
  auto program = gfx::gl::build_program(vertex, fragment, "effets_bloc");
  ASSERT_TRUE(program.ok()) << program.error();
  auto layout = gfx::gl::block_layout(program->id(), "Effets");
  ASSERT_TRUE(layout.ok()) << layout.error();
  // The literal size and sizeof are both checked, so adding a member to the shader and the struct
  // together still fails here until the number is changed on purpose. 1280 bytes are 80 vectors of
  // 16.
  EXPECT_EQ(layout->size, 1280);
  EXPECT_EQ(static_cast<std::size_t>(layout->size), sizeof(effects::FxUniform));
  EXPECT_EQ(layout->binding, 1);
  using U = effects::FxUniform;
  struct Field {
    const char* name;
    std::size_t offset;
  };
  // GL reports the members of a named block instance as block name, dot, member, and an array by
  // its element [0], hence the form of these names. A new member needs a row here and a read in
  // the fragment shader above.
  const Field fields[] = {
      {".count", offsetof(U, count)},           {".time", offsetof(U, time)},
      {".aspect", offsetof(U, aspect)},         {".beat", offsetof(U, beat)},
      {".view", offsetof(U, view)},             {".slots_a[0]", offsetof(U, slots_a)},
      {".slots_b[0]", offsetof(U, slots_b)},    {".slots_c[0]", offsetof(U, slots_c)},
      {".fresh", offsetof(U, fresh)},           {".delta", offsetof(U, delta)},
      {".prev_beat", offsetof(U, prev_beat)},   {".reserved", offsetof(U, reserved)},
      {".black", offsetof(U, black)},           {".beats", offsetof(U, beats)},
      {".prev_beats", offsetof(U, prev_beats)}, {".bands", offsetof(U, bands)},
      {".spectrum[0]", offsetof(U, spectrum)},  {".wave[0]", offsetof(U, wave)},
      {".date", offsetof(U, date)},             {".layer_count", offsetof(U, layer_count)},
      {".layers_a[0]", offsetof(U, layers_a)},  {".layers_b[0]", offsetof(U, layers_b)},
      {".layers_c[0]", offsetof(U, layers_c)},  {".frame", offsetof(U, frame)},
  };
  // A difference here means the shader would read another field's bytes, with no error from GL.
  for (const Field& f : fields)
    EXPECT_EQ(layout->offset_of(f.name), static_cast<std::int32_t>(f.offset)) << f.name;
  // The 24 rows of the table and the four padding members, pad0 and pad1_0 to pad1_2, which are
  // read in the shader but have no row.
  EXPECT_EQ(layout->members.size(), 28u) << "no member the struct does not have";
}

}  // namespace
