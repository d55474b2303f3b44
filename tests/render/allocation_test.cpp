// A static scene costs no heap allocation per frame in the renderer: every
// per-frame list keeps its capacity and no GPU object is made again; nor
// does a mesh whose vertices change every frame.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/readback.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "support/log_capture.h"

namespace {
thread_local bool t_counting = false;
thread_local std::size_t t_allocations = 0;
}  // namespace

// Every form of the global allocation functions, so that memory from any of
// them (libraries use the nothrow and aligned forms too) is freed by ours.
namespace {
void* counted(std::size_t n, std::size_t align = 0) {
  if (t_counting) ++t_allocations;
  if (n == 0) n = 1;
  if (align > alignof(std::max_align_t)) {
    n = (n + align - 1) / align * align;
    return std::aligned_alloc(align, n);
  }
  return std::malloc(n);
}
void* counted_or_throw(std::size_t n, std::size_t align = 0) {
  if (void* p = counted(n, align)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted_or_throw(n); }
void* operator new[](std::size_t n) { return counted_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return counted_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return counted(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(Allocations, AStaticSceneAllocatesNothingPerFrame) {
  testing_support::LogCapture log;
  gfx::testing::Headless h;
  auto img = h.image({32, 32});
  gfx::Camera c;  // HDR, bloom, filmic, MSAA
  c.bloom = gfx::Bloom{};
  auto cam = h.camera(img, {0, 1, 6}, {0, 0, 0}, c);
  gfx::Camera window_cam;  // a second camera, into the window
  window_cam.order = 1;
  window_cam.clear_colour.reset();
  h.world().spawn(window_cam, gfx::testing::looking_at({0, 0, 5}, {0, 0, 0}), ecs::GlobalTransform{});
  for (int i = 0; i < 3; ++i) {
    gfx::StandardMaterial m;
    m.base_colour = glm::vec4(0.2f + 0.3f * i, 0.5f, 0.8f, 1.0f);
    m.metallic = 0.5f * i;
    h.spawn_mesh(gfx::shapes::sphere(0.5f, 16, 8), m, {-1.5f + 1.5f * i, 0, 0});
  }
  gfx::StandardMaterial pane;
  pane.base_colour = glm::vec4(0.3f, 0.6f, 1.0f, 0.4f);
  pane.alpha_mode = gfx::AlphaMode::Blend;
  pane.double_sided = true;
  h.spawn_mesh(gfx::shapes::quad(2, 2), pane, {0, 0, 1});
  gfx::CustomMaterial glow;
  glow.vertex_shader = glow.fragment_shader = "uni.glsl";
  glow.uniforms.assign(16, 0);
  const float v[4] = {4, 3, 1, 1};
  std::memcpy(glow.uniforms.data(), v, 16);
  glow.layout = {{std::string(gfx::attr::kPosition), 0}};
  glow.alpha_mode = gfx::AlphaMode::Additive;
  h.spawn_mesh(gfx::shapes::cube(0.4f), glow, {0, 1.2f, 0});
  gfx::PointLight l;
  l.intensity = 100000.0f;
  h.world().spawn(l, ecs::Transform::from_translation({2, 2, 2}), ecs::GlobalTransform{});
  h.world().spawn(gfx::DirectionalLight{}, gfx::testing::looking_at({1, 1, 1}, {0, 0, 0}), ecs::GlobalTransform{});
  h.renderer().add_post_pass("essai", [](ecs::World&, gfx::PostView& view) { (void)view.write(); });
  h.frame(5);
  ASSERT_TRUE(h.read(cam).ok());

  // The counter sees allocations of this thread.
  static std::vector<int>* volatile sink = nullptr;
  t_counting = true;
  sink = new std::vector<int>(100);
  t_counting = false;
  ASSERT_GE(t_allocations, 1u);
  delete sink;

  gfx::Renderer& r = h.renderer();
  const auto gpu_before = r.stats().allocations;
  t_allocations = 0;
  t_counting = true;
  for (int i = 0; i < 5; ++i) r.render(h.world());
  t_counting = false;
  EXPECT_EQ(t_allocations, 0u);
  EXPECT_EQ(r.stats().allocations, gpu_before);
  EXPECT_EQ(r.stats().cameras, 2u);
  EXPECT_GE(r.stats().draws, 10u);
  EXPECT_EQ(log.count_containing("rendu"), 0u);  // no GL error, no refused object
}

// A scene that rewrites a mesh's vertices every frame: uploaded again each
// frame into the buffer it already has, without heap allocations.
TEST(Allocations, ADynamicMeshRewrittenEveryFrameAllocatesNothing) {
  testing_support::LogCapture log;
  gfx::testing::Headless h;
  auto img = h.image({32, 32});
  gfx::Camera c;
  c.bloom = gfx::Bloom{};
  h.camera(img, {0, 0, 6}, {0, 0, 0}, c);
  gfx::Mesh grid = gfx::shapes::sphere(1.0f, 64, 32);
  gfx::CustomMaterial mat;
  mat.vertex_shader = mat.fragment_shader = "uni.glsl";
  mat.uniforms.assign(16, 0);
  const float v[4] = {1, 1, 1, 1};
  std::memcpy(mat.uniforms.data(), v, 16);
  mat.layout = {{std::string(gfx::attr::kPosition), 0}};
  auto e = h.spawn_mesh(std::move(grid), mat);
  const auto handle = h.world().get<gfx::Mesh3d>(e)->mesh;
  auto rewrite = [&](float t) {
    gfx::Mesh* m = h.world().res_mut<gfx::Assets<gfx::Mesh>>()->get_mut(handle);
    for (glm::vec3& p : *m->values_mut<glm::vec3>(gfx::attr::kPosition)) p.y += 0.001f * t;
  };
  for (int i = 0; i < 3; ++i) {
    rewrite(static_cast<float>(i));
    h.frame();
  }
  gfx::Renderer& r = h.renderer();
  const auto uploads = r.stats().mesh_uploads;
  const auto gpu_before = r.stats().allocations;
  t_allocations = 0;
  for (int i = 0; i < 5; ++i) {
    rewrite(1.0f);
    t_counting = true;
    r.render(h.world());
    t_counting = false;
  }
  EXPECT_EQ(t_allocations, 0u);
  EXPECT_EQ(r.stats().allocations, gpu_before);
  EXPECT_EQ(r.stats().mesh_uploads, uploads + 5);
  EXPECT_EQ(log.count_containing("rendu"), 0u);
}

// A camera read back every frame for 600 frames: once warm, its frames come
// from the pool (the requester lets go of each) and nothing is allocated.
TEST(Allocations, ReadingBackEveryFrameAllocatesNothingOnceWarm) {
  gfx::testing::Headless h;
  gfx::Camera red = gfx::testing::Headless::plain_camera();
  red.clear_colour = glm::vec4(1, 0, 0, 1);
  auto cam = h.camera(h.image({32, 32}), {0, 0, 6}, {0, 0, 0}, red);
  h.spawn_mesh(gfx::shapes::sphere(1.0f, 16, 8), gfx::StandardMaterial{});
  h.world().insert(cam, gfx::Readback{});
  ecs::World& w = h.world();
  std::uint64_t cursor = 0;
  std::size_t frames = 0, lost = 0;
  std::uint64_t checksum = 0;
  auto read_messages = [&] {
    auto& done = w.messages<gfx::ReadbackComplete>();
    for (const gfx::ReadbackComplete& r : done.since(cursor)) {
      ++frames;
      checksum += (*r.rgba)[0];
    }
    cursor = done.end_id();
    auto& gone = w.messages<gfx::ReadbackLost>();
    lost = gone.end_id();
  };
  h.frame(20);
  read_messages();
  ASSERT_GT(frames, 0u);
  gfx::Renderer& r = h.renderer();
  const auto gpu_before = r.stats().allocations;
  const std::size_t frames_before = frames;
  std::size_t counted = 0;
  for (int i = 0; i < 600; ++i) {
    w.update_messages();  // the frame loop's step: older messages let go of their frames
    t_allocations = 0;
    t_counting = true;
    r.render(w);
    t_counting = false;
    counted += t_allocations;
    read_messages();
  }
  EXPECT_EQ(counted, 0u);
  EXPECT_EQ(r.stats().allocations, gpu_before);
  // Every frame drawn is handed over or said lost (the last few may be in flight).
  EXPECT_GE(frames - frames_before + lost, 600u - gfx::Readback{}.max_held);
  EXPECT_GT(checksum, 0u);
}

}  // namespace
