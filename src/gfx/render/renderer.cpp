#include "gfx/render/renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "core/num.h"
#include "ecs/time.h"
#include "ecs/transform.h"
#include "ecs/world.h"
#include "gfx/display.h"
#include "gfx/gl_context.h"
#include "gfx/readback.h"
#include "gfx/render/components.h"
#include "gfx/render/diagnostics.h"
#include "gfx/render/gl.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "gfx/render/readback.h"
#include "gfx/render/shader_interface.h"
#include "gfx/render/texture.h"
#include "gfx/render/tonemap.h"

namespace gfx {

namespace {

constexpr GLuint kStdLocPosition = 0, kStdLocNormal = 1, kStdLocUv0 = 2, kStdLocUv1 = 3,
                 kStdLocTangent = 4, kStdLocColour = 5, kStdLocJoints = 6, kStdLocWeights = 7;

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
static_assert(sizeof(StdUniforms) == 112);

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

struct GpuAttr {
  std::string name;
  std::size_t offset = 0;
  int comps = 0;
  bool integer = false;
  std::size_t count = 0;
  bool operator==(const GpuAttr&) const = default;
};

struct GpuMesh {
  std::uint64_t revision = ~std::uint64_t{0};
  gl::Object vbo, ibo;
  std::size_t vbo_capacity = 0, ibo_capacity = 0;
  std::vector<GpuAttr> attrs;
  GLenum index_type = 0;
  std::uint32_t index_count = 0;
  std::uint32_t vertex_count = 0;
  GLenum mode = GL_TRIANGLES;
  gl::Object morph_buf, morph_tex;
  std::size_t morph_capacity = 0;
  std::uint32_t morph_targets = 0;
  std::vector<std::pair<std::uint64_t, gl::Object>> vaos;
  bool has_normal = false, has_tangent = false, has_joints = false, has_weights = false;
  bool bad_indices = false;  // an index beyond the vertices: the mesh is not drawn
  glm::vec3 bounds_min{0.0f}, bounds_max{0.0f};  // of the positions

  // The attribute of that name when it has a value for every vertex (a
  // shorter one counts as absent: the GPU must not read past it).
  const GpuAttr* attr(std::string_view n) const {
    for (const GpuAttr& a : attrs)
      if (a.name == n) return a.count >= vertex_count ? &a : nullptr;
    return nullptr;
  }
};

struct GpuTexture {
  std::uint64_t revision = ~std::uint64_t{0};
  gl::Object tex;
  std::uint32_t width = 0, height = 0;
  TextureFormat format = TextureFormat::Rgba8;
  bool mips = false;
};

struct GpuStd {
  std::uint64_t revision = ~std::uint64_t{0};
  gl::Object ubo;
  AlphaMode alpha = AlphaMode::Opaque;
  bool double_sided = false;
};

struct GpuCustom {
  std::uint64_t revision = ~std::uint64_t{0};
  gl::Object ubo;
  std::size_t ubo_capacity = 0;
  std::size_t ubo_size = 0;
  GLuint program = 0;
  std::string vs, fs;
  std::vector<std::string> defines;
  std::uint64_t layout_key = 0;
};

struct GpuImage {
  Size size;
  TargetFormat format = TargetFormat::Srgb8Alpha8;
  gl::Object tex, fbo;
  // An sRGB image seen as plain bytes, for the GUI (0 for other formats).
  gl::Object display_view;
};

struct ViewTargets {
  ecs::Entity camera;
  bool used = false;
  Size size;
  std::uint32_t samples = 1;
  gl::Object msaa_fbo, msaa_colour, msaa_depth;
  gl::Object hdr_tex, hdr_fbo, depth;
  gl::Object post_tex[2], post_fbo[2];
  std::uint32_t post_ids[2] = {0, 0};
  std::uint32_t post_fbo_ids[2] = {0, 0};
  int current = 0;
  gl::Object bloom_tex;
  std::vector<gl::Object> bloom_fbo;
  std::vector<Size> bloom_sizes;
  Size bloom_base;
  std::optional<FloatImage> inject;
  // Asynchronous read-back: a ring of pixel buffers with their fences.
  struct Pending {
    gl::Object pbo;
    std::size_t capacity = 0;
    GLsync fence = nullptr;
    Size size;
    std::uint64_t frame = 0;
  };
  Pending pending[3];
  int next_pending = 0;
  std::uint32_t readback_count = 0;
  gl::Object rb_tex, rb_fbo;  // sRGB copy of a window camera's picture
  Size rb_size;
  // What the last frame presented into.
  bool to_image = false;
  AssetId image;
};

void drop_fences(ViewTargets& t) {
  for (auto& p : t.pending)
    if (p.fence) {
      glDeleteSync(p.fence);
      p.fence = nullptr;
    }
}

struct DrawItem {
  ecs::Entity entity;
  AssetId mesh;
  bool custom = false;
  AssetId material;
  std::uint32_t layers = 1;
  glm::vec3 position{0.0f};
  std::uint32_t draw_offset = 0;  // bytes into the draw buffer
  std::int64_t joints_offset = -1;  // bytes into the joints buffer
  std::uint32_t joints_bytes = 0;
  std::int64_t morph_offset = -1;
  std::uint32_t morph_bytes = 0;
  std::uint32_t morph_count = 0;
  bool skinned = false;
  // World bounding sphere for frustum culling; radius < 0: never culled
  // (custom shaders may move vertices anywhere, as may skins and morphs).
  glm::vec3 centre{0.0f};
  float radius = -1.0f;
};

struct CamItem {
  ecs::Entity entity;
  const Camera* camera = nullptr;
  glm::mat4 world{1.0f};
  std::uint32_t layers = 1;
};

struct PostEntry {
  std::string name;
  std::string path;  // diagnostics path
  PostPass pass;
};

// Timer queries: a ring of frames, each read once the GPU has finished it.
struct GpuTimers {
  static constexpr int kFrames = 4;
  struct Frame {
    std::vector<std::pair<const std::string*, gl::Object>> queries;
    std::size_t used = 0;
    bool pending = false;
  };
  bool on = false;
  bool open = false;
  Frame frames[kFrames];
  int cur = 0;

