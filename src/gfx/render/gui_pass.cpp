/*
 * Draws one ImGui frame into the bound framebuffer with a single program, vertex array and pair of
 * buffers. create builds these once, and upload_font_atlas makes the glyph texture and returns its
 * GL name. draw packs the vertices and indices of the lists end to end, then walks the commands in
 * the same order, using running offsets to find each one's data. Buffer sizes persist from frame
 * to frame, and blending expects premultiplied colours.
 */
#include "gfx/render/gui_pass.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace gfx {

namespace {

// ImGui can be built with 16-bit or 32-bit indices; the GL index type follows, and any other size
// stops the build.
static_assert(sizeof(ImDrawIdx) == 2 || sizeof(ImDrawIdx) == 4);
constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

// Gives the buffer fresh storage of at least `bytes` for this frame: the
// driver hands new memory while the last frame's draws still read the old
// one (no wait), and the size only grows (doubling), so a steady interface
// keeps one size.
void reserve(gl::Object& buffer, std::size_t& size, std::size_t bytes) {
  if (bytes > size) {
    // From an empty buffer, 100000 bytes start at 65536 and double once to 131072.
    std::size_t n = std::max<std::size_t>(size * 2, 64 * 1024);
    while (n < bytes) n *= 2;
    size = n;
  }
  // The buffer keeps its name, so the vertex array set up in create still points at it. The old
  // contents are gone, so the data must be written after this call.
  glNamedBufferData(buffer.id(), static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
}

bool finite(const ImVec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// Shader errors return before the vertex array or buffers are made.
core::Result<std::unique_ptr<GuiPass>> GuiPass::create(const ShaderLoader& loader) {
  auto vs = loader.stage("interface.glsl", ShaderStage::Vertex);
  if (!vs) return core::err(vs.error());
  auto fs = loader.stage("interface.glsl", ShaderStage::Fragment);
  if (!fs) return core::err(fs.error());
  auto program = gl::build_program(*vs, *fs, "interface.glsl");
  if (!program) return core::err(program.error());

  std::unique_ptr<GuiPass> p(new GuiPass());
  p->program_ = std::move(*program);
  p->vao_ = gl::make_vertex_array();
  p->vbo_ = gl::make_buffer();
  p->ibo_ = gl::make_buffer();
  const GLuint vao = p->vao_.id();
  // Binding 0 carries whole interleaved ImDrawVert records, and the three attributes below read
  // their fields from it.
  glVertexArrayVertexBuffer(vao, 0, p->vbo_.id(), 0, sizeof(ImDrawVert));
  glVertexArrayElementBuffer(vao, p->ibo_.id());
  glEnableVertexArrayAttrib(vao, 0);
  glEnableVertexArrayAttrib(vao, 1);
  glEnableVertexArrayAttrib(vao, 2);
  glVertexArrayAttribFormat(vao, 0, 2, GL_FLOAT, GL_FALSE, offsetof(ImDrawVert, pos));
  glVertexArrayAttribFormat(vao, 1, 2, GL_FLOAT, GL_FALSE, offsetof(ImDrawVert, uv));
  // Normalised: a colour byte of 255 reaches the shader as 1.0.
  glVertexArrayAttribFormat(vao, 2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ImDrawVert, col));
  for (GLuint a = 0; a < 3; ++a) glVertexArrayAttribBinding(vao, a, 0);
  return p;
}

// Replacing font_ deletes the previous atlas, so a name returned earlier must no longer be used.
// Sizes are raised to at least 1 because GL rejects empty storage.
std::uint32_t GuiPass::upload_font_atlas(const std::uint8_t* alpha, int width, int height) {
  font_ = gl::make_texture(GL_TEXTURE_2D);
  const GLuint t = font_.id();
  glTextureStorage2D(t, 1, GL_R8, std::max(width, 1), std::max(height, 1));
  if (alpha && width > 0 && height > 0) {
    // Rows are tightly packed bytes. With the default alignment of 4, a row 5 wide would be read
    // as 8 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(t, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, alpha);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  // Coverage becomes premultiplied white.
  const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
  glTextureParameteriv(t, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glTextureParameteri(t, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(t, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(t, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// Counts the frame even when nothing can be drawn; the early returns come before any GL call, so
// they leave its state alone.
void GuiPass::draw(const ImDrawData& data, Size framebuffer) {
  ++stats_.frames;
  stats_.commands = 0;
  stats_.skipped = 0;
  const int fb_w = static_cast<int>(framebuffer.width);
  const int fb_h = static_cast<int>(framebuffer.height);
  const ImVec2 size = data.DisplaySize;
  const ImVec2 pos = data.DisplayPos;
  const ImVec2 fb_scale = data.FramebufferScale;
  if (fb_w <= 0 || fb_h <= 0 || data.CmdListsCount <= 0 || data.TotalVtxCount <= 0) return;
  // The negated comparisons also reject NaN, and they keep the divisions by size below away from
  // zero.
  if (!finite(size) || !finite(pos) || !finite(fb_scale) || !(size.x > 0.0f) || !(size.y > 0.0f) ||
      !(fb_scale.x > 0.0f) || !(fb_scale.y > 0.0f))
    return;

  // Every list into one pair of buffers, then one draw per command.
  reserve(vbo_, vbo_size_, static_cast<std::size_t>(data.TotalVtxCount) * sizeof(ImDrawVert));
  reserve(ibo_, ibo_size_, static_cast<std::size_t>(data.TotalIdxCount) * sizeof(ImDrawIdx));
  {
    // Byte offsets, unlike list_vtx and list_idx further down, which count elements. Both loops
    // must visit the lists in the same order.
    std::size_t vo = 0, io = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
      const ImDrawList* list = data.CmdLists[n];
      const std::size_t vb = static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert);
      const std::size_t ib = static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
      if (vb) glNamedBufferSubData(vbo_.id(), static_cast<GLintptr>(vo), static_cast<GLsizeiptr>(vb), list->VtxBuffer.Data);
      if (ib) glNamedBufferSubData(ibo_.id(), static_cast<GLintptr>(io), static_cast<GLsizeiptr>(ib), list->IdxBuffer.Data);
      vo += vb;
      io += ib;
    }
  }

  glViewport(0, 0, fb_w, fb_h);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // The source is added unscaled because its colour already includes alpha: 0.5 at half alpha over
  // 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glUseProgram(program_.id());
  // Scale to clip space, which is 2 units wide: a display 800 wide gives 0.0025.
  glUniform2f(0, 2.0f / size.x, 2.0f / size.y);
  glUniform2f(1, pos.x, pos.y);
  glBindVertexArray(vao_.id());
  // Tracks the texture on unit 0 to spare repeated binds. Zero matches the unbinding below, and
  // commands without a texture are skipped, so the first one drawn binds its own.
  GLuint bound = 0;
  glBindTextureUnit(0, 0);

  std::size_t list_vtx = 0, list_idx = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    for (int c = 0; c < list->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = list->CmdBuffer[c];
      if (cmd.UserCallback) {
        // The only callback the GUI uses resets the render state; ours is
        // set once above and stays, so there is nothing to do for it.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        // Callbacks, like the empty commands below, count neither as drawn nor as skipped.
        continue;
      }
      if (cmd.ElemCount == 0) continue;
      // The clip rectangle in framebuffer pixels, limited to the framebuffer.
      const float x0 = std::fmax((cmd.ClipRect.x - pos.x) * fb_scale.x, 0.0f);
      const float y0 = std::fmax((cmd.ClipRect.y - pos.y) * fb_scale.y, 0.0f);
      const float x1 = std::fmin((cmd.ClipRect.z - pos.x) * fb_scale.x, static_cast<float>(fb_w));
      const float y1 = std::fmin((cmd.ClipRect.w - pos.y) * fb_scale.y, static_cast<float>(fb_h));
      // Nothing is left after clamping, for instance when the clip lies wholly off screen; a
      // negative width or height would be a glScissor error.
      if (!(x1 > x0) || !(y1 > y0)) {
        ++stats_.skipped;
        continue;
      }
      const GLuint tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      if (tex == 0) {
        ++stats_.skipped;
        continue;
      }
      if (tex != bound) {
        glBindTextureUnit(0, tex);
        bound = tex;
      }
      // Starts round down and ends round up, so partly covered pixels stay in: 10.4 to 20.2
      // becomes 10 to 21.
      const GLint sx = static_cast<GLint>(x0);
      const GLint sy = static_cast<GLint>(y0);
      const GLint ex = static_cast<GLint>(std::ceil(x1));
      const GLint ey = static_cast<GLint>(std::ceil(y1));
      // ImGui measures y from the top, GL from the bottom: with a height of 600, a clip from 100
      // to 150 starts at 450.
      glScissor(sx, fb_h - ey, ex - sx, ey - sy);
      // In bytes, as GL expects: 300 earlier indices plus an IdxOffset of 60 at 2 bytes each give
      // 720.
      const std::size_t index_offset = (list_idx + cmd.IdxOffset) * sizeof(ImDrawIdx);
      // Indices are relative to their own list, so the base vertex shifts them to where that list
      // sits in the shared buffer.
      glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), kIndexType,
                               reinterpret_cast<const void*>(index_offset),
                               static_cast<GLint>(list_vtx + cmd.VtxOffset));
      ++stats_.commands;
    }
    // Advances only after the list's last command, since its commands share one base.
    list_vtx += static_cast<std::size_t>(list->VtxBuffer.Size);
    list_idx += static_cast<std::size_t>(list->IdxBuffer.Size);
  }

  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  // Depth writes must come back on, or a later depth clear would have no effect. Depth test and
  // face culling stay disabled.
  glDepthMask(GL_TRUE);
}

}  // namespace gfx
