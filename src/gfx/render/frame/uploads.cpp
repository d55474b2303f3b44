/*
 * Brings meshes, textures, materials and render images to the GPU when a stage first asks for
 * them, and keeps the copies in Renderer::State under their AssetId. Each lookup compares what it
 * holds with the asset store, by revision or, for render images, by size and format, and uploads
 * again only on a difference. The caller gets a pointer or a GL name; an asset that cannot be used
 * gives null, or the white texture in the case of textures. vao_for works on a mesh that mesh_for
 * has already uploaded. Everything here needs the GL context current.
 */
#include "gfx/render/frame/uploads.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "gfx/render/frame/targets.h"

namespace gfx::stage {

namespace {

// The standard material's block (pbr.glsl, binding 1).
struct StdUniforms {
  glm::vec4 base_colour{1.0f};
  glm::vec4 emissive{0.0f};
  glm::vec4 params{0.0f};
  glm::vec4 alpha{0.0f};
  glm::uvec4 maps{0u};
  glm::uvec4 uv_sets{0u};
  glm::uvec4 uv_sets2{0u};
};
// Seven vec4 of 16 bytes each, so there is no padding and the struct can be copied as it is into
// the shader's block.
static_assert(sizeof(StdUniforms) == 112);

// Returns the bytes of one vertex's value and sets its component count. It depends on the order of
// the alternatives in VertexValues: one to four floats first, then four 16-bit integers (8 bytes).
// bind_attr assumes the same sizes for its strides.
std::size_t elem_bytes(const VertexValues& v, int& comps, bool& integer) {
  integer = false;
  switch (v.index()) {
    case 0: comps = 1; return 4;
    case 1: comps = 2; return 8;
    case 2: comps = 3; return 12;
    case 3: comps = 4; return 16;
    default: comps = 4; integer = true; return 8;
  }
}
const void* values_data(const VertexValues& v) {
  return std::visit([](const auto& vec) -> const void* { return vec.data(); }, v);
}

// FNV-1a over the names and locations, used as the vertex array key in vao_for. Adding 0x100 puts
// a small location outside the range of a character byte, so it is not mistaken for one more
// letter.
std::uint64_t hash_layout(const std::vector<VertexInput>& layout) {
  std::uint64_t h = 1469598103934665603ull;
  for (const VertexInput& v : layout) {
    for (char c : v.attribute) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ (v.location + 0x100u)) * 1099511628211ull;
  }
  return h | 1u;  // 0 is the standard material's layout
}

// Called by mesh_for when the revision changed. Attributes are stored one after another in a
// single buffer, not interleaved. The order matters: the layout is settled first, vertex_count and
// attrs are set next, and the has_ flags come last because attr() reads both.
bool upload_mesh(Renderer::State& s, GpuMesh& g, const Mesh& m) {
  std::vector<GpuAttr>& layout = s.scratch_attrs;
  layout.resize(m.attributes.size());
  std::size_t off = 0;
  for (std::size_t i = 0; i < m.attributes.size(); ++i) {
    const VertexAttribute& a = m.attributes[i];
    int comps = 0;
    bool integer = false;
    const std::size_t eb = elem_bytes(a.values, comps, integer);
    // Each array starts at a multiple of 16: three vec3 positions take 36 bytes, so the next
    // attribute begins at 48.
    off = gl::align_up(off, 16);
    layout[i].name.assign(a.name);
    layout[i].offset = off;
    layout[i].comps = comps;
    layout[i].integer = integer;
    layout[i].count = a.count();
    off += eb * a.count();
  }
  const std::size_t vbytes = off;
  if (!g.vbo) g.vbo = gl::make_buffer();
  if (vbytes > 0) {
    if (vbytes > g.vbo_capacity) {
      // mesh_for stores the new revision only after this function returns, so the initial value
      // still marks a first upload here. A mesh that outgrows its buffer later is taken to be
      // changing and gets the dynamic hint.
      glNamedBufferData(g.vbo.id(), static_cast<GLsizeiptr>(vbytes), nullptr,
                        g.revision == ~std::uint64_t{0} ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
      g.vbo_capacity = vbytes;
      ++s.stats.allocations;
    } else {
      glInvalidateBufferData(g.vbo.id());  // orphan: the GPU may still read last frame's copy
    }
    for (std::size_t i = 0; i < m.attributes.size(); ++i) {
      int comps = 0;
      bool integer = false;
      const std::size_t bytes = elem_bytes(m.attributes[i].values, comps, integer) * layout[i].count;
      if (bytes)
        glNamedBufferSubData(g.vbo.id(), static_cast<GLintptr>(layout[i].offset),
                             static_cast<GLsizeiptr>(bytes), values_data(m.attributes[i].values));
    }
  }
  s.stats.upload_bytes += vbytes;

  // Indices.
  g.index_count = 0;
  // Without indices both fields stay 0, which marks a mesh drawn straight from its vertices.
  g.index_type = 0;
  std::size_t ibytes = 0;
  const void* idata = nullptr;
  if (const auto* i16 = std::get_if<std::vector<std::uint16_t>>(&m.indices)) {
    ibytes = i16->size() * 2;
    idata = i16->data();
    g.index_type = GL_UNSIGNED_SHORT;
    g.index_count = static_cast<std::uint32_t>(i16->size());
  } else if (const auto* i32 = std::get_if<std::vector<std::uint32_t>>(&m.indices)) {
    ibytes = i32->size() * 4;
    idata = i32->data();
    g.index_type = GL_UNSIGNED_INT;
    g.index_count = static_cast<std::uint32_t>(i32->size());
  }
  if (ibytes > 0) {
    if (!g.ibo) g.ibo = gl::make_buffer();
    if (ibytes > g.ibo_capacity) {
      glNamedBufferData(g.ibo.id(), static_cast<GLsizeiptr>(ibytes), nullptr, GL_DYNAMIC_DRAW);
      g.ibo_capacity = ibytes;
      ++s.stats.allocations;
    } else {
      glInvalidateBufferData(g.ibo.id());
    }
    glNamedBufferSubData(g.ibo.id(), 0, static_cast<GLsizeiptr>(ibytes), idata);
    s.stats.upload_bytes += ibytes;
  }

  const VertexAttribute* pos = m.attribute(attr::kPosition);
  // The positions decide how many vertices there are, and attr() measures the other attributes
  // against this number. A mesh without positions has 0 vertices and mesh_for refuses it.
  g.vertex_count = pos ? static_cast<std::uint32_t>(std::min<std::size_t>(pos->count(), 0xFFFFFFFFu)) : 0;
  g.bad_indices = false;
  // Looks for an index that would make the GPU read past the vertices: with 3 vertices, 2 is the
  // last valid index and 3 marks the mesh bad. The scan stops at the first one found.
  std::visit(
      [&](const auto& v) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          for (const auto i : v)
            if (static_cast<std::size_t>(i) >= g.vertex_count) {
              g.bad_indices = true;
              break;
            }
      },
      m.indices);
  g.mode = m.topology == Topology::Lines ? GL_LINES : GL_TRIANGLES;

  // Morph targets: displacements as RGBA32F texels (see shader_interface.h).
  g.morph_targets = 0;
  if (!m.morph_targets.empty() && g.vertex_count > 0) {
    const std::size_t vc = g.vertex_count;
    std::vector<glm::vec4>& t = s.scratch_morph;
    t.assign(m.morph_targets.size() * vc * 3, glm::vec4(0.0f));
    for (std::size_t k = 0; k < m.morph_targets.size(); ++k) {
      const MorphTarget& mt = m.morph_targets[k];
      for (std::size_t v = 0; v < vc; ++v) {
        // Three texels per vertex, target after target: with 100 vertices, vertex 5 of target 1
        // starts at (100 + 5) * 3 = 315 for the position, then 316 for the normal and 317 for the
        // tangent. Arrays shorter than the vertex count leave zeros, meaning no displacement.
        const std::size_t base = (k * vc + v) * 3;
        if (v < mt.positions.size()) t[base] = glm::vec4(mt.positions[v], 0.0f);
        if (v < mt.normals.size()) t[base + 1] = glm::vec4(mt.normals[v], 0.0f);
        if (v < mt.tangents.size()) t[base + 2] = glm::vec4(mt.tangents[v], 0.0f);
      }
    }
    const std::size_t bytes = t.size() * sizeof(glm::vec4);
    if (!g.morph_buf) g.morph_buf = gl::make_buffer();
    if (bytes > g.morph_capacity) {
      glNamedBufferData(g.morph_buf.id(), static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
      g.morph_capacity = bytes;
      ++s.stats.allocations;
      g.morph_tex = gl::make_texture(GL_TEXTURE_BUFFER);
      glTextureBuffer(g.morph_tex.id(), GL_RGBA32F, g.morph_buf.id());
    }
    glNamedBufferSubData(g.morph_buf.id(), 0, static_cast<GLsizeiptr>(bytes), t.data());
    // The buffer may be larger than this mesh's data after a bigger one, so this count, not the
    // buffer's size, says how many targets are valid.
    g.morph_targets = static_cast<std::uint32_t>(m.morph_targets.size());
  }

  if (layout != g.attrs) {
    // Vertex arrays hold offsets and formats, so a changed layout makes them stale. The comparison
    // includes the counts: a mesh with more vertices drops them too, even when its attribute names
    // are the same.
    g.attrs = layout;
    g.vaos.clear();
  } else if (ibytes > 0 && !g.vaos.empty()) {
    // The index buffer may be new.
    for (auto& [key, vao] : g.vaos) glVertexArrayElementBuffer(vao.id(), g.ibo.id());
  }
  g.bounds_min = glm::vec3(0.0f);
  g.bounds_max = glm::vec3(0.0f);
  if (const auto* ps = m.values<glm::vec3>(attr::kPosition); ps && !ps->empty()) {
    // Starts from the first point and not from zero, otherwise a mesh far from the origin would
    // get a box stretched to reach it. Positions that are absent or not vec3 leave both corners at
    // zero.
    g.bounds_min = g.bounds_max = (*ps)[0];
    for (const glm::vec3& p : *ps) {
      g.bounds_min = glm::min(g.bounds_min, p);
      g.bounds_max = glm::max(g.bounds_max, p);
    }
  }
  g.has_normal = g.attr(attr::kNormal) != nullptr;
  g.has_tangent = g.attr(attr::kTangent) != nullptr;
  g.has_joints = g.attr(attr::kJoints) != nullptr;
  g.has_weights = g.attr(attr::kWeights) != nullptr;
  ++s.stats.mesh_uploads;
  return true;
}

// Gives each attribute a binding point of its own, numbered like its location, because each array
// has its own start and stride. The integer format hands joint numbers to the shader as integers;
// the float format would convert them.
void bind_attr(GLuint vao, const GpuMesh& g, const GpuAttr& a, GLuint loc) {
  const GLsizei stride = a.integer ? 8 : a.comps * 4;
  glEnableVertexArrayAttrib(vao, loc);
  glVertexArrayVertexBuffer(vao, loc, g.vbo.id(), static_cast<GLintptr>(a.offset), stride);
  if (a.integer)
    glVertexArrayAttribIFormat(vao, loc, 4, GL_UNSIGNED_SHORT, 0);
  else
    glVertexArrayAttribFormat(vao, loc, a.comps, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(vao, loc, loc);
}

}  // namespace

// Finds or builds the vertex array for one layout of this mesh. Only the key is compared, so the
// same key must always come with the same layout; a null layout means the standard material's
// inputs. The name returned belongs to g and dies when upload_mesh clears the list.
GLuint vao_for(GpuMesh& g, std::uint64_t key, const std::vector<VertexInput>* layout) {
  for (auto& [k, vao] : g.vaos)
    if (k == key) return vao.id();
  gl::Object vao = gl::make_vertex_array();
  if (!layout) {
    static const std::pair<std::string_view, GLuint> kStd[] = {
        {attr::kPosition, kStdLocPosition}, {attr::kNormal, kStdLocNormal},   {attr::kUv0, kStdLocUv0},
        {attr::kUv1, kStdLocUv1},           {attr::kTangent, kStdLocTangent}, {attr::kColour, kStdLocColour},
        {attr::kJoints, kStdLocJoints},     {attr::kWeights, kStdLocWeights}};
    for (const auto& [name, loc] : kStd)
      if (const GpuAttr* a = g.attr(name)) {
        // Joints must be integers; other standard inputs floats.
        if ((loc == kStdLocJoints) != a->integer) continue;
        bind_attr(vao.id(), g, *a, loc);
      }
  } else {
    // An input the mesh lacks, or has for too few vertices, stays disabled: the shader then reads
    // GL's constant current value for that location.
    for (const VertexInput& in : *layout)
      if (const GpuAttr* a = g.attr(in.attribute)) bind_attr(vao.id(), g, *a, in.location);
  }
  // The index buffer binding is part of the vertex array's state, hence set on each one.
  if (g.ibo) glVertexArrayElementBuffer(vao.id(), g.ibo.id());
  const GLuint id = vao.id();
  g.vaos.emplace_back(key, std::move(vao));
  return id;
}

// Returns the GPU copy, uploading it if the store's revision moved on. Null means the mesh is
// absent, has no vertices or has bad indices. The revision is stored even for a bad mesh, so it is
// not uploaded and scanned again until the asset changes.
GpuMesh* mesh_for(Renderer::State& s, const Assets<Mesh>& store, AssetId id) {
  const Mesh* m = store.get(id);
  if (!m) return nullptr;
  GpuMesh& g = s.meshes[id];
  const std::uint64_t rev = store.revision(id);
  if (g.revision != rev) {
    upload_mesh(s, g, *m);
    g.revision = rev;
    if (g.bad_indices)
      s.log_once("idx/" + std::to_string(id.index) + "/" + std::to_string(id.generation) + "/" + std::to_string(rev),
                 "rendu : maillage aux indices hors des sommets (" + std::to_string(g.vertex_count) +
                     " sommets), non dessiné");
  }
  return g.vertex_count > 0 && !g.bad_indices ? &g : nullptr;
}

// Replaces level 0 of an existing texture without stalling: the pixels are copied into a mapped
// buffer and the GPU fetches them from there. It falls back to a direct upload when the slot is
// busy or could not be mapped. The texture must already have this size, and bytes must cover the
// whole picture.
void stream_pixels(Renderer::State& s, GLuint tex, std::uint32_t width, std::uint32_t height, GLenum type,
                   const void* pixels, std::size_t bytes) {
  UploadRing& ring = s.upload_ring;
  UploadRing::Slot& slot = ring.slots[ring.next];
  auto plain = [&] {
    // With an unpack buffer bound, GL would take the pointer for an offset into that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glTextureSubImage2D(tex, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, type, pixels);
  };
  if (slot.fence) {
    // A timeout of 0 only polls. On a busy slot ring.next does not move, so the next call tries
    // the same slot, the one used longest ago.
    const GLenum st = glClientWaitSync(slot.fence, 0, 0);
    if (st != GL_ALREADY_SIGNALED && st != GL_CONDITION_SATISFIED) {
      // The GPU still reads this slot's last picture: rather than wait, the
      // plain upload (the driver copies the bytes).
      plain();
      return;
    }
    glDeleteSync(slot.fence);
    slot.fence = nullptr;
  }
  ring.next = (ring.next + 1) % UploadRing::kSlots;
  if (slot.capacity < bytes) {
    // Doubling from 4096: a 1920x1080 picture of 4 bytes per pixel needs 8,294,400 bytes and gets
    // 8,388,608. Storage made by glNamedBufferStorage cannot be resized, so growing means a new
    // buffer.
    std::size_t n = std::max<std::size_t>(slot.capacity, 4096);
    while (n < bytes) n *= 2;
    // Persistently mapped: written by the CPU while the GPU reads other slots.
    slot.pbo = gl::make_buffer();
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(slot.pbo.id(), static_cast<GLsizeiptr>(n), nullptr, flags);
    slot.mapped = glMapNamedBufferRange(slot.pbo.id(), 0, static_cast<GLsizeiptr>(n), flags);
    // A failed mapping leaves the capacity at 0, so a later call on this slot tries again.
    slot.capacity = slot.mapped ? n : 0;
    ++s.stats.allocations;
  }
  if (!slot.mapped) {
    plain();
    return;
  }
  std::memcpy(slot.mapped, pixels, bytes);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, slot.pbo.id());
  // The null pointer is offset 0 in the bound buffer.
  glTextureSubImage2D(tex, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, type, nullptr);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Placed after the upload command, so that once it signals the GPU has finished reading the slot
  // and the CPU may overwrite it.
  slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  ++s.stats.streamed_uploads;
}

// Returns a name that can be bound in every case: the white texture stands in for a handle that is
// a placeholder, an asset not in the store, or pixels that do not fit the declared size.
GLuint texture_for(Renderer::State& s, const Assets<Texture>* store, const Handle<Texture>& h) {
  if (!store || h.is_placeholder()) return s.white.id();
  const AssetId id = h.id();
  const Texture* t = store->get(id);
  if (!t) return s.white.id();
  GpuTexture& g = s.textures[id];
  const std::uint64_t rev = store->revision(id);
  if (g.revision == rev && g.tex) return g.tex.id();
  g.revision = rev;
  const std::size_t bpp = t->format == TextureFormat::Rgba16f ? 8 : 4;
  // The size must match exactly, as GL reads width * height * bpp bytes from the pointer. Widening
  // to size_t first keeps the product from wrapping at 32 bits.
  if (t->width == 0 || t->height == 0 || t->pixels.size() != std::size_t{t->width} * t->height * bpp) {
    s.log_once("tex" + std::to_string(id.index) + "/" + std::to_string(id.generation),
               "rendu : texture aux pixels incomplets, remplacée par du blanc (" + std::to_string(t->width) +
                   "x" + std::to_string(t->height) + ")");
    g.tex.reset();
    return s.white.id();
  }
  const bool mips = t->sampler.mipmaps;
  // Texture storage is immutable, so a change of size, format or mipmap setting needs a new
  // texture. With these equal, only the pixels are replaced and the GL name stays the same.
  const bool fresh = !g.tex || g.width != t->width || g.height != t->height || g.format != t->format || g.mips != mips;
  if (fresh) {
    g.tex = gl::make_texture(GL_TEXTURE_2D);
    GLsizei levels = 1;
    if (mips) {
      std::uint32_t d = std::max(t->width, t->height);
      // One level per halving down to 1: for 300x200 the larger side goes 300, 150, 75, 37, 18, 9,
      // 4, 2, 1, which is 9 levels.
      while (d > 1) {
        d >>= 1;
        ++levels;
      }
    }
    const GLenum internal = t->format == TextureFormat::Rgba8Srgb ? GL_SRGB8_ALPHA8
                            : t->format == TextureFormat::Rgba16f ? GL_RGBA16F
                                                                  : GL_RGBA8;
    glTextureStorage2D(g.tex.id(), levels, internal, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height));
    ++s.stats.allocations;
    g.width = t->width;
    g.height = t->height;
    g.format = t->format;
    g.mips = mips;
  }
  // Unpack settings are global to the context, so they are set before each upload: rows follow one
  // another with no padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const GLenum type = t->format == TextureFormat::Rgba16f ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
  if (fresh) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glTextureSubImage2D(g.tex.id(), 0, 0, 0, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), GL_RGBA,
                        type, t->pixels.data());
  } else {
    // The same texture with new pixels (a video frame, a text layer): streamed.
    stream_pixels(s, g.tex.id(), t->width, t->height, type, t->pixels.data(), t->pixels.size());
  }
  // Must follow the upload of level 0, otherwise the smaller levels would keep showing the
  // previous picture.
  if (mips) glGenerateTextureMipmap(g.tex.id());
  auto wrap = [](Wrap w) {
    return w == Wrap::ClampToEdge ? GL_CLAMP_TO_EDGE : w == Wrap::MirroredRepeat ? GL_MIRRORED_REPEAT : GL_REPEAT;
  };
  // Set on every upload and not just on new storage, because wrapping and filtering can change
  // while the texture is kept.
  glTextureParameteri(g.tex.id(), GL_TEXTURE_WRAP_S, wrap(t->sampler.wrap_u));
  glTextureParameteri(g.tex.id(), GL_TEXTURE_WRAP_T, wrap(t->sampler.wrap_v));
  glTextureParameteri(g.tex.id(), GL_TEXTURE_MAG_FILTER, t->sampler.mag == Filter::Nearest ? GL_NEAREST : GL_LINEAR);
  const bool lin = t->sampler.min == Filter::Linear;
  glTextureParameteri(g.tex.id(), GL_TEXTURE_MIN_FILTER,
                      mips ? (lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : (lin ? GL_LINEAR : GL_NEAREST));
  return g.tex.id();
}

