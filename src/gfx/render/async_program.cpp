/*
 * Builds one shader program in steps spread over repeated polls. The first poll that finds both
 * files loads the sources and issues the compiles and the link; later polls ask whether the driver
 * is done, and the last one collects the result and drops the shader objects. The state leaves
 * Waiting once, for Ready or Failed, and after that polling makes no GL calls. Calls that poll,
 * move or destroy a build in progress need the GL context current.
 */
#include "gfx/render/async_program.h"
#include "gfx/render/gl.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace gfx {

namespace {

#ifndef GL_COMPLETION_STATUS_KHR
#define GL_COMPLETION_STATUS_KHR 0x91B1
#endif

// The error_code overload makes a failed lookup count as absent instead of throwing.
bool file_present(const ShaderLoader& loader, const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(loader.root() / name, ec);
}

}  // namespace

// The extension is looked up once and the answer kept for the whole process, so the first call
// needs a current GL context.
bool AsyncProgram::parallel() {
  static const bool has = [] {
    const bool ext = epoxy_has_gl_extension("GL_KHR_parallel_shader_compile");
    if (ext) glMaxShaderCompilerThreadsKHR(0xFFFFFFFFu);  // as many as the driver likes
    return ext;
  }();
  return has;
}

AsyncProgram::AsyncProgram(ShaderLoader loader, std::string vertex, std::string fragment,
                           std::vector<std::string> defines)
    : loader_(std::move(loader)), vertex_(std::move(vertex)), fragment_(std::move(fragment)),
      defines_(std::move(defines)) {}

AsyncProgram::~AsyncProgram() {
  // The shader names are non-zero only between start and finish, so this matters for a build
  // dropped midway.
  if (vs_) glDeleteShader(vs_);
  if (fs_) glDeleteShader(fs_);
}

// The default member values leave both shader names at 0, so the assignment finds nothing to
// delete here.
AsyncProgram::AsyncProgram(AsyncProgram&& o) noexcept { *this = std::move(o); }

AsyncProgram& AsyncProgram::operator=(AsyncProgram&& o) noexcept {
  if (this == &o) return *this;
  if (vs_) glDeleteShader(vs_);
  if (fs_) glDeleteShader(fs_);
  loader_ = std::move(o.loader_);
  vertex_ = std::move(o.vertex_);
  fragment_ = std::move(o.fragment_);
  defines_ = std::move(o.defines_);
  state_ = o.state_;
  started_ = o.started_;
  // Zeroing the source's names keeps its destructor from deleting shaders that now belong to this
  // object.
  vs_ = std::exchange(o.vs_, 0);
  fs_ = std::exchange(o.fs_, 0);
  program_ = std::move(o.program_);
  error_ = std::move(o.error_);
  return *this;
}

void AsyncProgram::start() {
  // The fragment stage is loaded only if the vertex stage was, so the error kept is the first one
  // met.
  auto vs = loader_.stage(vertex_, ShaderStage::Vertex, defines_);
  auto fs = vs ? loader_.stage(fragment_, ShaderStage::Fragment, defines_)
               : core::Result<std::string>(core::err(vs.error()));
  if (!vs || !fs) {
    state_ = ProgramState::Failed;
    error_ = !vs ? vs.error() : fs.error();
    return;
  }
  auto make = [](GLenum stage, const std::string& src) {
    const GLuint s = glCreateShader(stage);
    const char* text = src.c_str();
    const GLint len = static_cast<GLint>(src.size());
    glShaderSource(s, 1, &text, &len);
    // No status is asked for here: that query would wait for the compiler and stall the frame.
    glCompileShader(s);
    return s;
  };
  vs_ = make(GL_VERTEX_SHADER, *vs);
  fs_ = make(GL_FRAGMENT_SHADER, *fs);
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs_);
  glAttachShader(p, fs_);
  glLinkProgram(p);  // queued behind the compiles where they run in the background
  program_ = gl::Object(gl::Kind::Program, p);
  started_ = true;
}

void AsyncProgram::finish() {
  const GLuint p = program_.id();
  GLint ok = 0;
  // Waits for the driver if the link is still running, which is how the build completes in one
  // poll without the extension.
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  const std::string label = vertex_ == fragment_ ? vertex_ : vertex_ + " + " + fragment_;
  if (!ok) {
    GLint compiled = 0;
    std::string e;
    // A shader that did not compile also fails the link, so the stages are checked first and the
    // first bad one gives the message; the link log is used only when both compiled.
    for (const auto& [s, what] : {std::pair{vs_, " (sommets)"}, std::pair{fs_, " (fragments)"}}) {
      glGetShaderiv(s, GL_COMPILE_STATUS, &compiled);
      if (!compiled && e.empty()) e = "shader " + label + what + " non compilé : " + gl::shader_log(s);
    }
    if (e.empty()) e = "programme " + label + " non lié : " + gl::program_log(p);
    error_ = std::move(e);
    state_ = ProgramState::Failed;
    program_ = gl::Object();
  } else {
    state_ = ProgramState::Ready;
  }
  glDetachShader(p, vs_);
  glDetachShader(p, fs_);
  glDeleteShader(vs_);
  glDeleteShader(fs_);
  vs_ = fs_ = 0;
}

ProgramState AsyncProgram::poll() {
  if (state_ != ProgramState::Waiting) return state_;
  if (!started_) {
    // A missing file is waited for, without a message.
    if (!file_present(loader_, vertex_) || !file_present(loader_, fragment_)) return state_;
    start();
    // Loading the sources may have failed, in which case there is no program to query.
    if (state_ != ProgramState::Waiting) return state_;
  }
  if (parallel()) {
    GLint done = 0;
    glGetProgramiv(program_.id(), GL_COMPLETION_STATUS_KHR, &done);
    if (!done) return state_;
  }
  finish();
  return state_;
}

}  // namespace gfx