  void begin(const std::string* name) {
    if (!on) return;
    Frame& f = frames[cur];
    if (f.used == f.queries.size()) f.queries.emplace_back(name, gl::make_query(GL_TIME_ELAPSED));
    f.queries[f.used].first = name;
    glBeginQuery(GL_TIME_ELAPSED, f.queries[f.used].second.id());
    ++f.used;
    open = true;
  }
  void end() {
    if (!on || !open) return;
    glEndQuery(GL_TIME_ELAPSED);
    open = false;
  }
  // Publishes the oldest frame when its results are there, then starts the next.
  void next_frame(ecs::World& world, double now) {
    if (!on) return;
    frames[cur].pending = frames[cur].used > 0;
    cur = (cur + 1) % kFrames;
    Frame& f = frames[cur];
    if (f.pending) {
      bool ready = true;
      for (std::size_t i = 0; i < f.used && ready; ++i) {
        GLint avail = 0;
        glGetQueryObjectiv(f.queries[i].second.id(), GL_QUERY_RESULT_AVAILABLE, &avail);
        ready = avail != 0;
      }
      if (ready) {
        RenderDiagnostics& d = world.init_resource<RenderDiagnostics>();
        for (std::size_t i = 0; i < f.used; ++i) {
          GLuint64 ns = 0;
          glGetQueryObjectui64v(f.queries[i].second.id(), GL_QUERY_RESULT, &ns);
          d.add(*f.queries[i].first, Measurement{now, static_cast<double>(ns) / 1.0e6});
        }
      }
    }
    f.used = 0;
    f.pending = false;
  }
};

float blend_factor(const Bloom& b, float mip, float max_mip) {
  const float t = max_mip > 0.0f ? mip / max_mip : 0.0f;
  const float curvature = core::clamp_f(b.low_frequency_boost_curvature, 0.0f, 0.999f);
  float lf = (1.0f - std::pow(1.0f - t, 1.0f / (1.0f - curvature))) * b.low_frequency_boost;
  const float hp_freq = std::fmax(b.high_pass_frequency, 1e-6f);
  const float high_pass = 1.0f - core::clamp01((t - hp_freq) / hp_freq);
  if (b.composite == BloomComposite::EnergyConserving) lf *= 1.0f - b.intensity;
  return core::finite_or((b.intensity + lf) * high_pass, 0.0f);
}

GLenum target_internal(TargetFormat f) {
  switch (f) {
    case TargetFormat::Rgba8: return GL_RGBA8;
    case TargetFormat::Srgb8Alpha8: return GL_SRGB8_ALPHA8;
    case TargetFormat::Rgba16f: return GL_RGBA16F;
  }
  return GL_RGBA8;
}

void set_clamped_linear(GLuint tex) {
  glTextureParameteri(tex, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(tex, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(tex, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(tex, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

std::uint64_t hash_layout(const std::vector<VertexInput>& layout) {
  std::uint64_t h = 1469598103934665603ull;
  for (const VertexInput& v : layout) {
    for (char c : v.attribute) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ (v.location + 0x100u)) * 1099511628211ull;
  }
  return h | 1u;  // 0 is the standard material's layout
}

}  // namespace

struct Renderer::State {
  bool ready = false;
  bool failed = false;
  GLint ubo_align = 256, ssbo_align = 256, max_samples = 4;

  GLuint pbr = 0, tonemap_filmic = 0, tonemap_clamp = 0, present = 0;
  GLuint bloom_first = 0, bloom_down = 0, bloom_up = 0, bloom_composite = 0;
  gl::Object empty_vao;
  gl::Object white;        // 1x1 white texture for absent maps
  gl::Object black_array;  // 1x1x1 transparent black 2D array
  gl::Object empty_tbo_buf, empty_tbo;
  gl::Object view_ubo, draw_ubo, lights_ssbo, joints_ssbo, morph_ssbo;
  std::size_t draw_capacity = 0, lights_capacity = 0, joints_capacity = 0, morph_capacity = 0;

  std::unordered_map<std::string, gl::Object> programs;
  std::unordered_map<GLuint, std::size_t> material_block_size;  // bytes of the block at binding 1
  std::vector<std::uint8_t> scratch_bytes;
  std::set<std::string> failed_programs;
  std::set<std::string> logged;

  std::unordered_map<AssetId, GpuMesh> meshes;
  std::unordered_map<AssetId, GpuTexture> textures;
  std::unordered_map<AssetId, GpuStd> std_materials;
  std::unordered_map<AssetId, GpuCustom> custom_materials;
  std::unordered_map<AssetId, GpuImage> images;
  std::vector<ViewTargets> views;

  std::vector<DrawItem> items;
  std::vector<CamItem> cams;
  std::vector<std::pair<float, std::uint32_t>> sorted;
  std::vector<std::uint8_t> draw_bytes;
  std::vector<glm::mat4> joint_mats;
  std::vector<float> morph_weights;
  std::vector<GpuLight> lights;
  std::vector<GpuAttr> scratch_attrs;
  std::vector<glm::vec4> scratch_morph;
  std::vector<float> scratch_floats;

  std::vector<std::unique_ptr<PostEntry>> post;
  std::vector<ReadbackComplete> completed;
  GpuTimers timers;
  RenderStats stats;

  const std::string n_opaque = "render/opaque/elapsed_gpu";
  const std::string n_transparent = "render/transparent/elapsed_gpu";
  const std::string n_bloom = "render/bloom/elapsed_gpu";
  const std::string n_tonemap = "render/tonemapping/elapsed_gpu";
  const std::string n_present = "render/presentation/elapsed_gpu";

  void log_once(const std::string& key, const std::string& text) {
    if (logged.insert(key).second) spdlog::warn("{}", text);
  }
};

Renderer::Renderer(std::filesystem::path shader_dir) : loader_(std::move(shader_dir)), s_(std::make_unique<State>()) {}

Renderer::~Renderer() {
  if (s_)
    for (ViewTargets& v : s_->views) drop_fences(v);
  if (s_ && s_->empty_vao && detail::g_fullscreen_vao == s_->empty_vao.id()) detail::g_fullscreen_vao = 0;
}

std::uint32_t Renderer::program(const std::string& vertex, const std::string& fragment,
                                const std::vector<std::string>& defines) {
  std::string key = vertex;
  key += '|';
  key += fragment;
  for (const std::string& d : defines) {
    key += '|';
    key += d;
  }
  if (auto it = s_->programs.find(key); it != s_->programs.end()) return it->second.id();
  if (s_->failed_programs.count(key)) return 0;
  auto vs = loader_.stage(vertex, ShaderStage::Vertex, defines);
  auto fs = vs ? loader_.stage(fragment, ShaderStage::Fragment, defines) : core::Result<std::string>(core::err(vs.error()));
  core::Result<gl::Object> p = core::err("");
  if (vs && fs)
    p = gl::build_program(*vs, *fs, vertex == fragment ? vertex : vertex + " + " + fragment);
  if (!vs || !fs || !p) {
    const std::string e = !vs ? vs.error() : !fs ? fs.error() : p.error();
    spdlog::error("rendu : shader inutilisable ({})", e);
    s_->failed_programs.insert(key);
    return 0;
  }
  const GLuint id = p->id();
  // The size of the material block, so that short uniform bytes are padded
  // with zeros rather than leaving the shader to read past them.
  GLint blocks = 0;
  glGetProgramInterfaceiv(id, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
  for (GLint b = 0; b < blocks; ++b) {
    const GLenum props[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
    GLint vals[2] = {-1, 0};
    glGetProgramResourceiv(id, GL_UNIFORM_BLOCK, static_cast<GLuint>(b), 2, props, 2, nullptr, vals);
    if (vals[0] == static_cast<GLint>(kMaterialBinding)) s_->material_block_size[id] = static_cast<std::size_t>(vals[1]);
  }
  s_->programs.emplace(std::move(key), std::move(*p));
  return id;
}

void Renderer::add_post_pass(std::string name, PostPass pass) {
  auto e = std::make_unique<PostEntry>();
  e->path = "render/" + name + "/elapsed_gpu";
  e->name = std::move(name);
  e->pass = std::move(pass);
  s_->post.push_back(std::move(e));
}

bool Renderer::has_targets(ecs::Entity camera) const {
  for (const ViewTargets& v : s_->views)
    if (v.camera == camera) return true;
  return false;
}
std::optional<Size> Renderer::view_size(ecs::Entity camera) const {
  for (const ViewTargets& v : s_->views)
    if (v.camera == camera && v.hdr_tex) return v.size;
  return std::nullopt;
}
std::size_t Renderer::target_count() const { return s_->views.size(); }
const RenderStats& Renderer::stats() const { return s_->stats; }
void Renderer::set_gpu_timings(bool on) { s_->timers.on = on; }
bool Renderer::gpu_timings() const { return s_->timers.on; }

void Renderer::inject_hdr(ecs::Entity camera, FloatImage pixels) {
  for (ViewTargets& v : s_->views)
    if (v.camera == camera) {
      v.inject = std::move(pixels);
      return;
    }
  // Not drawn yet: keep it for the first frame.
  ViewTargets v;
  v.camera = camera;
  v.inject = std::move(pixels);
  s_->views.push_back(std::move(v));
}

namespace {

// ---------------------------------------------------------------------------
// Set-up

bool init_state(Renderer& r, Renderer::State& s) {
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &s.ubo_align);
  glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &s.ssbo_align);
  glGetIntegerv(GL_MAX_SAMPLES, &s.max_samples);
  s.ubo_align = std::max(s.ubo_align, 16);
  s.ssbo_align = std::max(s.ssbo_align, 16);
  s.empty_vao = gl::make_vertex_array();
  detail::g_fullscreen_vao = s.empty_vao.id();
  s.white = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(s.white.id(), 1, GL_RGBA8, 1, 1);
  const std::uint8_t px[4] = {255, 255, 255, 255};
  glTextureSubImage2D(s.white.id(), 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  s.black_array = gl::make_texture(GL_TEXTURE_2D_ARRAY);
  glTextureStorage3D(s.black_array.id(), 1, GL_RGBA8, 1, 1, 1);
  const std::uint8_t clear_px[4] = {0, 0, 0, 0};
  glTextureSubImage3D(s.black_array.id(), 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, clear_px);
  s.empty_tbo_buf = gl::make_buffer();
  const float zeros[4] = {0, 0, 0, 0};
  glNamedBufferData(s.empty_tbo_buf.id(), sizeof zeros, zeros, GL_STATIC_DRAW);
  s.empty_tbo = gl::make_texture(GL_TEXTURE_BUFFER);
  glTextureBuffer(s.empty_tbo.id(), GL_RGBA32F, s.empty_tbo_buf.id());
  s.view_ubo = gl::make_buffer();
  glNamedBufferData(s.view_ubo.id(), sizeof(ViewUniforms), nullptr, GL_DYNAMIC_DRAW);
  s.draw_ubo = gl::make_buffer();
  s.lights_ssbo = gl::make_buffer();
  s.joints_ssbo = gl::make_buffer();
  s.morph_ssbo = gl::make_buffer();

  s.pbr = r.program("pbr.glsl", "pbr.glsl");
  s.tonemap_filmic = r.program("tonemap.glsl", "tonemap.glsl", {"TONEMAP_FILMIC"});
  s.tonemap_clamp = r.program("tonemap.glsl", "tonemap.glsl");
  s.present = r.program("presentation.glsl", "presentation.glsl");
  s.bloom_first = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_FIRST"});
  s.bloom_down = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_DOWNSAMPLE"});
  s.bloom_up = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_UPSAMPLE"});
  s.bloom_composite = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_COMPOSITE"});
  const bool ok = s.pbr && s.tonemap_filmic && s.tonemap_clamp && s.present && s.bloom_first &&
                  s.bloom_down && s.bloom_up && s.bloom_composite;
  if (!ok) spdlog::error("rendu : shaders du moteur de rendu absents ou invalides ({})", r.shaders().root().string());
  return ok;
}

// Grows a buffer to at least `bytes` (never shrinks); counts new storage.
void ensure_capacity(Renderer::State& s, gl::Object& buf, std::size_t& capacity, std::size_t bytes) {
  if (bytes <= capacity && capacity > 0) return;
  std::size_t n = std::max<std::size_t>(capacity, 256);
  while (n < bytes) n *= 2;
  glNamedBufferData(buf.id(), static_cast<GLsizeiptr>(n), nullptr, GL_DYNAMIC_DRAW);
  capacity = n;
  ++s.stats.allocations;
}

// ---------------------------------------------------------------------------
// Uploads

bool upload_mesh(Renderer::State& s, GpuMesh& g, const Mesh& m) {
  std::vector<GpuAttr>& layout = s.scratch_attrs;
  layout.resize(m.attributes.size());
  std::size_t off = 0;
  for (std::size_t i = 0; i < m.attributes.size(); ++i) {
    const VertexAttribute& a = m.attributes[i];
    int comps = 0;
    bool integer = false;
    const std::size_t eb = elem_bytes(a.values, comps, integer);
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
  g.vertex_count = pos ? static_cast<std::uint32_t>(std::min<std::size_t>(pos->count(), 0xFFFFFFFFu)) : 0;
  g.bad_indices = false;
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
    g.morph_targets = static_cast<std::uint32_t>(m.morph_targets.size());
  }

  if (layout != g.attrs) {
    g.attrs = layout;
    g.vaos.clear();
  } else if (ibytes > 0 && !g.vaos.empty()) {
    // The index buffer may be new.
    for (auto& [key, vao] : g.vaos) glVertexArrayElementBuffer(vao.id(), g.ibo.id());
  }
  g.bounds_min = glm::vec3(0.0f);
  g.bounds_max = glm::vec3(0.0f);
  if (const auto* ps = m.values<glm::vec3>(attr::kPosition); ps && !ps->empty()) {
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
    for (const VertexInput& in : *layout)
      if (const GpuAttr* a = g.attr(in.attribute)) bind_attr(vao.id(), g, *a, in.location);
  }
  if (g.ibo) glVertexArrayElementBuffer(vao.id(), g.ibo.id());
  const GLuint id = vao.id();
  g.vaos.emplace_back(key, std::move(vao));
  return id;
}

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
  if (t->width == 0 || t->height == 0 || t->pixels.size() != std::size_t{t->width} * t->height * bpp) {
    s.log_once("tex" + std::to_string(id.index) + "/" + std::to_string(id.generation),
               "rendu : texture aux pixels incomplets, remplacée par du blanc (" + std::to_string(t->width) +
                   "x" + std::to_string(t->height) + ")");
    g.tex.reset();
    return s.white.id();
  }
  const bool mips = t->sampler.mipmaps;
  if (!g.tex || g.width != t->width || g.height != t->height || g.format != t->format || g.mips != mips) {
    g.tex = gl::make_texture(GL_TEXTURE_2D);
    GLsizei levels = 1;
    if (mips) {
      std::uint32_t d = std::max(t->width, t->height);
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
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glTextureSubImage2D(g.tex.id(), 0, 0, 0, static_cast<GLsizei>(t->width), static_cast<GLsizei>(t->height), GL_RGBA,
                      t->format == TextureFormat::Rgba16f ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, t->pixels.data());
  if (mips) glGenerateTextureMipmap(g.tex.id());
  auto wrap = [](Wrap w) {
    return w == Wrap::ClampToEdge ? GL_CLAMP_TO_EDGE : w == Wrap::MirroredRepeat ? GL_MIRRORED_REPEAT : GL_REPEAT;
  };
  glTextureParameteri(g.tex.id(), GL_TEXTURE_WRAP_S, wrap(t->sampler.wrap_u));
  glTextureParameteri(g.tex.id(), GL_TEXTURE_WRAP_T, wrap(t->sampler.wrap_v));
  glTextureParameteri(g.tex.id(), GL_TEXTURE_MAG_FILTER, t->sampler.mag == Filter::Nearest ? GL_NEAREST : GL_LINEAR);
  const bool lin = t->sampler.min == Filter::Linear;
  glTextureParameteri(g.tex.id(), GL_TEXTURE_MIN_FILTER,
                      mips ? (lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : (lin ? GL_LINEAR : GL_NEAREST));
  return g.tex.id();
}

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
  u.alpha = glm::vec4(m->alpha_cutoff, mode, m->unlit ? 1.0f : 0.0f, m->double_sided ? 1.0f : 0.0f);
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
  g.alpha = m->alpha_mode;
  g.double_sided = m->double_sided;
  return &g;
}

GpuCustom* custom_for(Renderer& r, Renderer::State& s, const Assets<CustomMaterial>* store, AssetId id) {
  const CustomMaterial* m = store ? store->get(id) : nullptr;
  if (!m) return nullptr;
  GpuCustom& g = s.custom_materials[id];
  const std::uint64_t rev = store->revision(id);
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
  if (auto it = s.material_block_size.find(g.program); it != s.material_block_size.end()) need = it->second;
  const std::uint8_t* bytes = m->uniforms.data();
  std::size_t size = m->uniforms.size();
  if (size < need) {
    s.log_once("ubo/" + std::to_string(id.index) + "/" + std::to_string(size),
               "rendu : bloc uniforme du matériau trop court (" + std::to_string(size) + " octets, " +
                   std::to_string(need) + " attendus par " + m->vertex_shader + "), complété par des zéros");
    s.scratch_bytes.assign(need, 0);
    if (size) std::memcpy(s.scratch_bytes.data(), bytes, size);
    bytes = s.scratch_bytes.data();
    size = need;
  }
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

GpuImage* image_for(Renderer::State& s, const Assets<RenderImage>* store, AssetId id) {
  const RenderImage* img = store ? store->get(id) : nullptr;
  if (!img || img->size.width == 0 || img->size.height == 0) return nullptr;
  GpuImage& g = s.images[id];
  if (g.tex && g.size == img->size && g.format == img->format) return &g;
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (img->size.width > static_cast<std::uint32_t>(max_size) || img->size.height > static_cast<std::uint32_t>(max_size)) {
    s.log_once("img" + std::to_string(id.index), "rendu : image de rendu trop grande (" + std::to_string(img->size.width) +
                                                    "x" + std::to_string(img->size.height) + ")");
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
  glClearNamedFramebufferfv(g.fbo.id(), GL_COLOR, 0, zero);
  g.display_view.reset();
  if (img->format == TargetFormat::Srgb8Alpha8) {
    // The GUI writes what it samples as it is, into a window that holds
    // sRGB bytes: it must get the image's bytes, not their decoded values.
    GLuint view = 0;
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

// ---------------------------------------------------------------------------
// Per-camera targets

void make_colour(gl::Object& tex, gl::Object& fbo, Size size, GLenum format) {
  tex = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(tex.id(), 1, format, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
  set_clamped_linear(tex.id());
  fbo = gl::make_framebuffer();
  glNamedFramebufferTexture(fbo.id(), GL_COLOR_ATTACHMENT0, tex.id(), 0);
}

void ensure_targets(Renderer::State& s, ViewTargets& t, Size size, std::uint32_t samples) {
  samples = std::clamp<std::uint32_t>(samples, 1, static_cast<std::uint32_t>(std::max(s.max_samples, 1)));
  if (t.hdr_tex && t.size == size && t.samples == samples) return;
  const GLsizei w = static_cast<GLsizei>(size.width), h = static_cast<GLsizei>(size.height);
  make_colour(t.hdr_tex, t.hdr_fbo, size, GL_RGBA16F);
  t.msaa_fbo.reset();
  t.msaa_colour.reset();
  t.msaa_depth.reset();
  t.depth.reset();
  if (samples > 1) {
    t.msaa_colour = gl::make_renderbuffer();
    glNamedRenderbufferStorageMultisample(t.msaa_colour.id(), static_cast<GLsizei>(samples), GL_RGBA16F, w, h);
    t.msaa_depth = gl::make_renderbuffer();
    glNamedRenderbufferStorageMultisample(t.msaa_depth.id(), static_cast<GLsizei>(samples), GL_DEPTH_COMPONENT24, w, h);
    t.msaa_fbo = gl::make_framebuffer();
    glNamedFramebufferRenderbuffer(t.msaa_fbo.id(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaa_colour.id());
    glNamedFramebufferRenderbuffer(t.msaa_fbo.id(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth.id());
  } else {
    t.depth = gl::make_renderbuffer();
    glNamedRenderbufferStorage(t.depth.id(), GL_DEPTH_COMPONENT24, w, h);
    glNamedFramebufferRenderbuffer(t.hdr_fbo.id(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth.id());
  }
  for (int i = 0; i < 2; ++i) {
    make_colour(t.post_tex[i], t.post_fbo[i], size, GL_RGBA16F);
    t.post_ids[i] = t.post_tex[i].id();
    t.post_fbo_ids[i] = t.post_fbo[i].id();
  }
  t.bloom_tex.reset();
  t.bloom_fbo.clear();
  t.bloom_sizes.clear();
  t.size = size;
  t.samples = samples;
  s.stats.allocations += 4;
}

void ensure_bloom(Renderer::State& s, ViewTargets& t, const Bloom& b) {
  const std::uint32_t max_dim = std::max<std::uint32_t>(b.max_mip_dimension, 1);
  const std::uint32_t big = std::max(t.size.width, t.size.height);
  Size base = t.size;
  if (big > max_dim) {
    const double ratio = static_cast<double>(max_dim) / big;
    base.width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(t.size.width * ratio)));
    base.height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(t.size.height * ratio)));
  }
  // As many mips as the largest mip dimension allows, none smaller than a pixel.
  std::uint32_t wanted = 1;
  for (std::uint32_t d = max_dim; d > 2; d >>= 1) ++wanted;
  std::uint32_t fit = 1;
  for (std::uint32_t d = std::min(base.width, base.height); d > 1; d >>= 1) ++fit;
  const std::uint32_t mips = std::max<std::uint32_t>(1, std::min(wanted, fit));
  if (t.bloom_tex && t.bloom_base == base && t.bloom_fbo.size() == mips) return;
  t.bloom_tex = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(t.bloom_tex.id(), static_cast<GLsizei>(mips), GL_RGBA16F, static_cast<GLsizei>(base.width),
                     static_cast<GLsizei>(base.height));
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.bloom_fbo.clear();
  t.bloom_sizes.clear();
  for (std::uint32_t i = 0; i < mips; ++i) {
    gl::Object f = gl::make_framebuffer();
    glNamedFramebufferTexture(f.id(), GL_COLOR_ATTACHMENT0, t.bloom_tex.id(), static_cast<GLint>(i));
    t.bloom_fbo.push_back(std::move(f));
    t.bloom_sizes.push_back(Size{std::max<std::uint32_t>(1, base.width >> i), std::max<std::uint32_t>(1, base.height >> i)});
  }
  t.bloom_base = base;
  ++s.stats.allocations;
}

void run_bloom(Renderer::State& s, ViewTargets& t, const Bloom& b) {
  ensure_bloom(s, t, b);
  const std::size_t mips = t.bloom_fbo.size();
  glDisable(GL_BLEND);
  // Threshold precomputations (soft knee).
  const float th = std::fmax(core::finite_or(b.threshold, 0.0f), 0.0f);
  const float knee = th * core::clamp01(core::finite_or(b.threshold_softness, 0.0f));
  const glm::vec4 thr(th, th - knee, 2.0f * knee, 0.25f / (knee + 1e-5f));

  glUseProgram(s.bloom_first);
  glTextureParameteri(t.hdr_tex.id(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTextureUnit(0, t.hdr_tex.id());
  glProgramUniform2f(s.bloom_first, 0, 1.0f / static_cast<float>(t.size.width), 1.0f / static_cast<float>(t.size.height));
  glProgramUniform4f(s.bloom_first, 1, thr.x, thr.y, thr.z, thr.w);
  glBindFramebuffer(GL_FRAMEBUFFER, t.bloom_fbo[0].id());
  glViewport(0, 0, static_cast<GLsizei>(t.bloom_sizes[0].width), static_cast<GLsizei>(t.bloom_sizes[0].height));
  draw_fullscreen_triangle();

  glUseProgram(s.bloom_down);
  glBindTextureUnit(0, t.bloom_tex.id());
  for (std::size_t i = 1; i < mips; ++i) {
    // Read only mip i-1 while mip i is written.
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(i - 1));
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(i - 1));
    const Size src = t.bloom_sizes[i - 1];
    glProgramUniform2f(s.bloom_down, 0, 1.0f / static_cast<float>(src.width), 1.0f / static_cast<float>(src.height));
    glBindFramebuffer(GL_FRAMEBUFFER, t.bloom_fbo[i].id());
    glViewport(0, 0, static_cast<GLsizei>(t.bloom_sizes[i].width), static_cast<GLsizei>(t.bloom_sizes[i].height));
    draw_fullscreen_triangle();
  }

  glUseProgram(s.bloom_up);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  const float max_mip = static_cast<float>(mips > 1 ? mips - 1 : 1);
  const glm::vec2 scale(core::finite_or(b.scale.x, 1.0f), core::finite_or(b.scale.y, 1.0f));
  glProgramUniform2f(s.bloom_up, 2, scale.x, scale.y);
  auto set_blend = [&](float f) {
    glBlendColor(f, f, f, f);
    if (b.composite == BloomComposite::EnergyConserving)
      glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
    else
      glBlendFunc(GL_CONSTANT_COLOR, GL_ONE);
  };
  for (std::size_t i = mips - 1; i >= 1; --i) {
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(i));
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(i));
    const Size src = t.bloom_sizes[i];
    glProgramUniform2f(s.bloom_up, 0, 1.0f / static_cast<float>(src.width), 1.0f / static_cast<float>(src.height));
    set_blend(blend_factor(b, static_cast<float>(i), max_mip));
    glBindFramebuffer(GL_FRAMEBUFFER, t.bloom_fbo[i - 1].id());
    glViewport(0, 0, static_cast<GLsizei>(t.bloom_sizes[i - 1].width), static_cast<GLsizei>(t.bloom_sizes[i - 1].height));
    draw_fullscreen_triangle();
  }
  // Mip 0 over the picture (colour only: the picture's alpha stays).
  glUseProgram(s.bloom_composite);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, 0);
  set_blend(blend_factor(b, 0.0f, max_mip));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glBindFramebuffer(GL_FRAMEBUFFER, t.hdr_fbo.id());
  glViewport(0, 0, static_cast<GLsizei>(t.size.width), static_cast<GLsizei>(t.size.height));
  draw_fullscreen_triangle();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_BLEND);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mips - 1));
}

// ---------------------------------------------------------------------------
// Frame collection

void collect_items(Renderer::State& s, ecs::World& world, const Assets<Mesh>* meshes) {
  s.items.clear();
  s.joint_mats.clear();
  s.morph_weights.clear();
  s.draw_bytes.clear();
  const std::size_t stride = gl::align_up(sizeof(DrawUniforms), static_cast<std::size_t>(s.ubo_align));
  const std::size_t joint_align = std::max<std::size_t>(1, static_cast<std::size_t>(s.ssbo_align) / sizeof(glm::mat4));
  const std::size_t morph_align = std::max<std::size_t>(1, static_cast<std::size_t>(s.ssbo_align) / sizeof(float));
  world
      .query<ecs::Entity, const Mesh3d, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<StandardMaterial3d>,
             ecs::Opt<CustomMaterial3d>, ecs::Opt<RenderLayers>, ecs::Opt<ecs::InheritedVisible>, ecs::Opt<SkinnedMesh>,
             ecs::Opt<MorphWeights>, ecs::Opt<NoFrustumCulling>>()
      .each([&](ecs::Entity e, const Mesh3d& mesh, const ecs::GlobalTransform* gt, const StandardMaterial3d* sm,
                const CustomMaterial3d* cm, const RenderLayers* layers, const ecs::InheritedVisible* vis,
                const SkinnedMesh* skin, const MorphWeights* morph, const NoFrustumCulling* no_cull) {
        if (vis && !vis->visible) return;
        if (mesh.mesh.is_placeholder() || !meshes) return;
        const GpuMesh* g = mesh_for(s, *meshes, mesh.mesh.id());
        if (!g) {
          const Mesh* cpu = meshes->get(mesh.mesh.id());
          if (cpu && cpu->vertex_count() > 0) ++s.stats.skipped;  // there, but refused
          return;
        }
        DrawItem it;
        it.entity = e;
        it.mesh = mesh.mesh.id();
        it.custom = cm != nullptr && sm == nullptr;
        it.material = it.custom ? cm->material.id() : (sm ? sm->material.id() : AssetId{});
        it.layers = layers ? layers->mask : 1u;
        const glm::mat4 model = gt ? gt->matrix : glm::mat4(1.0f);
        it.position = glm::vec3(model[3]);
        DrawUniforms du;
        du.model = model;
        const glm::mat3 m3(model);
        const float det = glm::determinant(m3);
        // A flattened or broken transform keeps its own axes as normals
        // rather than infinities.
        du.normal_matrix = std::isfinite(det) && std::fabs(det) > 1e-12f ? glm::mat4(glm::transpose(glm::inverse(m3)))
                                                                        : glm::mat4(m3);
        if (skin && !skin->joints.empty() && !it.custom && g->has_joints && g->has_weights) {
          const std::size_t start = gl::align_up(s.joint_mats.size(), joint_align);
          s.joint_mats.resize(start, glm::mat4(1.0f));
          for (std::size_t j = 0; j < skin->joints.size(); ++j) {
            const ecs::GlobalTransform* jt = world.get<ecs::GlobalTransform>(skin->joints[j]);
            const glm::mat4 jm = jt ? jt->matrix : glm::mat4(1.0f);
            const glm::mat4 ib = j < skin->inverse_bind.size() ? skin->inverse_bind[j] : glm::mat4(1.0f);
            s.joint_mats.push_back(jm * ib);
          }
          it.skinned = true;
          it.joints_offset = static_cast<std::int64_t>(start * sizeof(glm::mat4));
          it.joints_bytes = static_cast<std::uint32_t>(skin->joints.size() * sizeof(glm::mat4));
          du.model = glm::mat4(1.0f);
        }
        if (morph && !morph->weights.empty() && g->morph_targets > 0) {
          const std::size_t start = gl::align_up(s.morph_weights.size(), morph_align);
          s.morph_weights.resize(start, 0.0f);
          for (float w : morph->weights) s.morph_weights.push_back(core::finite_or(w, 0.0f));
          it.morph_offset = static_cast<std::int64_t>(start * sizeof(float));
          it.morph_bytes = static_cast<std::uint32_t>(morph->weights.size() * sizeof(float));
          it.morph_count = static_cast<std::uint32_t>(std::min<std::size_t>(morph->weights.size(), g->morph_targets));
        }
        if (!it.custom && !it.skinned && it.morph_count == 0 && !no_cull) {
          const glm::vec3 c = 0.5f * (g->bounds_min + g->bounds_max);
          const float r = 0.5f * glm::length(g->bounds_max - g->bounds_min);
          const float scale = std::fmax(std::fmax(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1]))),
                                        glm::length(glm::vec3(model[2])));
          it.centre = glm::vec3(model * glm::vec4(c, 1.0f));
          it.radius = r * scale;
          if (!std::isfinite(it.radius) || !std::isfinite(it.centre.x + it.centre.y + it.centre.z)) it.radius = -1.0f;
        }
        du.flags = glm::uvec4((it.skinned ? 1u : 0u) | (g->has_tangent ? 2u : 0u) | (g->has_normal ? 4u : 0u),
                              it.morph_count, g->vertex_count, e.index);
        it.draw_offset = static_cast<std::uint32_t>(s.draw_bytes.size());
        s.draw_bytes.resize(s.draw_bytes.size() + stride);
        std::memcpy(s.draw_bytes.data() + it.draw_offset, &du, sizeof du);
        s.items.push_back(it);
      });
}

// A light with a non-finite value would turn every surface it reaches into
// NaN (black once tone-mapped): it is left out instead. An infinite range
// is fine (no limit).
bool finite_light(const GpuLight& g) {
  const glm::vec3 p(g.position_range);
  const glm::vec4 sum = glm::vec4(p, 0.0f) + g.colour_intensity + g.direction_kind + g.spot;
  return std::isfinite(sum.x) && std::isfinite(sum.y) && std::isfinite(sum.z) && std::isfinite(sum.w) &&
         !std::isnan(g.position_range.w);
}

void collect_lights(Renderer::State& s, ecs::World& world) {
  s.lights.clear();
  constexpr float kFourPi = 12.566370614f;
  world.query<const PointLight, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<ecs::InheritedVisible>>().each(
      [&](const PointLight& l, const ecs::GlobalTransform* gt, const ecs::InheritedVisible* vis) {
        if (vis && !vis->visible) return;
        GpuLight g;
        g.position_range = glm::vec4(gt ? gt->translation() : glm::vec3(0.0f), l.range);
        g.colour_intensity = glm::vec4(l.colour * (l.intensity / kFourPi), 0.0f);
        g.direction_kind = glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
        g.spot = glm::vec4(0.0f, 0.0f, l.radius, 0.0f);
        if (finite_light(g)) s.lights.push_back(g);
      });
  world.query<const SpotLight, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<ecs::InheritedVisible>>().each(
      [&](const SpotLight& l, const ecs::GlobalTransform* gt, const ecs::InheritedVisible* vis) {
        if (vis && !vis->visible) return;
        GpuLight g;
        const glm::mat4 m = gt ? gt->matrix : glm::mat4(1.0f);
        g.position_range = glm::vec4(glm::vec3(m[3]), l.range);
        g.colour_intensity = glm::vec4(l.colour * (l.intensity / kFourPi), 0.0f);
        glm::vec3 dir = -glm::vec3(m[2]);
        dir = glm::length(dir) > 0.0f ? glm::normalize(dir) : glm::vec3(0, 0, -1);
        g.direction_kind = glm::vec4(dir, 1.0f);
        const float co = std::cos(l.outer_angle);
        const float ci = std::cos(std::fmin(l.inner_angle, l.outer_angle));
        g.spot = glm::vec4(co, 1.0f / std::fmax(ci - co, 1e-4f), l.radius, 0.0f);
        if (finite_light(g)) s.lights.push_back(g);
      });
  const std::size_t local = s.lights.size();
  world.query<const DirectionalLight, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<ecs::InheritedVisible>>().each(
      [&](const DirectionalLight& l, const ecs::GlobalTransform* gt, const ecs::InheritedVisible* vis) {
        if (vis && !vis->visible) return;
        GpuLight g;
        const glm::mat4 m = gt ? gt->matrix : glm::mat4(1.0f);
        glm::vec3 dir = -glm::vec3(m[2]);
        dir = glm::length(dir) > 0.0f ? glm::normalize(dir) : glm::vec3(0, 0, -1);
        g.colour_intensity = glm::vec4(l.colour * l.illuminance, 0.0f);
        g.direction_kind = glm::vec4(dir, 2.0f);
        if (finite_light(g)) s.lights.push_back(g);
      });
  // Local lights first, then directional ones (counts in the view block).
  (void)local;
}

}  // namespace

// ---------------------------------------------------------------------------
// The frame

namespace {

// A rectangle of a target in GL's convention (rows from the bottom).
struct Rect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct FrameCtx {
  Renderer& r;
  Renderer::State& s;
  ecs::World& world;
  Display* display;
  const Assets<Mesh>* meshes;
  const Assets<Texture>* textures;
  const Assets<StandardMaterial>* std_store;
  const Assets<CustomMaterial>* custom_store;
  const Assets<RenderImage>* images;
  std::uint32_t local_lights = 0, dir_lights = 0;
  glm::vec3 ambient{0.0f};
};

bool transparent_std(const GpuStd& g) { return g.alpha == AlphaMode::Blend || g.alpha == AlphaMode::Additive; }

void set_blend(AlphaMode mode) {
  switch (mode) {
    case AlphaMode::Blend:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case AlphaMode::Additive:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
    default:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
  }
}

void set_cull(bool cull) {
  if (cull) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

enum class Drawn : std::uint8_t { Yes, OtherPass, No };

// Draws one item of this pass.
Drawn draw_item(FrameCtx& f, const DrawItem& it, bool transparent_pass) {
  Renderer::State& s = f.s;
  if (!f.meshes) return Drawn::No;
  GpuMesh* g = mesh_for(s, *f.meshes, it.mesh);
  if (!g) return Drawn::No;
  GLuint program = 0;
  GLuint vao = 0;
  AlphaMode mode = AlphaMode::Opaque;
  bool cull = true;
  if (it.custom) {
    GpuCustom* c = custom_for(f.r, s, f.custom_store, it.material);
    if (!c) return Drawn::No;
    const CustomMaterial* m = f.custom_store->get(it.material);
    mode = m->alpha_mode == AlphaMode::Mask ? AlphaMode::Opaque : m->alpha_mode;
    const bool transparent = mode == AlphaMode::Blend || mode == AlphaMode::Additive;
    if (transparent != transparent_pass) return Drawn::OtherPass;
    for (const VertexInput& in : m->layout)
      if (!g->attr(in.attribute) || in.location >= 16) {
        s.log_once("attr/" + std::to_string(it.mesh.index) + "/" + std::to_string(it.mesh.generation) + "/" +
                       std::to_string(it.material.index) + "/" + in.attribute,
                   "rendu : maillage sans l'attribut " + in.attribute + " (ou trop court) demandé par le matériau (" +
                       m->vertex_shader + "), non dessiné");
        return Drawn::No;
      }
    program = c->program;
    vao = vao_for(*g, c->layout_key, &m->layout);
    cull = m->cull == CullMode::Back;
    if (c->ubo_size > 0)
      glBindBufferRange(GL_UNIFORM_BUFFER, kMaterialBinding, c->ubo.id(), 0, static_cast<GLsizeiptr>(c->ubo_size));
    std::size_t unit = 0;
    for (std::size_t i = 0; i < m->textures.size() && unit < kMorphTextureUnit; ++i, ++unit)
      glBindTextureUnit(static_cast<GLuint>(unit), texture_for(s, f.textures, m->textures[i]));
    for (std::size_t i = 0; i < m->images.size() && unit < kMorphTextureUnit; ++i, ++unit) {
      GpuImage* gi = image_for(s, f.images, m->images[i].id());
      glBindTextureUnit(static_cast<GLuint>(unit), gi ? gi->tex.id() : s.white.id());
    }
  } else {
    GpuStd* m = std_for(s, f.std_store, it.material);
    if (!m) return Drawn::No;
    if (transparent_std(*m) != transparent_pass) return Drawn::OtherPass;
    const StandardMaterial* sm = f.std_store ? f.std_store->get(it.material) : nullptr;
    static const StandardMaterial kDefault{};
    if (!sm) sm = &kDefault;
    program = s.pbr;
    vao = vao_for(*g, 0, nullptr);
    mode = m->alpha;
    cull = !m->double_sided;
    glBindBufferBase(GL_UNIFORM_BUFFER, kMaterialBinding, m->ubo.id());
    glBindTextureUnit(0, texture_for(s, f.textures, sm->base_colour_texture.texture));
    glBindTextureUnit(1, texture_for(s, f.textures, sm->metallic_roughness_texture.texture));
    glBindTextureUnit(2, texture_for(s, f.textures, sm->normal_texture.texture));
    glBindTextureUnit(3, texture_for(s, f.textures, sm->occlusion_texture.texture));
    glBindTextureUnit(4, texture_for(s, f.textures, sm->emissive_texture.texture));
    // Inputs the mesh lacks read these values.
    glVertexAttrib3f(kStdLocNormal, 0.0f, 0.0f, 1.0f);
    glVertexAttrib2f(kStdLocUv0, 0.0f, 0.0f);
    glVertexAttrib2f(kStdLocUv1, 0.0f, 0.0f);
    glVertexAttrib4f(kStdLocTangent, 1.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(kStdLocColour, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttribI4ui(kStdLocJoints, 0, 0, 0, 0);
    glVertexAttrib4f(kStdLocWeights, 1.0f, 0.0f, 0.0f, 0.0f);
  }
  if (!program) return Drawn::No;

  const bool skinned = it.skinned;
  const std::uint32_t morphs = it.morph_count;
  glBindBufferRange(GL_UNIFORM_BUFFER, kDrawBinding, s.draw_ubo.id(), it.draw_offset, sizeof(DrawUniforms));
  if (skinned && it.joints_offset >= 0)
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kJointsBinding, s.joints_ssbo.id(), it.joints_offset, it.joints_bytes);
  if (morphs > 0 && it.morph_offset >= 0) {
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, kMorphWeightsBinding, s.morph_ssbo.id(), it.morph_offset, it.morph_bytes);
    glBindTextureUnit(kMorphTextureUnit, g->morph_tex.id());
  } else {
    glBindTextureUnit(kMorphTextureUnit, s.empty_tbo.id());
  }

  glUseProgram(program);
  glBindVertexArray(vao);
  set_blend(mode);
  set_cull(cull);
  if (g->index_count > 0)
    glDrawElements(g->mode, static_cast<GLsizei>(g->index_count), g->index_type, nullptr);
  else
    glDrawArrays(g->mode, 0, static_cast<GLsizei>(g->vertex_count));
  ++s.stats.draws;
  return Drawn::Yes;
}

// Copies the camera's presented picture into the next free pixel buffer.
void start_readback(Renderer::State& s, ViewTargets& t, GpuImage* image, Size size) {
  ViewTargets::Pending& p = t.pending[t.next_pending];
  if (p.fence) return;  // every buffer still in flight: skip this frame rather than wait
  GLuint src = 0;
  GLuint picture = t.post_tex[t.current].id();
  if (image) size = image->size;  // the whole image, whatever the viewport
  if (image && image->format != TargetFormat::Rgba16f) {
    src = image->fbo.id();
  } else {
    // A window camera (its picture once more) or a float image (all of it):
    // into an sRGB copy, so the bytes are encoded like the picture shown.
    if (image) picture = image->tex.id();
    if (!t.rb_tex || t.rb_size != size) {
      make_colour(t.rb_tex, t.rb_fbo, size, GL_RGBA8);
      t.rb_size = size;
      ++s.stats.allocations;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.rb_fbo.id());
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glDisable(GL_FRAMEBUFFER_SRGB);
    glUseProgram(s.present);
    glProgramUniform1i(s.present, 0, 1);  // encoded as the window's bytes are
    glBindTextureUnit(0, picture);
    draw_fullscreen_triangle();
    src = t.rb_fbo.id();
  }
  const std::size_t bytes = std::size_t{size.width} * size.height * 4;
  if (!p.pbo) p.pbo = gl::make_buffer();
  if (p.capacity < bytes) {
    glNamedBufferData(p.pbo.id(), static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    p.capacity = bytes;
    ++s.stats.allocations;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, p.pbo.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  p.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  p.size = size;
  p.frame = s.stats.frames;
  t.next_pending = (t.next_pending + 1) % 3;
}

// Hands over every copy the GPU has finished (never waits).
void collect_readbacks(Renderer::State& s, ViewTargets& t) {
  for (int k = 0; k < 3; ++k) {
    ViewTargets::Pending& p = t.pending[(t.next_pending + k) % 3];
    if (!p.fence) continue;
    const GLenum st = glClientWaitSync(p.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (st != GL_ALREADY_SIGNALED && st != GL_CONDITION_SATISFIED) continue;
    glDeleteSync(p.fence);
    p.fence = nullptr;
    const std::size_t row = std::size_t{p.size.width} * 4;
    auto out = std::make_shared<std::vector<std::uint8_t>>(row * p.size.height);
    const auto* src = static_cast<const std::uint8_t*>(
        glMapNamedBufferRange(p.pbo.id(), 0, static_cast<GLsizeiptr>(out->size()), GL_MAP_READ_BIT));
    if (!src) continue;
    for (std::uint32_t y = 0; y < p.size.height; ++y)
      std::memcpy(out->data() + (p.size.height - 1 - y) * row, src + std::size_t{y} * row, row);
    glUnmapNamedBuffer(p.pbo.id());
    s.completed.push_back(ReadbackComplete{t.camera, p.size, std::move(out), p.frame});
  }
}

Size target_size(FrameCtx& f, const Camera& cam, GpuImage** image) {
  *image = nullptr;
  if (const auto* h = std::get_if<Handle<RenderImage>>(&cam.target)) {
    GpuImage* g = image_for(f.s, f.images, h->id());
    if (!g) return {};
    *image = g;
    return g->size;
  }
  if (!f.display) return {};
  WindowId w = std::get<WindowTarget>(cam.target).window;
  if (w == kNoWindow) w = f.display->main_window();
  if (!f.display->has_window(w)) return {};
  // A minimised window shows nothing: its cameras draw nothing and give
  // their targets back (some systems keep its last size, others report 0).
  if (SDL_Window* sw = f.display->sdl_window(w); sw && (SDL_GetWindowFlags(sw) & SDL_WINDOW_MINIMIZED) != 0) return {};
  return f.display->drawable_size(w);
}

void draw_camera(FrameCtx& f, const CamItem& ci, ViewTargets& t, Rect rect, GpuImage* image) {
  Renderer::State& s = f.s;
  const Camera& cam = *ci.camera;
  const Size size{rect.width, rect.height};
  ensure_targets(s, t, size, cam.msaa_samples);
  const GLsizei w = static_cast<GLsizei>(size.width), h = static_cast<GLsizei>(size.height);

  // View block.
  ViewUniforms v;
  const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
  const float near = std::fmax(core::finite_or(cam.projection.near, 0.1f), 1e-4f);
  const float far = std::fmax(core::finite_or(cam.projection.far, 1000.0f), near * 1.001f);
  const float fov = core::clamp_f(core::finite_or(cam.projection.fov_y, 0.785f), 1e-3f, 3.1f);
  v.projection = glm::perspective(fov, aspect, near, far);
  if (const auto& sv = cam.sub_view;
      sv && sv->full_size.x > 0.0f && sv->full_size.y > 0.0f && sv->size.x > 0.0f && sv->size.y > 0.0f &&
      std::isfinite(sv->offset.x + sv->offset.y + sv->size.x + sv->size.y + sv->full_size.x + sv->full_size.y)) {
    // The frustum of the full picture, cut down to the rectangle kept.
    const float top = near * std::tan(fov * 0.5f);
    const float right = top * (sv->full_size.x / sv->full_size.y);
    const float x0 = sv->offset.x / sv->full_size.x, x1 = (sv->offset.x + sv->size.x) / sv->full_size.x;
    const float y0 = sv->offset.y / sv->full_size.y, y1 = (sv->offset.y + sv->size.y) / sv->full_size.y;
    v.projection = glm::frustum(-right + 2.0f * right * x0, -right + 2.0f * right * x1, top - 2.0f * top * y1,
                                top - 2.0f * top * y0, near, far);
  }
  v.inverse_view = ci.world;
  v.view = glm::inverse(ci.world);
  v.view_projection = v.projection * v.view;
  v.camera_position = glm::vec4(glm::vec3(ci.world[3]), 1.0f);
  v.viewport = glm::vec4(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
  v.exposure = glm::vec4(exposure_scale(cam.exposure_ev100), cam.exposure_ev100, near, far);
  if (const ecs::Time* time = f.world.res<ecs::Time>())
    v.time = glm::vec4(time->elapsed(), time->delta(), static_cast<float>(time->frame()), 0.0f);
  v.ambient = glm::vec4(f.ambient, 0.0f);
  v.counts = glm::uvec4(f.local_lights, f.dir_lights, ci.layers, 0u);
  glNamedBufferSubData(s.view_ubo.id(), 0, sizeof v, &v);
  glBindBufferBase(GL_UNIFORM_BUFFER, kViewBinding, s.view_ubo.id());

  // Scene.
  const GLuint scene_fbo = t.samples > 1 ? t.msaa_fbo.id() : t.hdr_fbo.id();
  glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
  glViewport(0, 0, w, h);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const glm::vec4 clear = cam.clear_colour.value_or(glm::vec4(0.0f));
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);

  // Frustum planes (Gribb-Hartmann), normals pointing inwards.
  glm::vec4 planes[6];
  {
    const glm::mat4 m = glm::transpose(v.view_projection);
    planes[0] = m[3] + m[0];
    planes[1] = m[3] - m[0];
    planes[2] = m[3] + m[1];
    planes[3] = m[3] - m[1];
    planes[4] = m[3] + m[2];
    planes[5] = m[3] - m[2];
    for (glm::vec4& p : planes) p /= std::fmax(glm::length(glm::vec3(p)), 1e-20f);
  }
  auto outside = [&](const DrawItem& it) {
    if (it.radius < 0.0f) return false;
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), it.centre) + p.w < -it.radius) return true;
    return false;
  };

  s.timers.begin(&s.n_opaque);
  s.sorted.clear();
  for (std::uint32_t i = 0; i < s.items.size(); ++i) {
    const DrawItem& it = s.items[i];
    if ((it.layers & ci.layers) == 0) continue;
    if (outside(it)) {
      ++s.stats.culled;
      continue;
    }
    const Drawn d = draw_item(f, it, false);
    if (d == Drawn::No) ++s.stats.skipped;
    if (d != Drawn::OtherPass) continue;
    const glm::vec4 pv = v.view * glm::vec4(it.position, 1.0f);
    s.sorted.emplace_back(pv.z, i);
  }
  s.timers.end();
  // Back to front: the most negative view depth is the farthest.
  std::sort(s.sorted.begin(), s.sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
  s.timers.begin(&s.n_transparent);
  for (const auto& [z, i] : s.sorted)
    if (draw_item(f, s.items[i], true) == Drawn::No) ++s.stats.skipped;
  s.timers.end();
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);

  if (t.samples > 1)
    glBlitNamedFramebuffer(t.msaa_fbo.id(), t.hdr_fbo.id(), 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);

  if (t.inject) {
    FloatImage& img = *t.inject;
    if (img.width == size.width && img.height == size.height && img.valid()) {
      const std::size_t row = std::size_t{img.width} * 4;
      s.scratch_floats.resize(img.rgba.size());
      for (std::uint32_t y = 0; y < img.height; ++y)
        std::memcpy(s.scratch_floats.data() + (img.height - 1 - y) * row, img.rgba.data() + y * row, row * sizeof(float));
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTextureSubImage2D(t.hdr_tex.id(), 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, s.scratch_floats.data());
    }
    t.inject.reset();
  }

  if (cam.hdr && cam.bloom && cam.bloom->intensity > 0.0f) {
    s.timers.begin(&s.n_bloom);
    run_bloom(s, t, *cam.bloom);
    s.timers.end();
  }

  // Tone mapping into the view's first colour texture.
  s.timers.begin(&s.n_tonemap);
  glDisable(GL_BLEND);
  const GLuint tm = cam.tonemapping == Tonemapping::Filmic ? s.tonemap_filmic : s.tonemap_clamp;
  glUseProgram(tm);
  glBindTextureUnit(0, t.hdr_tex.id());
  glBindFramebuffer(GL_FRAMEBUFFER, t.post_fbo[0].id());
  glViewport(0, 0, w, h);
  draw_fullscreen_triangle();
  t.current = 0;
  s.timers.end();

  // The post slot.
  if (!s.post.empty()) {
    PostView pv(ci.entity, cam.order, size, t.post_ids, t.post_fbo_ids, &t.current);
    for (const auto& p : s.post) {
      s.timers.begin(&p->path);
      glDisable(GL_BLEND);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glDisable(GL_SCISSOR_TEST);
      glDisable(GL_FRAMEBUFFER_SRGB);
      p->pass(f.world, pv);
      s.timers.end();
    }
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }

  // Presentation.
  s.timers.begin(&s.n_present);
  glUseProgram(s.present);
  glBindTextureUnit(0, t.post_tex[t.current].id());
  bool encode = true;
  WindowId window = kNoWindow;
  if (image) {
    glBindFramebuffer(GL_FRAMEBUFFER, image->fbo.id());
    if (image->format == TargetFormat::Srgb8Alpha8) {
      glEnable(GL_FRAMEBUFFER_SRGB);
      encode = false;
    } else if (image->format == TargetFormat::Rgba16f) {
      encode = false;
    }
    t.to_image = true;
    t.image = std::get<Handle<RenderImage>>(cam.target).id();
  } else {
    window = std::get<WindowTarget>(cam.target).window;
    if (window == kNoWindow) window = f.display->main_window();
    if (window != f.display->main_window()) f.display->make_current(window);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.to_image = false;
  }
  glViewport(static_cast<GLint>(rect.x), static_cast<GLint>(rect.y), w, h);
  glProgramUniform1i(s.present, 0, encode ? 1 : 0);
  if (!cam.clear_colour) {
    // The picture is premultiplied (drawn over a transparent clear): its
    // edges and translucent parts mix without dark fringes, light drawn
    // additively adds.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  draw_fullscreen_triangle();
  glDisable(GL_BLEND);
  glDisable(GL_FRAMEBUFFER_SRGB);
  s.timers.end();
  if (window != kNoWindow && window != f.display->main_window()) f.display->make_current(f.display->main_window());

  if (const Readback* rb = f.world.get<Readback>(ci.entity)) {
    const std::uint32_t every = std::max<std::uint32_t>(rb->every, 1);
    if (t.readback_count++ % every == 0) start_readback(s, t, image, size);
  } else if (t.rb_tex || t.pending[0].pbo) {
    drop_fences(t);
    for (auto& p : t.pending) p = ViewTargets::Pending{};
    t.rb_tex.reset();
    t.rb_fbo.reset();
  }
}

}  // namespace

void Renderer::render(ecs::World& world) {
  State& s = *s_;
  auto dm = world.res_mut<Display>();
  Display* display = dm ? &dm.bypass_change_detection() : nullptr;
  if (!display || !display->is_open()) return;
  if (!s.ready && !s.failed) {
    if (init_state(*this, s))
      s.ready = true;
    else
      s.failed = true;
  }
  if (!s.ready) return;
  ++s.stats.frames;
  s.stats.draws = 0;
  s.stats.skipped = 0;
  s.stats.culled = 0;
  s.stats.cameras = 0;

  FrameCtx f{*this,
             s,
             world,
             display,
             world.res<Assets<Mesh>>(),
             world.res<Assets<Texture>>(),
             world.res<Assets<StandardMaterial>>(),
             world.res<Assets<CustomMaterial>>(),
             world.res<Assets<RenderImage>>()};

  // Forget GPU copies of assets that are gone.
  auto sweep = [](auto& map, const auto* store) {
    for (auto it = map.begin(); it != map.end();)
      if (!store || !store->contains(it->first))
        it = map.erase(it);
      else
        ++it;
  };
  sweep(s.meshes, f.meshes);
  sweep(s.textures, f.textures);
  sweep(s.custom_materials, f.custom_store);
  for (auto it = s.std_materials.begin(); it != s.std_materials.end();)
    if (!it->first.is_placeholder() && (!f.std_store || !f.std_store->contains(it->first)))
      it = s.std_materials.erase(it);
    else
      ++it;
  sweep(s.images, f.images);

  // Cameras, by order (equal orders in entity order).
  s.cams.clear();
  world.query<ecs::Entity, const Camera, ecs::Opt<ecs::GlobalTransform>, ecs::Opt<RenderLayers>>().each(
      [&](ecs::Entity e, const Camera& c, const ecs::GlobalTransform* gt, const RenderLayers* rl) {
        if (!c.active) return;
        s.cams.push_back(CamItem{e, &c, gt ? gt->matrix : glm::mat4(1.0f), rl ? rl->mask : 1u});
      });
  std::sort(s.cams.begin(), s.cams.end(), [](const CamItem& a, const CamItem& b) {
    return a.camera->order < b.camera->order || (a.camera->order == b.camera->order && a.entity.index < b.entity.index);
  });
  for (ViewTargets& t : s.views) t.used = false;

  if (!s.cams.empty()) {
    collect_items(s, world, f.meshes);
    collect_lights(s, world);
    std::uint32_t dir = 0;
    for (const GpuLight& l : s.lights) dir += l.direction_kind.w > 1.5f ? 1u : 0u;
    f.dir_lights = dir;
    f.local_lights = static_cast<std::uint32_t>(s.lights.size()) - dir;
    if (const AmbientLight* a = world.res<AmbientLight>()) f.ambient = a->colour * a->brightness;
    else f.ambient = AmbientLight{}.colour * AmbientLight{}.brightness;

    // Frame buffers of the draw, light, joint and weight data.
    if (!s.draw_bytes.empty()) {
      ensure_capacity(s, s.draw_ubo, s.draw_capacity, s.draw_bytes.size());
      glInvalidateBufferData(s.draw_ubo.id());
      glNamedBufferSubData(s.draw_ubo.id(), 0, static_cast<GLsizeiptr>(s.draw_bytes.size()), s.draw_bytes.data());
    }
    const std::size_t light_bytes = std::max<std::size_t>(1, s.lights.size()) * sizeof(GpuLight);
    ensure_capacity(s, s.lights_ssbo, s.lights_capacity, light_bytes);
    if (!s.lights.empty())
      glNamedBufferSubData(s.lights_ssbo.id(), 0, static_cast<GLsizeiptr>(s.lights.size() * sizeof(GpuLight)),
                           s.lights.data());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kLightsBinding, s.lights_ssbo.id());
    if (!s.joint_mats.empty()) {
      ensure_capacity(s, s.joints_ssbo, s.joints_capacity, s.joint_mats.size() * sizeof(glm::mat4));
      glNamedBufferSubData(s.joints_ssbo.id(), 0, static_cast<GLsizeiptr>(s.joint_mats.size() * sizeof(glm::mat4)),
                           s.joint_mats.data());
    }
    if (!s.morph_weights.empty()) {
      ensure_capacity(s, s.morph_ssbo, s.morph_capacity, s.morph_weights.size() * sizeof(float));
      glNamedBufferSubData(s.morph_ssbo.id(), 0, static_cast<GLsizeiptr>(s.morph_weights.size() * sizeof(float)),
                           s.morph_weights.data());
    }
    // Valid bindings for the shaders' storage blocks even when unused.
    ensure_capacity(s, s.joints_ssbo, s.joints_capacity, sizeof(glm::mat4));
    ensure_capacity(s, s.morph_ssbo, s.morph_capacity, sizeof(float));
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kJointsBinding, s.joints_ssbo.id());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kMorphWeightsBinding, s.morph_ssbo.id());
  }

