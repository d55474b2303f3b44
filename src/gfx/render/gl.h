#pragma once
// Small owners of OpenGL objects (moved, never copied; deleted with the
// shared context current) and program building.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace gfx::gl {

enum class Kind : std::uint8_t { Buffer, Texture, Framebuffer, Renderbuffer, VertexArray, Program, Query };

class Object {
public:
  Object() = default;
  Object(Kind kind, std::uint32_t id) : kind_(kind), id_(id) {}
  ~Object() { reset(); }
  Object(Object&& o) noexcept : kind_(o.kind_), id_(std::exchange(o.id_, 0)) {}
  Object& operator=(Object&& o) noexcept {
    if (this != &o) {
      reset();
      kind_ = o.kind_;
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::uint32_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset();

private:
  Kind kind_ = Kind::Buffer;
  std::uint32_t id_ = 0;
};

Object make_buffer();
Object make_texture(std::uint32_t target);  // GL_TEXTURE_2D, GL_TEXTURE_BUFFER, ...
Object make_framebuffer();
Object make_renderbuffer();
Object make_vertex_array();
Object make_query(std::uint32_t target);

// The driver's log of a shader or a program, without trailing line ends.
std::string shader_log(std::uint32_t shader);
std::string program_log(std::uint32_t program);

// Compiles and links a program from stage sources; the error text names
// `label` and carries the driver's log.
core::Result<Object> build_program(const std::string& vertex, const std::string& fragment,
                                   const std::string& label);

// A uniform or storage block of a linked program as GL lays it out.
struct BlockMember {
  std::string name;  // as GL names it, e.g. "View.camera_position", "Uni.values[0]"
  std::int32_t offset = 0;
};
struct BlockLayout {
  std::int32_t size = 0;
  std::int32_t binding = -1;
  std::vector<BlockMember> members;  // by offset
  // The offset of the member whose name ends with `suffix`, or -1.
  std::int32_t offset_of(const std::string& suffix) const;
};
core::Result<BlockLayout> block_layout(std::uint32_t program, const std::string& block, bool storage = false);

// Rounds n up to a multiple of a (a > 0).
inline std::size_t align_up(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

}  // namespace gfx::gl
