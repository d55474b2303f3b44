/*
 * Wraps OpenGL object creation and deletion, turns two shader sources into a linked program, and
 * reads back how GL lays out a block. Each make_ function tags a fresh name with its kind, and
 * Object::reset later uses that tag to pick the matching delete call. build_program sends each
 * stage through compile and returns an Object only once the link succeeds; otherwise the error
 * carries the driver's log. block_layout queries a program that is already linked. The GL calls
 * need a current context.
 */
#include "gfx/render/gl.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace gfx::gl {

// An empty or moved-from Object returns before any GL call. Zeroing the id at the end keeps the
// destructor from deleting the same name again after an explicit reset.
void Object::reset() {
  if (!id_) return;
  GLuint id = id_;
  switch (kind_) {
    case Kind::Buffer: glDeleteBuffers(1, &id); break;
    case Kind::Texture: glDeleteTextures(1, &id); break;
    case Kind::Framebuffer: glDeleteFramebuffers(1, &id); break;
    case Kind::Renderbuffer: glDeleteRenderbuffers(1, &id); break;
    case Kind::VertexArray: glDeleteVertexArrays(1, &id); break;
    case Kind::Program: glDeleteProgram(id); break;
    case Kind::Query: glDeleteQueries(1, &id); break;
  }
  id_ = 0;
}

// glCreate* makes the object itself, not just a name, so the glNamed* calls work on it without
// binding it first.
Object make_buffer() {
  GLuint id = 0;
  glCreateBuffers(1, &id);
  return Object(Kind::Buffer, id);
}
// The target is fixed here for the texture's whole life.
Object make_texture(std::uint32_t target) {
  GLuint id = 0;
  glCreateTextures(target, 1, &id);
  return Object(Kind::Texture, id);
}
Object make_framebuffer() {
  GLuint id = 0;
  glCreateFramebuffers(1, &id);
  return Object(Kind::Framebuffer, id);
}
Object make_renderbuffer() {
  GLuint id = 0;
  glCreateRenderbuffers(1, &id);
  return Object(Kind::Renderbuffer, id);
}
Object make_vertex_array() {
  GLuint id = 0;
  glCreateVertexArrays(1, &id);
  return Object(Kind::VertexArray, id);
}
Object make_query(std::uint32_t target) {
  GLuint id = 0;
  glCreateQueries(target, 1, &id);
  return Object(Kind::Query, id);
}

// GL's length counts the closing null: "bad\n" reports 5, and the loop below trims both the null
// and the line end to leave "bad".
std::string shader_log(GLuint s) {
  GLint n = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
  std::string log(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) glGetShaderInfoLog(s, n, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

std::string program_log(GLuint p) {
  GLint n = 0;
  glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
  std::string log(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) glGetProgramInfoLog(p, n, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

namespace {

// On success the caller owns the shader name and must delete it. On failure the log is read before
// the shader is deleted, since it goes with it.
core::Result<GLuint> compile(GLenum stage, const std::string& src, const std::string& label) {
  GLuint s = glCreateShader(stage);
  const char* text = src.c_str();
  const GLint len = static_cast<GLint>(src.size());
  glShaderSource(s, 1, &text, &len);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string e = "shader " + label + (stage == GL_VERTEX_SHADER ? " (sommets)" : " (fragments)") +
                    " non compilé : " + shader_log(s);
    glDeleteShader(s);
    return core::err(e);
  }
  return s;
}

}  // namespace

core::Result<Object> build_program(const std::string& vertex, const std::string& fragment,
                                   const std::string& label) {
  auto vs = compile(GL_VERTEX_SHADER, vertex, label);
  if (!vs) return core::err(vs.error());
  auto fs = compile(GL_FRAGMENT_SHADER, fragment, label);
  if (!fs) {
    // The vertex stage has already compiled, so it must be released here.
    glDeleteShader(*vs);
    return core::err(fs.error());
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, *vs);
  glAttachShader(p, *fs);
  glLinkProgram(p);
  // A deleted shader lives on while attached to a program, so detaching first lets the deletes
  // below free both at once, whether or not the link worked.
  glDetachShader(p, *vs);
  glDetachShader(p, *fs);
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string e = "programme " + label + " non lié : " + program_log(p);
    glDeleteProgram(p);
    return core::err(e);
  }
  return Object(Kind::Program, p);
}

// Members are sorted by offset, so the lowest one wins when several names end alike: "position"
// also matches "View.camera_position".
std::int32_t BlockLayout::offset_of(const std::string& suffix) const {
  for (const BlockMember& m : members)
    if (m.name.size() >= suffix.size() && m.name.compare(m.name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return m.offset;
  return -1;
}

core::Result<BlockLayout> block_layout(std::uint32_t program, const std::string& block, bool storage) {
  const GLenum iface = storage ? GL_SHADER_STORAGE_BLOCK : GL_UNIFORM_BLOCK;
  const GLenum member_iface = storage ? GL_BUFFER_VARIABLE : GL_UNIFORM;
  const GLuint index = glGetProgramResourceIndex(program, iface, block.c_str());
  if (index == GL_INVALID_INDEX) return core::err("bloc " + block + " absent du programme");
  BlockLayout out;
  // The order of these properties fixes the meaning of vals: size, binding, then member count.
  const GLenum props[] = {GL_BUFFER_DATA_SIZE, GL_BUFFER_BINDING, GL_NUM_ACTIVE_VARIABLES};
  GLint vals[3] = {0, 0, 0};
  glGetProgramResourceiv(program, iface, index, 3, props, 3, nullptr, vals);
  out.size = vals[0];
  out.binding = vals[1];
  std::vector<GLint> vars(static_cast<std::size_t>(std::max(vals[2], 0)));
  const GLenum active = GL_ACTIVE_VARIABLES;
  if (!vars.empty())
    glGetProgramResourceiv(program, iface, index, 1, &active, static_cast<GLsizei>(vars.size()), nullptr, vars.data());
  for (GLint v : vars) {
    char name[256] = {0};
    glGetProgramResourceName(program, member_iface, static_cast<GLuint>(v), sizeof name, nullptr, name);
    const GLenum off = GL_OFFSET;
    GLint offset = 0;
    glGetProgramResourceiv(program, member_iface, static_cast<GLuint>(v), 1, &off, 1, nullptr, &offset);
    out.members.push_back(BlockMember{name, offset});
  }
  // GL promises no order for active variables, and offset_of relies on this one.
  std::sort(out.members.begin(), out.members.end(),
            [](const BlockMember& a, const BlockMember& b) { return a.offset < b.offset; });
  return out;
}

}  // namespace gfx::gl
