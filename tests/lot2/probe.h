#pragma once
// A second-set kind built by the real web::build from a Look and stepped by
// web::animate with scripted sound and frame steps, its meshes, material
// blocks and animator state read back; and the same inside a headless
// renderer, read back as floats.
//
//   lot2_testing::Probe p("cordes", look);   // built, one frame of 0 s
//   p.sound.beat = 1.0f;                      // the next frames' bands
//   p.step(lot2_testing::k60fps);             // or k20fps, or p.pause(true)
//   const auto* s = p.state<web::lot2::CordesState>();
//   const gfx::Mesh* lines = p.mesh(0);
//
//   lot2_testing::Picture pic("lissajous");  // its kind's camera, 64 x 36
//   pic.step(0.1, 3);
//   auto img = pic.read();                    // linear floats
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/render/testing.h"
#include "web/kinds.h"
#include "web/material.h"
#include "web_scenes/fixture.h"

namespace lot2_testing {

inline constexpr double k60fps = 1.0 / 60.0;
inline constexpr double k20fps = 1.0 / 20.0;

// A Look with these parameters and nothing else.
inline project::Look with(std::initializer_list<std::pair<const std::string, float>> params) {
  project::Look look;
  look.params = params;
  return look;
}

// Sets the sound every frame (the fixture's bands resource).
inline void set_sound(web_testing::SceneFixture& f, const analysis::Bands& sound) { f.bands() = sound; }

class Probe {
public:
  explicit Probe(const std::string& kind, const project::Look& look = {}) {
    top_ = f_.spawn(kind, look);
    f_.frame(0.0);
  }
  // A probe whose request names any id (the spawner refuses unknown ones).
  static std::unique_ptr<Probe> request(const std::string& kind, const project::Look& look = {}) {
    auto p = std::unique_ptr<Probe>(new Probe());
    p->top_ = p->f_.spawn_request(kind, look);
    p->f_.frame(0.0);
    return p;
  }

  analysis::Bands sound;  // what the next frames hear

  // One frame dt seconds after the last, with `sound`.
  void step(double dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      set_sound(f_, sound);
      f_.frame(dt);
    }
  }
  // Silence, a beat rising above every threshold, and that beat held.
  void silence() { sound = analysis::Bands{}; }
  void beat_edge(double dt = k60fps) {
    sound.beat = 0.0f;
    step(dt);
    sound.beat = 1.0f;
    step(dt);
  }
  void pause(bool on) { f_.live().paused = on; }

  bool built() { return f_.built(top_); }
  const web::WebRoot& root() { return f_.root(top_); }
  template <typename S>
  const S* state() {
    return dynamic_cast<const S*>(root().anim.get());
  }
  std::vector<ecs::Entity> mesh_entities() { return f_.meshes_under(top_); }
  const gfx::Mesh* mesh(std::size_t i) {
    const auto e = mesh_entities();
    return i < e.size() ? f_.mesh_of(e[i]) : nullptr;
  }
  const web::WebMat* material(std::size_t i) {
    const auto e = mesh_entities();
    return i < e.size() ? f_.mat_of(e[i]) : nullptr;
  }
  // The packed uniform block of each of the scene's materials.
  std::vector<std::vector<std::uint8_t>> blocks() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& h : root().materials)
      if (const web::WebMat* m = f_.mat(h)) out.push_back(web::pack(*m));
    return out;
  }
  web_testing::SceneFixture& fixture() { return f_; }
  ecs::Entity top() const { return top_; }

  template <typename V>
  static const std::vector<V>& values(const gfx::Mesh& m, std::string_view name) {
    static const std::vector<V> none;
    const std::vector<V>* v = m.values<V>(name);
    return v ? *v : none;
  }
  static const std::vector<std::uint32_t>& indices(const gfx::Mesh& m) {
    static const std::vector<std::uint32_t> none;
    const auto* v = std::get_if<std::vector<std::uint32_t>>(&m.indices);
    return v ? *v : none;
  }
  static const std::vector<glm::vec3>& positions(const gfx::Mesh& m) {
    return values<glm::vec3>(m, gfx::attr::kPosition);
  }

  // Whether every value of every mesh and every material field (as packed
  // before the clean-up of non-finite values) is a finite number.
  bool all_finite() {
    for (ecs::Entity e : mesh_entities()) {
      const gfx::Mesh* m = f_.mesh_of(e);
      if (!m) continue;
      for (const gfx::VertexAttribute& a : m->attributes) {
        bool ok = true;
        std::visit(
            [&](const auto& list) {
              for (const auto& v : list)
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>)
                  ok = ok && std::isfinite(v);
                else
                  for (int c = 0; c < static_cast<int>(v.length()); ++c) ok = ok && std::isfinite(float(v[c]));
            },
            a.values);
        if (!ok) return false;
      }
    }
    for (const auto& h : root().materials) {
      const web::WebMat* m = f_.mat(h);
      if (!m) continue;
      const auto finite4 = [](const glm::vec4& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
      };
      bool ok = finite4(m->frame) && finite4(m->beat) && std::isfinite(m->size) && std::isfinite(m->opacity);
      for (const auto& v : m->scene_values) ok = ok && finite4(v);
      for (const auto& v : m->slots_a) ok = ok && finite4(v);
      for (const auto& v : m->slots_b) ok = ok && finite4(v);
      if (!ok) return false;
    }
    return true;
  }
  // Vertices of every mesh together.
  std::size_t vertices() {
    std::size_t n = 0;
    for (ecs::Entity e : mesh_entities())
      if (const gfx::Mesh* m = f_.mesh_of(e)) n += m->vertex_count();
    return n;
  }