  for (const CamItem& ci : s.cams) {
    GpuImage* image = nullptr;
    const Size whole = target_size(f, *ci.camera, &image);
    if (whole.width == 0 || whole.height == 0) continue;  // minimised window, empty image
    // The viewport, clipped to the target (GL counts rows from the bottom).
    Rect rect{0, 0, whole.width, whole.height};
    if (const auto& vp = ci.camera->viewport) {
      if (vp->x >= whole.width || vp->y >= whole.height) continue;
      rect.width = std::min(vp->width, whole.width - vp->x);
      rect.height = std::min(vp->height, whole.height - vp->y);
      rect.x = vp->x;
      rect.y = whole.height - vp->y - rect.height;
    }
    const Size size{rect.width, rect.height};
    if (size.width == 0 || size.height == 0) continue;
    ViewTargets* t = nullptr;
    for (ViewTargets& v : s.views)
      if (v.camera == ci.entity) t = &v;
    if (!t) {
      s.views.emplace_back();
      t = &s.views.back();
      t->camera = ci.entity;
    }
    t->used = true;
    draw_camera(f, ci, *t, rect, image);
    ++s.stats.cameras;
  }
  // Finished read-backs, then cameras that did not draw give their targets back.
  for (ViewTargets& t : s.views) collect_readbacks(s, t);
  std::erase_if(s.views, [](ViewTargets& v) {
    if (v.used || v.inject) return false;
    drop_fences(v);
    return true;
  });

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
  glBindVertexArray(0);
  const ecs::Time* time = world.res<ecs::Time>();
  s.timers.next_frame(world, time ? time->elapsed_f64() : 0.0);
  // A GL error is a fault of ours or of the driver: said once per kind.
  if (const std::string e = take_gl_error(); !e.empty()) s.log_once("gl/" + e, "rendu : erreur OpenGL (" + e + ")");
  if (!s.completed.empty()) {
    for (const ReadbackComplete& rc : s.completed) {
      world.trigger(rc);
      world.send(rc);
    }
    s.completed.clear();
  }
}

std::uint32_t Renderer::white_texture() const { return s_->white.id(); }
std::uint32_t Renderer::placeholder_array_texture() const { return s_->black_array.id(); }

std::uint32_t Renderer::image_texture(ecs::World& world, AssetId image) {
  if (!s_->ready) return 0;
  GpuImage* g = image_for(*s_, world.res<Assets<RenderImage>>(), image);
  if (!g) return 0;
  return g->display_view ? g->display_view.id() : g->tex.id();
}

core::Result<Image> Renderer::read_camera(ecs::Entity camera) const {
  for (const ViewTargets& t : s_->views) {
    if (t.camera != camera || !t.hdr_tex) continue;
    std::uint32_t fbo = t.post_fbo_ids[t.current];
    Size size = t.size;
    if (t.to_image) {
      auto it = s_->images.find(t.image);
      if (it == s_->images.end()) return core::err("image de la caméra absente");
      if (it->second.format != TargetFormat::Rgba16f) return read_pixels(it->second.fbo.id(), it->second.size);
      fbo = it->second.fbo.id();  // linear floats: encoded below
      size = it->second.size;
    }
    auto f = read_pixels_float(fbo, size);
    if (!f) return core::err(f.error());
    Image out(size.width, size.height);
    for (std::size_t i = 0; i < f->rgba.size(); i += 4) {
      // Premultiplied, encoded as presentation encodes it.
      const float a = core::clamp01(core::finite_or(f->rgba[i + 3], 1.0f));
      const float k = a > 0.0f && a < 1.0f ? a : 1.0f;
      for (int c = 0; c < 3; ++c)
        out.rgba[i + c] =
            static_cast<std::uint8_t>(core::sat_round<int>(srgb_encode(f->rgba[i + c] / k) * k * 255.0f));
      out.rgba[i + 3] = static_cast<std::uint8_t>(core::sat_round<int>(a * 255.0f));
    }
    return out;
  }
  return core::err("caméra sans image (inactive, pas encore dessinée ou cible vide)");
}

core::Result<FloatImage> Renderer::read_camera_hdr(ecs::Entity camera) const {
  for (const ViewTargets& t : s_->views)
    if (t.camera == camera && t.hdr_fbo) return read_pixels_float(t.hdr_fbo.id(), t.size);
  return core::err("caméra sans image (inactive, pas encore dessinée ou cible vide)");
}

}  // namespace gfx