// Packs a standard material into its uniform block. A placeholder id gets the default material,
// whereas a real id that is not in the store gives null so the caller can tell the two apart.
GpuStd* std_for(Renderer::State& s, const Assets<StandardMaterial>* store, AssetId id) {
  static const StandardMaterial kDefault{};
  const StandardMaterial* m = store ? store->get(id) : nullptr;
  if (!m && !id.is_placeholder()) return nullptr;  // still loading
  if (!m) m = &kDefault;
  GpuStd& g = s.std_materials[id];
  const std::uint64_t rev = store ? store->revision(id) : 0;
  if (g.revision == rev && g.ubo) return &g;
  g.revision = rev;
  StdUniforms u;
  u.base_colour = m->base_colour;
  u.emissive = glm::vec4(m->emissive * m->emissive_strength, 0.0f);
  u.params = glm::vec4(m->metallic, m->roughness, m->normal_scale, m->occlusion_strength);
  const float mode = m->alpha_mode == AlphaMode::Opaque ? 0.0f
                     : m->alpha_mode == AlphaMode::Mask ? 1.0f
                     : m->alpha_mode == AlphaMode::Blend ? 2.0f
                                                         : 3.0f;
  // The mode travels as a float: 0 opaque, 1 mask, 2 blend, 3 for the remaining mode. The shader
  // must decode the same numbers.
  u.alpha = glm::vec4(m->alpha_cutoff, mode, m->unlit ? 1.0f : 0.0f, m->double_sided ? 1.0f : 0.0f);
  // One bit per texture present: base colour 1, metallic-roughness 2, normal 4, occlusion 8,
  // emissive 16. A material with base colour and normal maps gives 5.
  u.maps = glm::uvec4((m->base_colour_texture.present() ? 1u : 0u) | (m->metallic_roughness_texture.present() ? 2u : 0u) |
                          (m->normal_texture.present() ? 4u : 0u) | (m->occlusion_texture.present() ? 8u : 0u) |
                          (m->emissive_texture.present() ? 16u : 0u),
                      0u, 0u, 0u);
  u.uv_sets = glm::uvec4(m->base_colour_texture.uv_set, m->metallic_roughness_texture.uv_set, m->normal_texture.uv_set,
                         m->occlusion_texture.uv_set);
  u.uv_sets2 = glm::uvec4(m->emissive_texture.uv_set, 0u, 0u, 0u);
  if (!g.ubo) {
    g.ubo = gl::make_buffer();
    glNamedBufferData(g.ubo.id(), sizeof u, &u, GL_DYNAMIC_DRAW);
    ++s.stats.allocations;
  } else {
    glNamedBufferSubData(g.ubo.id(), 0, sizeof u, &u);
  }
  // Kept on the CPU side so that the draw state can be chosen without reading the material again.
  g.alpha = m->alpha_mode;
  g.double_sided = m->double_sided;
  return &g;
}