private:
  Probe() = default;
  web_testing::SceneFixture f_;
  ecs::Entity top_;
};

// A kind drawn headless through its kind's camera.
class Picture {
public:
  explicit Picture(const std::string& kind, const project::Look& look = {}, gfx::Size size = {64, 36},
                   glm::vec4 background = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)) {
    if (!h_.ok()) return;
    f_ = std::make_unique<web_testing::SceneFixture>(h_.app());
    f_->palette[0] = background;
    gfx::Camera settings = gfx::testing::Headless::plain_camera();
    settings.clear_colour = background;
    const web::SceneKind* info = web::kind_info(kind);
    const glm::vec3 at = info ? info->camera : glm::vec3(0, 0, 6);
    const glm::vec3 look_at = info ? info->target : glm::vec3(0.0f);
    cam_ = h_.camera(h_.image(size, gfx::TargetFormat::Rgba16f), at, look_at, settings);
    h_.world().insert(cam_, model::MainCam{});
    top_ = f_->spawn(kind, look);
  }
  bool ok() const { return h_.ok() && f_ != nullptr; }
  // Another scene of the kind in the same view.
  ecs::Entity add(const std::string& kind, const project::Look& look) { return f_->spawn(kind, look); }
  analysis::Bands sound;
  void step(double dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      set_sound(*f_, sound);
      f_->frame(dt);
    }
  }
  core::Result<gfx::FloatImage> read() const { return h_.read_hdr(cam_); }
  gfx::testing::Headless& headless() { return h_; }
  web_testing::SceneFixture& fixture() { return *f_; }
  ecs::Entity top() const { return top_; }
  ecs::Entity camera() const { return cam_; }

  // Pixels whose colour differs from the background by more than `by`.
  static std::size_t lit(const gfx::FloatImage& img, const glm::vec4& background, float by = 0.05f) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
      const float d = std::fabs(img.rgba[i] - background.r) + std::fabs(img.rgba[i + 1] - background.g) +
                      std::fabs(img.rgba[i + 2] - background.b);
      if (d > by) ++n;
    }
    return n;
  }
  static bool all_finite(const gfx::FloatImage& img) {
    for (const float v : img.rgba)
      if (!std::isfinite(v)) return false;
    return true;
  }

private:
  gfx::testing::Headless h_{{32, 32}};
  std::unique_ptr<web_testing::SceneFixture> f_;
  ecs::Entity cam_, top_;
};

// A mesh's vertex colours.
inline const std::vector<glm::vec4>& colours(const gfx::Mesh& m) { return Probe::values<glm::vec4>(m, gfx::attr::kColour); }

}  // namespace lot2_testing
