#pragma once
// What the frame's stages share (internal to the renderer): the GPU copies
// of assets, a camera's targets (ViewTargets), what a frame gathers (draws,
// cameras) and the renderer's State. Each stage lives in a file of its own
// beside this one:
//   gather      cameras, draws, lights and the frame's shared buffers
//   uploads     meshes, textures, materials and render images to the GPU
//   targets     a camera's target size and its HDR, depth and colour targets
//   scene       the view block, opaque and transparent draws, MSAA resolve
//   bloom_tonemap  bloom over the HDR picture, tone mapping into colour
//   post_stage  the post passes of post.h
//   present     the picture into its window or RenderImage
//   readbacks   asynchronous copies for Readback requesters
//   timers      GPU timer queries per pass
// renderer.cpp runs them in that order for every camera.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <spdlog/spdlog.h>

#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/image.h"
#include "gfx/render/camera.h"
#include "gfx/render/gl.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "gfx/render/post.h"
#include "gfx/render/readback.h"
#include "gfx/render/renderer.h"
#include "gfx/render/shader_interface.h"
#include "gfx/render/texture.h"

namespace ecs {
class World;
}

namespace gfx {

class Display;

namespace stage {

// Vertex input locations of the standard material (pbr.glsl).
constexpr GLuint kStdLocPosition = 0, kStdLocNormal = 1, kStdLocUv0 = 2, kStdLocUv1 = 3,
                 kStdLocTangent = 4, kStdLocColour = 5, kStdLocJoints = 6, kStdLocWeights = 7;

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

// A pass's history pair or scratch target of one view, under its key.
struct PassHistory {
  std::size_t pass = 0;
  std::string key;
  float scale = 1.0f;
  std::uint64_t frame = 0;  // the renderer frame it was last prepared for
  HistoryPair pair;
};
struct PassScratch {
  std::size_t pass = 0;
  std::string key;
  float scale = 1.0f;
  std::uint32_t format = 0;
  Size size;
  gl::Object tex, fbo;
};

struct ViewTargets {
  ecs::Entity camera;
  bool used = false;
  Size size;
  std::uint32_t samples = 1;
  gl::Object msaa_fbo, msaa_colour, msaa_depth;
  // depth: a texture attached to hdr_fbo (made when the scene is drawn
  // without multisampling; with it, made and resolved when a pass asks).
  gl::Object hdr_tex, hdr_fbo, depth;
  std::uint64_t depth_resolved = 0;  // frame of the last resolve
  // True on the frame the targets were made anew: histories start empty.
  bool reset = true;
  // What the post passes keep for this view (unique_ptr: references handed
  // to a pass stay valid while others are added).
  std::vector<std::unique_ptr<PassHistory>> histories;
  std::vector<std::unique_ptr<PassScratch>> scratches;
  std::vector<std::size_t> passes_run;  // passes that ran on this view (for view_released)
  gl::Object post_tex[2], post_fbo[2];
  std::uint32_t post_ids[2] = {0, 0};
  std::uint32_t post_fbo_ids[2] = {0, 0};
  int current = 0;
  gl::Object bloom_tex;
  std::vector<gl::Object> bloom_fbo;
  std::vector<Size> bloom_sizes;
  Size bloom_base;
  std::optional<FloatImage> inject;
  // Asynchronous read-back: a ring of pixel buffers with their fences, and
  // the frames handed to requesters (reused once nobody holds them).
  struct Pending {
    gl::Object pbo;
    std::size_t capacity = 0;
    GLsync fence = nullptr;
    Size size;
    std::uint64_t frame = 0;
  };
  static constexpr int kPending = 4;
  Pending pending[kPending];
  int next_pending = 0;
  std::uint32_t readback_count = 0;
  std::vector<std::shared_ptr<std::vector<std::uint8_t>>> frames;
  std::uint64_t lost = 0;  // frames that could not be read back, ever
  std::uint32_t max_held = 8;  // Readback::max_held
  // The picture laid out top row first, in bytes like the picture shown.
  gl::Object rb_tex, rb_fbo;
  Size rb_size;
  GLenum rb_format = 0;
  // What the last frame presented into.
  bool to_image = false;
  AssetId image;
};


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
  Camera camera;  // a copy: passes may change the world while the camera draws
  glm::mat4 world{1.0f};
  std::uint32_t layers = 1;
  std::optional<std::array<glm::vec4, 6>> cull;  // CullFrustum, when set
};

struct CamKey {
  std::int32_t order = 0;
  ecs::Entity entity;
};

struct PostEntry {
  std::string name;
  std::string path;  // diagnostics path
  PostPass pass;
  PostPassOptions options;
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
  void next_frame(ecs::World& world, double now);
};

// The pixel-buffer objects textures are streamed through, used in turn:
// persistently mapped, each with the fence of the upload that reads it.
struct UploadRing {
  static constexpr int kSlots = 3;
  struct Slot {
    gl::Object pbo;
    std::size_t capacity = 0;
    void* mapped = nullptr;
    GLsync fence = nullptr;
  };
  Slot slots[kSlots];
  int next = 0;
  UploadRing() = default;
  UploadRing(const UploadRing&) = delete;
  UploadRing& operator=(const UploadRing&) = delete;
  ~UploadRing() {
    for (Slot& s : slots)
      if (s.fence) glDeleteSync(s.fence);
  }
};

// A rectangle of a target in GL's convention (rows from the bottom).
struct Rect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

}  // namespace stage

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
  std::unordered_set<std::uint64_t> logged_keys;  // said once, without building text

  std::unordered_map<AssetId, stage::GpuMesh> meshes;
  std::unordered_map<AssetId, stage::GpuTexture> textures;
  std::unordered_map<AssetId, stage::GpuStd> std_materials;
  std::unordered_map<AssetId, stage::GpuCustom> custom_materials;
  std::unordered_map<AssetId, stage::GpuImage> images;
  std::vector<stage::ViewTargets> views;

  std::vector<stage::DrawItem> items;
  std::vector<stage::CamItem> cams;
  std::vector<stage::CamKey> cam_keys;
  std::vector<std::pair<float, std::uint32_t>> sorted;
  std::vector<std::uint8_t> draw_bytes;
  std::vector<glm::mat4> joint_mats;
  std::vector<float> morph_weights;
  std::vector<GpuLight> lights;
  std::vector<std::uint32_t> light_layers;  // render layers of each light, beside `lights`
  std::vector<GpuLight> camera_lights;      // the lights of one camera's layers
  // The layer mask whose lights the light buffer holds now; none: all of them.
  std::optional<std::uint32_t> lights_bound_for;
  std::uint32_t bound_local = 0, bound_dir = 0;
  std::vector<stage::GpuAttr> scratch_attrs;
  std::vector<glm::vec4> scratch_morph;
  std::vector<float> scratch_floats;

  std::vector<std::unique_ptr<stage::PostEntry>> post;
  std::vector<ReadbackComplete> completed;
  std::vector<ReadbackLost> lost;
  std::vector<AssetId> images_remade;
  stage::GpuTimers timers;
  RenderStats stats;
  stage::UploadRing upload_ring;

  const std::string n_opaque = "render/opaque/elapsed_gpu";
  const std::string n_transparent = "render/transparent/elapsed_gpu";
  const std::string n_bloom = "render/bloom/elapsed_gpu";
  const std::string n_tonemap = "render/tonemapping/elapsed_gpu";
  const std::string n_present = "render/presentation/elapsed_gpu";

  void log_once(const std::string& key, const std::string& text) {
    if (logged.insert(key).second) spdlog::warn("{}", text);
  }
};


namespace stage {

// What every stage of one frame sees.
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

}  // namespace stage
}  // namespace gfx
