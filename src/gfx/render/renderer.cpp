/*
 * Runs a frame as a fixed sequence over one shared State: set-up on the first frame with an open
 * display, removal of stale GPU copies, drawing camera by camera, read-backs, release of unused
 * targets, then messages. Each camera has a ViewTargets entry in State, found by its entity, which
 * carries its picture from stage to stage and stays until the camera misses a frame. The calls
 * outside render() look into that same State, so they report what the last frame left there.
 */
#include "gfx/render/renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "core/num.h"
#include "ecs/time.h"
#include "ecs/world.h"
#include "gfx/display.h"
#include "gfx/gl_context.h"
#include "gfx/readback.h"
#include "gfx/render/frame/bloom_tonemap.h"
#include "gfx/render/frame/gather.h"
#include "gfx/render/frame/post_stage.h"
#include "gfx/render/frame/present.h"
#include "gfx/render/frame/readbacks.h"
#include "gfx/render/frame/scene.h"
#include "gfx/render/frame/setup.h"
#include "gfx/render/frame/state.h"
#include "gfx/render/frame/targets.h"
#include "gfx/render/frame/timers.h"
#include "gfx/render/frame/uploads.h"
#include "gfx/render/tonemap.h"

// The frame's stages live in frame/ (see frame/state.h); this file holds
// the Renderer's calls and runs the stages in order.

namespace gfx {

using namespace stage;

Renderer::Renderer(std::filesystem::path shader_dir) : loader_(std::move(shader_dir)), s_(std::make_unique<State>()) {}


Renderer::~Renderer() {
  if (s_)
    for (ViewTargets& v : s_->views) drop_fences(v);
  // The name of the full-screen VAO is also kept in a global. It is cleared only while it still
  // names this renderer's VAO, so that one set by another renderer survives.
  if (s_ && s_->empty_vao && detail::g_fullscreen_vao == s_->empty_vao.id()) detail::g_fullscreen_vao = 0;
}

// The cache key joins the files and the defines in the order given, such as
// "a.glsl|b.glsl|SKINNED". The defines {A, B} and {B, A} therefore make two programs.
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
  // A failed key is remembered, so a broken shader is not compiled and logged again on each frame.
  // Correcting the file has no effect on a key already in this set.
  if (s_->failed_programs.count(key)) return 0;
  auto vs = loader_.stage(vertex, ShaderStage::Vertex, defines);
  // When the vertex stage fails, the fragment file is not read and takes over the same error,
  // since a Result must hold something.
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
    // The values come back in the order of props: the binding, then the size in bytes. A program
    // with no block at kMaterialBinding gets no size entry.
    glGetProgramResourceiv(id, GL_UNIFORM_BLOCK, static_cast<GLuint>(b), 2, props, 2, nullptr, vals);
    if (vals[0] == static_cast<GLint>(kMaterialBinding)) s_->material_block_size[id] = static_cast<std::size_t>(vals[1]);
  }
  s_->programs.emplace(std::move(key), std::move(*p));
  return id;
}

void Renderer::add_post_pass(std::string name, PostPass pass) { add_post_pass(std::move(name), std::move(pass), {}); }

// Entries keep the order of the calls, and a repeated name makes a second entry.
void Renderer::add_post_pass(std::string name, PostPass pass, PostPassOptions options) {
  auto e = std::make_unique<PostEntry>();
  // Built before name is moved from below. A pass named "fog" gets the path
  // "render/fog/elapsed_gpu".
  e->path = "render/" + name + "/elapsed_gpu";
  e->name = std::move(name);
  e->pass = std::move(pass);
  e->options = std::move(options);
  s_->post.push_back(std::move(e));
}

// Also true for an entry that inject_hdr made before the camera's first frame, while view_size
// still gives none because there is no HDR texture yet.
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
      // A second call before the next frame replaces the pixels of the first.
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

// One camera's frame, stage by stage.
void draw_camera(FrameCtx& f, const CamItem& ci, ViewTargets& t, Rect rect, GpuImage* image) {
  // The targets follow the clipped viewport, not the whole window or image. This comes first
  // because the later stages draw into and read from what it prepares in t.
  ensure_targets(f.s, t, Size{rect.width, rect.height}, ci.camera.msaa_samples);
  draw_scene(f, ci, t);
  bloom_and_tonemap(f, ci, t);
  run_post_passes(f, ci, t);
  present(f, ci, t, rect, image);
  // An image is read back once every camera of the frame drew into it.
  if (!image) readback_stage(f, ci, t, image);
}

}  // namespace