// Prepares a custom material's program and uniform block. Null means the material is absent or its
// program could not be had.
GpuCustom* custom_for(Renderer& r, Renderer::State& s, const Assets<CustomMaterial>* store, AssetId id) {
  const CustomMaterial* m = store ? store->get(id) : nullptr;
  if (!m) return nullptr;
  GpuCustom& g = s.custom_materials[id];
  const std::uint64_t rev = store->revision(id);
  // A failed program is remembered too: it is asked for again only when the material's revision
  // changes, not on every frame.
  if (g.revision == rev) return g.program ? &g : nullptr;
  g.revision = rev;
  if (g.vs != m->vertex_shader || g.fs != m->fragment_shader || g.defines != m->defines || !g.program) {
    g.vs = m->vertex_shader;
    g.fs = m->fragment_shader;
    g.defines = m->defines;
    g.program = r.program(m->vertex_shader, m->fragment_shader, m->defines);
  }
  g.layout_key = hash_layout(m->layout);
  std::size_t need = 0;
  // The size the program's block at binding 1 expects, when known; otherwise need stays 0 and the
  // material's bytes are taken as they are.
  if (auto it = s.material_block_size.find(g.program); it != s.material_block_size.end()) need = it->second;
  const std::uint8_t* bytes = m->uniforms.data();
  std::size_t size = m->uniforms.size();
  if (size < need) {
    s.log_once("ubo/" + std::to_string(id.index) + "/" + std::to_string(size),
               "rendu : bloc uniforme du matériau trop court (" + std::to_string(size) + " octets, " +
                   std::to_string(need) + " attendus par " + m->vertex_shader + "), complété par des zéros");
    // A block of 64 bytes given 48 gets 16 zero bytes at the end, so the shader does not read
    // beyond the buffer's data.
    s.scratch_bytes.assign(need, 0);
    if (size) std::memcpy(s.scratch_bytes.data(), bytes, size);
    bytes = s.scratch_bytes.data();
    size = need;
  }
  // The size in use, which can be smaller than ubo_capacity after a larger block.
  g.ubo_size = size;
  if (size > 0) {
    if (!g.ubo) g.ubo = gl::make_buffer();
    if (size > g.ubo_capacity) {
      glNamedBufferData(g.ubo.id(), static_cast<GLsizeiptr>(size), bytes, GL_DYNAMIC_DRAW);
      g.ubo_capacity = size;
      ++s.stats.allocations;
    } else {
      glNamedBufferSubData(g.ubo.id(), 0, static_cast<GLsizeiptr>(size), bytes);
    }
  }
  return g.program ? &g : nullptr;
}

