#include "gfx/render/pick.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/num.h"
#include "gfx/display.h"

namespace gfx {

namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Slab test of a ray against a box: whether they meet at a distance at
// least 0 (the ray may start inside).
bool hits_box(glm::vec3 o, glm::vec3 d, glm::vec3 lo, glm::vec3 hi) {
  float t0 = 0.0f, t1 = std::numeric_limits<float>::infinity();
  for (int a = 0; a < 3; ++a) {
    if (d[a] == 0.0f) {
      if (o[a] < lo[a] || o[a] > hi[a]) return false;
      continue;
    }
    const float inv = 1.0f / d[a];
    float n = (lo[a] - o[a]) * inv, f = (hi[a] - o[a]) * inv;
    if (n > f) std::swap(n, f);
    t0 = std::fmax(t0, n);
    t1 = std::fmin(t1, f);
    if (!(t0 <= t1)) return false;
  }
  return true;
}

// Möller–Trumbore, both faces: the ray parameter of the hit, or a negative
// value when there is none (parallel, degenerate, outside, behind).
inline float triangle(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const glm::vec3 e1 = b - a, e2 = c - a;
  const glm::vec3 p = glm::cross(d, e2);
  const float det = glm::dot(e1, p);
  // Comparisons written so that NaN fails them.
  if (!(std::fabs(det) > 1e-12f)) return -1.0f;
  const float inv = 1.0f / det;
  const glm::vec3 s = o - a;
  const float u = glm::dot(s, p) * inv;
  if (!(u >= 0.0f && u <= 1.0f)) return -1.0f;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(d, q) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) return -1.0f;
  const float t = glm::dot(e2, q) * inv;
  return t >= 0.0f ? t : -1.0f;
}

// Which side of two planes through the ray a vertex lies on: bits for
// x < 0, x > 0, y < 0, y > 0 in a frame across the ray. A triangle whose
// three vertices share a bit lies wholly on one side and cannot be hit, so
// most triangles are left after three byte loads (a vertex that is not
// finite sets no bit and leaves the full test to decide).
std::uint8_t side_bits(glm::vec3 q, glm::vec3 u, glm::vec3 v) {
  const float x = glm::dot(q, u), y = glm::dot(q, v);
  return static_cast<std::uint8_t>((x < 0.0f ? 1 : 0) | (x > 0.0f ? 2 : 0) | (y < 0.0f ? 4 : 0) | (y > 0.0f ? 8 : 0));
}

template <typename Index>
float nearest(const std::vector<glm::vec3>& pos, const std::vector<std::uint8_t>& sides, const std::vector<Index>* idx,
              glm::vec3 o, glm::vec3 d) {
  float best = std::numeric_limits<float>::infinity();
  const std::size_t n = idx ? idx->size() : pos.size();
  const std::size_t vertices = pos.size();
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    std::size_t ia = i, ib = i + 1, ic = i + 2;
    if (idx) {
      ia = (*idx)[i];
      ib = (*idx)[i + 1];
      ic = (*idx)[i + 2];
      if (ia >= vertices || ib >= vertices || ic >= vertices) continue;
    }
    if (sides[ia] & sides[ib] & sides[ic]) continue;
    const float t = triangle(o, d, pos[ia], pos[ib], pos[ic]);
    if (t >= 0.0f && t < best) best = t;
  }
  return best;
}

}  // namespace

std::optional<WindowMetrics> primary_window(const ecs::World& world) {
  if (const WindowMetricsOverride* o = world.res<WindowMetricsOverride>()) return o->metrics;
  const Display* display = world.res<Display>();
  if (!display || !display->is_open() || !display->has_window(display->main_window())) return std::nullopt;
  const WindowId id = display->main_window();
  SDL_Window* w = display->sdl_window(id);
  if (!w) return std::nullopt;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  const Size drawable = display->drawable_size(id);
  const Size window{static_cast<std::uint32_t>(std::max(ww, 0)), static_cast<std::uint32_t>(std::max(wh, 0))};
  return WindowMetrics{drawable, scale_factor(drawable, window)};
}

float scale_factor(Size drawable, Size window) {
  if (drawable.width == 0 || window.width == 0) return 1.0f;
  const float s = static_cast<float>(drawable.width) / static_cast<float>(window.width);
  return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}

std::pair<float, float> depth_range(const Camera& cam) {
  const float near = std::fmax(core::finite_or(cam.projection.near, 0.1f), 1e-4f);
  const float far = std::fmax(core::finite_or(cam.projection.far, 1000.0f), near * 1.001f);
  return {near, far};
}

