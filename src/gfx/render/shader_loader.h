#pragma once
// Puts a shader stage together from a file of the shader folder: the
// #version line, the stage define, the material's defines, and the file with
// its `#include "x.glsl"` lines resolved (see shader_interface.h). Paths stay
// inside the shader folder: an include or file name that leaves it is an
// error.
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace gfx {

enum class ShaderStage : std::uint8_t { Vertex, Fragment };

class ShaderLoader {
public:
  ShaderLoader() = default;
  explicit ShaderLoader(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // The full source of one stage of `file` (a name relative to the root).
  // Defines are "NAME" or "NAME VALUE" (also "NAME=VALUE").
  core::Result<std::string> stage(const std::string& file, ShaderStage stage,
                                  const std::vector<std::string>& defines = {}) const;

  // The file with its includes resolved, without the prelude.
  core::Result<std::string> expand(const std::string& file) const;

private:
  std::filesystem::path root_;
};

// The shader folder: the environment variable KELVARO_ASSET_ROOT, then
// KELVARO_SOURCE (each naming the folder that holds "assets"), then the
// executable's folder, joined with "assets/shaders" (when that holds no
// shaders, the nearest of the four folders above it that does).
std::filesystem::path default_shader_dir();

}  // namespace gfx