// Returns the texture and framebuffer of a render image, remade when its size or format changes.
// An image with a zero side gives null before anything is created.
GpuImage* image_for(Renderer::State& s, const Assets<RenderImage>* store, AssetId id) {
  const RenderImage* img = store ? store->get(id) : nullptr;
  if (!img || img->size.width == 0 || img->size.height == 0) return nullptr;
  GpuImage& g = s.images[id];
  if (g.tex && g.size == img->size && g.format == img->format) return &g;
  // Recorded before the size check, so holders are also told when the image turns out too large
  // and its old texture is dropped.
  if (g.tex) s.images_remade.push_back(id);  // holders of the old name are told
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (img->size.width > static_cast<std::uint32_t>(max_size) || img->size.height > static_cast<std::uint32_t>(max_size)) {
    s.log_once("img" + std::to_string(id.index), "rendu : image de rendu trop grande (" + std::to_string(img->size.width) +
                                                    "x" + std::to_string(img->size.height) + ")");
    // This destroys the entry g refers to, so nothing may touch g afterwards.
    s.images.erase(id);
    return nullptr;
  }
  g.tex = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(g.tex.id(), 1, target_internal(img->format), static_cast<GLsizei>(img->size.width),
                     static_cast<GLsizei>(img->size.height));
  set_clamped_linear(g.tex.id());
  g.fbo = gl::make_framebuffer();
  glNamedFramebufferTexture(g.fbo.id(), GL_COLOR_ATTACHMENT0, g.tex.id(), 0);
  const float zero[4] = {0, 0, 0, 0};
  // New storage has undefined contents; the image reads as transparent black until a camera draws
  // into it.
  glClearNamedFramebufferfv(g.fbo.id(), GL_COLOR, 0, zero);
  g.display_view.reset();
  if (img->format == TargetFormat::Srgb8Alpha8) {
    // The GUI writes what it samples as it is, into a window that holds
    // sRGB bytes: it must get the image's bytes, not their decoded values.
    GLuint view = 0;
    // glTextureView wants a name that was generated but never bound or created, so glGenTextures
    // is used here and not gl::make_texture. It also needs the immutable storage given to g.tex
    // above.
    glGenTextures(1, &view);
    glTextureView(view, GL_TEXTURE_2D, g.tex.id(), GL_RGBA8, 0, 1, 0, 1);
    g.display_view = gl::Object(gl::Kind::Texture, view);
    set_clamped_linear(view);
  }
  g.size = img->size;
  g.format = img->format;
  ++s.stats.allocations;
  return &g;
}

}  // namespace gfx::stage