glm::mat4 projection_matrix(const Camera& cam, Size size) {
  const float aspect = size.height > 0 ? static_cast<float>(size.width) / static_cast<float>(size.height) : 1.0f;
  const auto [near, far] = depth_range(cam);
  const float fov = core::clamp_f(core::finite_or(cam.projection.fov_y, 0.785f), 1e-3f, 3.1f);
  glm::mat4 projection = glm::perspective(fov, aspect, near, far);
  if (const auto& sv = cam.sub_view;
      sv && sv->full_size.x > 0.0f && sv->full_size.y > 0.0f && sv->size.x > 0.0f && sv->size.y > 0.0f &&
      std::isfinite(sv->offset.x + sv->offset.y + sv->size.x + sv->size.y + sv->full_size.x + sv->full_size.y)) {
    // The frustum of the full picture, cut down to the rectangle kept.
    const float top = near * std::tan(fov * 0.5f);
    const float right = top * (sv->full_size.x / sv->full_size.y);
    const float x0 = sv->offset.x / sv->full_size.x, x1 = (sv->offset.x + sv->size.x) / sv->full_size.x;
    const float y0 = sv->offset.y / sv->full_size.y, y1 = (sv->offset.y + sv->size.y) / sv->full_size.y;
    projection = glm::frustum(-right + 2.0f * right * x0, -right + 2.0f * right * x1, top - 2.0f * top * y1,
                              top - 2.0f * top * y0, near, far);
  }
  return projection;
}

std::optional<Ray> camera_ray(const Camera& camera, const glm::mat4& world_from_camera, const WindowMetrics& window,
                              glm::vec2 point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  const float scale = std::isfinite(window.scale) && window.scale > 0.0f ? window.scale : 1.0f;
  float vx = 0.0f, vy = 0.0f, vw = static_cast<float>(window.physical.width), vh = static_cast<float>(window.physical.height);
  if (camera.viewport) {
    vx = static_cast<float>(camera.viewport->x);
    vy = static_cast<float>(camera.viewport->y);
    vw = static_cast<float>(camera.viewport->width);
    vh = static_cast<float>(camera.viewport->height);
  }
  if (!(vw >= 1.0f && vh >= 1.0f)) return std::nullopt;
  // The point in physical pixels, then in the viewport's normalised device
  // coordinates (y up).
  const float px = point.x * scale, py = point.y * scale;
  const float nx = (px - vx) / vw * 2.0f - 1.0f;
  const float ny = 1.0f - (py - vy) / vh * 2.0f;
  const Size size{static_cast<std::uint32_t>(vw), static_cast<std::uint32_t>(vh)};
  if (!finite(world_from_camera)) return std::nullopt;
  const glm::mat4 clip_from_world = projection_matrix(camera, size) * glm::inverse(world_from_camera);
  const glm::mat4 world_from_clip = glm::inverse(clip_from_world);
  if (!finite(world_from_clip)) return std::nullopt;
  const glm::vec4 n = world_from_clip * glm::vec4(nx, ny, -1.0f, 1.0f);
  const glm::vec4 f = world_from_clip * glm::vec4(nx, ny, 1.0f, 1.0f);
  if (!(std::fabs(n.w) > 0.0f) || !(std::fabs(f.w) > 0.0f)) return std::nullopt;
  const glm::vec3 near = glm::vec3(n) / n.w, far = glm::vec3(f) / f.w;
  const glm::vec3 d = far - near;
  const float len = glm::length(d);
  if (!finite(near) || !(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return Ray{near, d / len};
}

std::optional<float> cast_mesh(const Mesh& mesh, const glm::mat4& world_from_mesh, const Ray& ray) {
  if (mesh.topology != Topology::Triangles) return std::nullopt;
  const std::vector<glm::vec3>* pos = mesh.values<glm::vec3>(attr::kPosition);
  if (!pos || pos->size() < 3 || !finite(world_from_mesh)) return std::nullopt;
  const glm::mat4 mesh_from_world = glm::inverse(world_from_mesh);
  if (!finite(mesh_from_world)) return std::nullopt;
  // In the mesh's own space: the direction keeps its length relation to the
  // world's, so the ray parameter stays a world distance.
  const glm::vec3 o = glm::vec3(mesh_from_world * glm::vec4(ray.origin, 1.0f));
  const glm::vec3 d = glm::vec3(mesh_from_world * glm::vec4(ray.direction, 0.0f));
  if (!finite(o) || !finite(d)) return std::nullopt;
  // A frame across the ray for the side test, and the bounding box, in one
  // pass over the vertices.
  const glm::vec3 dn = glm::normalize(d);
  const glm::vec3 helper = std::fabs(dn.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::vec3 u = glm::normalize(glm::cross(dn, helper));
  const glm::vec3 v = glm::cross(dn, u);
  std::vector<std::uint8_t> sides(pos->size());
  glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (std::size_t i = 0; i < pos->size(); ++i) {
    const glm::vec3 p = (*pos)[i];
    sides[i] = side_bits(p - o, u, v);
    if (finite(p)) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  if (!(lo.x <= hi.x) || !hits_box(o, d, lo, hi)) return std::nullopt;
  float t = std::numeric_limits<float>::infinity();
  if (const auto* i16 = std::get_if<std::vector<std::uint16_t>>(&mesh.indices))
    t = nearest(*pos, sides, i16, o, d);
  else if (const auto* i32 = std::get_if<std::vector<std::uint32_t>>(&mesh.indices))
    t = nearest(*pos, sides, i32, o, d);
  else
    t = nearest<std::uint32_t>(*pos, sides, nullptr, o, d);
  if (!std::isfinite(t)) return std::nullopt;
  return t;
}

void sort_hits(std::vector<RayHit>& hits) {
  std::stable_sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
}

}  // namespace gfx
