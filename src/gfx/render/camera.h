#pragma once
// Cameras: what a camera entity carries (with ecs::Transform and
// ecs::GlobalTransform; the camera looks down its local -Z with +Y up).
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

#include <glm/glm.hpp>

#include "gfx/assets/assets.h"
#include "gfx/render_target.h"
#include "gfx/window.h"

namespace gfx {

// Which render layers an entity is on, or a camera draws (bit i: layer i).
// An entity without it is on layer 0; a camera without it draws layer 0.
struct RenderLayers {
  std::uint32_t mask = 1u;
  static RenderLayers layer(unsigned i) { return RenderLayers{1u << i}; }
  static RenderLayers none() { return RenderLayers{0u}; }
  bool intersects(RenderLayers o) const { return (mask & o.mask) != 0; }
  friend bool operator==(const RenderLayers&, const RenderLayers&) = default;
};

struct Perspective {
  float fov_y = 0.7853982f;  // radians
  float near = 0.1f;
  float far = 1000.0f;
  // Aspect ratio from the target's size each frame.
};

enum class Tonemapping : std::uint8_t {
  None,    // HDR values clamped on presentation
  Filmic,  // log-encoded filmic curve, medium contrast
};

enum class BloomComposite : std::uint8_t { EnergyConserving, Additive };

struct Bloom {
  float intensity = 0.15f;  // the start-up cameras set 0.25
  float low_frequency_boost = 0.7f;
  float low_frequency_boost_curvature = 0.95f;
  float high_pass_frequency = 1.0f;
  float threshold = 0.0f;
  float threshold_softness = 0.0f;
  BloomComposite composite = BloomComposite::EnergyConserving;
  std::uint32_t max_mip_dimension = 512;
  glm::vec2 scale{1.0f, 1.0f};
};

// An offscreen picture a camera draws into (the asset of
// Assets<RenderImage>): the GUI shows it as a texture (Renderer::
// image_texture), custom materials sample it (CustomMaterial::images),
// read-backs read it. It starts transparent black. As GL draws it, its
// bottom row comes first: a shader samples its top row at v = 1 (texture
// assets, uploaded top row first, have theirs at v = 0).
struct RenderImage {
  Size size{1, 1};
  TargetFormat format = TargetFormat::Srgb8Alpha8;
};

// Where the camera's picture goes.
struct WindowTarget {
  WindowId window = kNoWindow;  // kNoWindow: the main window
};
using CameraTarget = std::variant<WindowTarget, Handle<RenderImage>>;

// The part of the target a camera draws into, in physical pixels from the
// target's top-left corner. The part outside the target is left out.
struct Viewport {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The camera shows only a part of a larger picture: the picture of
// `full_size` pixels it would show, of which it keeps the rectangle at
// `offset` (from the top left) of `size` pixels, stretched over its
// viewport. A stream or a tile of a large capture uses it.
struct SubView {
  glm::vec2 full_size{1.0f};
  glm::vec2 offset{0.0f};
  glm::vec2 size{1.0f};
  friend bool operator==(const SubView&, const SubView&) = default;
};

struct Camera {
  std::int32_t order = 0;  // lower first; equal orders keep spawn order
  bool active = true;      // an inactive camera draws nothing and frees its targets
  Perspective projection;
  // Linear RGBA; no value: the picture starts transparent and is laid over
  // what the target already holds as premultiplied colour (one, one minus
  // source alpha, for colour and alpha): translucent parts and edges mix
  // evenly, additive light adds, what the camera does not draw stays.
  std::optional<glm::vec4> clear_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  CameraTarget target = WindowTarget{};
  // false: a low-dynamic-range camera, which draws no bloom (bloom needs
  // the values above 1.0). The scene still goes into an RGBA16F target and
  // through exposure and tone mapping, so its picture is the one an HDR
  // camera without bloom gives; use Tonemapping::None to clamp instead.
  bool hdr = true;
  float exposure_ev100 = 9.7f;  // see docs/architecture.md, "Light and exposure"
  Tonemapping tonemapping = Tonemapping::Filmic;
  std::optional<Bloom> bloom;  // none (or intensity 0): no bloom
  std::uint32_t msaa_samples = 4;  // 1: none; clamped to what the GPU offers
  std::optional<Viewport> viewport;  // none: the whole target
  std::optional<SubView> sub_view;   // none: the whole picture
};

// The six planes (a, b, c, d) of a clip-from-world matrix, normals
// pointing inwards and of unit length: a point p is inside when
// a p.x + b p.y + c p.z + d >= 0 for all six.
inline std::array<glm::vec4, 6> frustum_planes(const glm::mat4& clip_from_world) {
  const glm::mat4 m = glm::transpose(clip_from_world);
  std::array<glm::vec4, 6> planes = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
  for (glm::vec4& p : planes) p /= std::fmax(glm::length(glm::vec3(p)), 1e-20f);
  return planes;
}

// On a camera: the planes it culls against instead of its own view's,
// set by a system (a camera that shows a crop of a larger view culls
// against the whole view, so what it keeps matches the view it crops).
struct CullFrustum {
  std::array<glm::vec4, 6> planes{};
};

}  // namespace gfx
