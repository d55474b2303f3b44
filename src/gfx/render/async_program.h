#pragma once
// A program built without freezing frames: the shader files are read from
// the shader folder, compiled and linked in the background where the driver
// offers GL_KHR_parallel_shader_compile (else in one go on first poll), and
// the state is asked once a frame.
//
//   gfx::AsyncProgram p(renderer.shaders(), "effets.glsl", "effets.glsl", {"FX_HISTORY"});
//   switch (p.poll()) {                       // from the thread with the GL context
//     case gfx::ProgramState::Waiting: ...    // a file missing, or still compiling
//     case gfx::ProgramState::Ready: glUseProgram(p.id()); ...
//     case gfx::ProgramState::Failed: log(p.error()); ...  // GL's text, or the loader's
//   }
//
// A missing shader file keeps the program waiting (no message; the file is
// looked for again at each poll); a file that is there but does not compile
// or link, or whose includes cannot be read, fails for good.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/render/gl.h"
#include "gfx/render/shader_loader.h"

namespace gfx {

enum class ProgramState : std::uint8_t { Waiting, Ready, Failed };

class AsyncProgram {
public:
  AsyncProgram() = default;
  AsyncProgram(ShaderLoader loader, std::string vertex, std::string fragment, std::vector<std::string> defines = {});
  ~AsyncProgram();
  AsyncProgram(AsyncProgram&&) noexcept;
  AsyncProgram& operator=(AsyncProgram&&) noexcept;
  AsyncProgram(const AsyncProgram&) = delete;
  AsyncProgram& operator=(const AsyncProgram&) = delete;

  // Moves the build on as far as it can without waiting; the state after it.
  ProgramState poll();
  ProgramState state() const { return state_; }
  std::uint32_t id() const { return program_.id(); }
  const std::string& error() const { return error_; }
  // Whether the driver compiles in the background.
  static bool parallel();

private:
  void start();
  void finish();

  ShaderLoader loader_;
  std::string vertex_, fragment_;
  std::vector<std::string> defines_;
  ProgramState state_ = ProgramState::Waiting;
  bool started_ = false;
  std::uint32_t vs_ = 0, fs_ = 0;
  gl::Object program_;
  std::string error_;
};

}  // namespace gfx