void Renderer::render(ecs::World& world) {
  State& s = *s_;
  auto dm = world.res_mut<Display>();
  Display* display = dm ? &dm.bypass_change_detection() : nullptr;
  if (!display || !display->is_open()) return;
  // Set-up is tried once. After a failure the flag makes every later frame return just below,
  // rather than trying again and failing each time.
  if (!s.ready && !s.failed) {
    if (init_state(*this, s))
      s.ready = true;
    else
      s.failed = true;
  }
  if (!s.ready) return;
  ++s.stats.frames;
  // These four describe one frame and start again from zero. The other counters in stats keep
  // growing.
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
    // erase returns the next element, so the iterator advances only when the entry is kept. With
    // no store at all, the map is emptied.
    for (auto it = map.begin(); it != map.end();)
      if (!store || !store->contains(it->first))
        it = map.erase(it);
      else
        ++it;
  };
  sweep(s.meshes, f.meshes);
  sweep(s.textures, f.textures);
  sweep(s.custom_materials, f.custom_store);
  // The same sweep, except that placeholder ids are spared, whatever the store holds.
  for (auto it = s.std_materials.begin(); it != s.std_materials.end();)
    if (!it->first.is_placeholder() && (!f.std_store || !f.std_store->contains(it->first)))
      it = s.std_materials.erase(it);
    else
      ++it;
  sweep(s.images, f.images);

  collect_cameras(s, world);
  for (ViewTargets& t : s.views) t.used = false;

  // Without a camera only the gathering is skipped. The rest of the frame still runs, so that
  // pending read-backs are collected and old targets freed.
  if (!s.cams.empty()) gather_frame(f);

  for (const CamItem& ci : s.cams) {
    GpuImage* image = nullptr;
    const Size whole = target_size(f, ci.camera, &image);
    // A camera skipped here or below keeps used at false, so its targets are released at the end
    // of the frame.
    if (whole.width == 0 || whole.height == 0) continue;  // minimised window, empty image
    // The viewport, clipped to the target (GL counts rows from the bottom).
    Rect rect{0, 0, whole.width, whole.height};
    if (const auto& vp = ci.camera.viewport) {
      // A viewport starting at or past the edge shows nothing, and leaving here keeps the
      // subtractions below from going under zero.
      if (vp->x >= whole.width || vp->y >= whole.height) continue;
      rect.width = std::min(vp->width, whole.width - vp->x);
      rect.height = std::min(vp->height, whole.height - vp->y);
      rect.x = vp->x;
      // The viewport counts from the top. In a target 600 high, y 100 with height 200 gives 600 -
      // 100 - 200 = 300 from the bottom. A height of 700 is first clipped to 500, which gives 0.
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
  // Read-backs of images after the frame's last camera: a picture laid over
  // the image by a later camera (a composite) is in the copy.
  for (const CamItem& ci : s.cams) {
    if (!std::holds_alternative<Handle<RenderImage>>(ci.camera.target)) continue;
    GpuImage* image = nullptr;
    target_size(f, ci.camera, &image);
    if (!image) continue;
    // The used test leaves out cameras skipped above, which have no new picture to copy.
    for (ViewTargets& v : s.views)
      if (v.camera == ci.entity && v.used) readback_stage(f, ci, v, image);
  }
  // Finished read-backs, then cameras that did not draw give their targets back.
  for (ViewTargets& t : s.views) collect_readbacks(s, t);
  // Comes after the collection, so that finished copies are taken before their view goes. A view
  // with injected pixels waiting is kept though its camera did not draw.
  std::erase_if(s.views, [&s](ViewTargets& v) {
    if (v.used || v.inject) return false;
    drop_fences(v);
    release_view(s, v);
    return true;
  });

  // Whatever draws next starts from the window's framebuffer, not from the last camera's target.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
  glBindVertexArray(0);
  const ecs::Time* time = world.res<ecs::Time>();
  s.timers.next_frame(world, time ? time->elapsed_f64() : 0.0);
  // A GL error is a fault of ours or of the driver: said once per kind.
  if (const std::string e = take_gl_error(); !e.empty()) s.log_once("gl/" + e, "rendu : erreur OpenGL (" + e + ")");
  for (AssetId id : s.images_remade) world.send(RenderImageRemade{id});
  s.images_remade.clear();
  // Losses are announced before completions, and each list is emptied so that no entry goes out
  // again next frame.
  if (!s.lost.empty()) {
    for (const ReadbackLost& l : s.lost) {
      world.trigger(l);
      world.send(l);
    }
    s.lost.clear();
  }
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
    // post_fbo_ids[current] is the colour buffer that holds the view's latest picture.
    std::uint32_t fbo = t.post_fbo_ids[t.current];
    Size size = t.size;
    // An image target is read whole, so the size becomes the image's: a 100x100 viewport in a
    // 400x400 image gives 400x400.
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
      // Colour is divided by alpha before encoding and multiplied back after, because the sRGB
      // curve is not linear. With alpha 0.5 and a stored 0.25, the colour is 0.5, encodes to about
      // 0.735, and gives 0.368 or byte 94. At alpha 0, k is 1 to avoid dividing by zero.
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
  // The size is the view's, so a camera with a viewport gives that part only, even on an image
  // target.
  for (const ViewTargets& t : s_->views)
    if (t.camera == camera && t.hdr_fbo) return read_pixels_float(t.hdr_fbo.id(), t.size);
  return core::err("caméra sans image (inactive, pas encore dessinée ou cible vide)");
}


}  // namespace gfx
