// The procedural scene spawner and the galaxy's star mesh.
#include "procedural/galaxy.h"

#include <cmath>
#include <utility>

#include "core/num.h"
#include "ecs/name.h"
#include "ecs/transform.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "web/kinds.h"
#include "web/params.h"
#include "web/pending.h"
#include "web/rng.h"

namespace procedural {

// At the largest setting, 60 thousand stars, the mesh has 480000 vertices and 720000 indices,
// which 32-bit indices can hold.
GalaxyShape galaxy_shape(const project::Look& look) {
  const auto& p = look.params;
  GalaxyShape s;
  s.arms = static_cast<std::uint32_t>(web::param_count(web::param(p, kGalaxyKind, "bras"), 1, kMaxArms));
  s.stars =
      static_cast<std::uint32_t>(web::param_count(web::param(p, kGalaxyKind, "n"), 1, kMaxThousands) * 1000);
  const float twist = web::param(p, kGalaxyKind, "torsion");
  // An infinite twist would put every star at an angle that is not a number.
  s.twist = std::isfinite(twist) ? twist : web::param({}, kGalaxyKind, "torsion");
  return s;
}

// The position is only a star's offset from its arm; Uv1 carries the radius and angle of the point
// on the arm. A star's four corners share one position, so its quad has no size until the shader
// spreads it.
gfx::Mesh build_galaxy_mesh(const GalaxyShape& shape) {
  const std::size_t n = shape.stars;
  // A shape filled in by hand can hold zero arms, and k % arms below would then divide by zero.
  const std::uint32_t arms = shape.arms == 0 ? 1 : shape.arms;
  // Every list sized once from the star count and written in place.
  std::vector<glm::vec3> pos(8 * n);
  std::vector<glm::vec2> uv(8 * n);
  std::vector<glm::vec2> uv1(8 * n);
  std::vector<std::uint32_t> idx(12 * n);

  // The fixed seed makes equal shapes give equal meshes. Each star takes seven draws in this
  // order, so adding, dropping or swapping one changes the galaxy.
  web::Rng rng(web::kBuildSeed);
  const float arms_f = static_cast<float>(arms);
  const std::size_t half = 4 * n;  // the second copy (the companion galaxy) starts here
  for (std::size_t k = 0; k < n; ++k) {
    const float u1 = rng.next_f32();
    const float u2 = rng.next_f32();
    const float u3 = rng.next_f32();
    const float u4 = rng.next_f32();
    const float u5 = rng.next_f32();
    const float u6 = rng.next_f32();
    const float u7 = rng.next_f32();
    // For draws from 0 to 1 the radius runs from 0.08 to 5.08, crowded towards the centre: 0.5
    // gives about 1.73.
    const float r = std::pow(u1, 1.6f) * 5.0f + 0.08f;
    const float s = r * 0.07f + 0.04f;
    // The squared draw keeps stars near the arm, and the scatter widens with the radius through s;
    // y gets 0.4 of the reach, which flattens the disc.
    const float x = s * (u3 * u3 * (u2 - 0.5f)) * 8.0f;
    const float y = u5 * u5 * (u4 - 0.5f) * s * 8.0f * 0.4f;
    const float z = s * (u7 * u7 * (u6 - 0.5f)) * 8.0f;
    const std::uint32_t a = static_cast<std::uint32_t>(k % arms);
    // Stars go to the arms in turn: with 4 arms and twist 1.15, star 5 at radius 2 gets 1.571 +
    // 2.3 = 3.871.
    const float angle = (static_cast<float>(a) / arms_f) * 6.2831855f + shape.twist * r;
    const glm::vec3 p(x, y, z);
    const glm::vec2 ra(r, angle);
    static constexpr glm::vec2 kCorners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // The same star in the second copy, its Uv x moved by 2.
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t i = 4 * k + c;
      pos[i] = p;
      uv[i] = kCorners[c];
      uv1[i] = ra;
      pos[half + i] = p;
      // An x of 2 or 3 is all that marks a vertex as the second galaxy's.
      uv[half + i] = glm::vec2(kCorners[c].x + 2.0f, kCorners[c].y);
      uv1[half + i] = ra;
    }
  }
  // Quad q starts at vertex 4q in both halves because the second begins at exactly 4n. Quad 1
  // gives 4, 5, 6 and 4, 6, 7.
  for (std::size_t q = 0; q < 2 * n; ++q) {
    const auto b = static_cast<std::uint32_t>(4 * q);
    std::uint32_t* out = &idx[6 * q];
    out[0] = b;
    out[1] = b + 1;
    out[2] = b + 2;
    out[3] = b;
    out[4] = b + 2;
    out[5] = b + 3;
  }

  gfx::Mesh mesh;
  mesh.topology = gfx::Topology::Triangles;
  mesh.set(gfx::attr::kPosition, std::move(pos));
  mesh.set(gfx::attr::kUv0, std::move(uv));
  mesh.set(gfx::attr::kUv1, std::move(uv1));
  mesh.indices = std::move(idx);
  return mesh;
}

glm::quat look_rotation(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  // The negated test also catches a length that is not a number.
  if (!(len > 0.0f) || !std::isfinite(len)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 forward = d / len;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::vec3 right = glm::cross(forward, up);
  const float rl = glm::length(right);
  // This length is the sine of the angle to the vertical; looking straight up or down leaves no
  // usable right axis.
  if (!(rl > 1e-6f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 x = right / rl;
  const glm::vec3 y = glm::cross(x, forward);
  glm::mat3 basis(x, y, -forward);  // columns: right, up, back
  return glm::normalize(glm::quat_cast(basis));
}

namespace {

gfx::Camera scene_camera() {
  gfx::Camera cam;
  cam.active = false;
  cam.projection.fov_y = 0.7853982f;
  cam.projection.near = 0.1f;
  cam.projection.far = 1000.0f;
  return cam;
}

ecs::Transform camera_pose(const glm::vec3& at, const glm::vec3& target) {
  ecs::Transform t;
  t.translation = at;
  t.rotation = look_rotation(at, target);
  return t;
}

}  // namespace

std::optional<ecs::Entity> spawn_galaxy(std::string_view kind, const std::array<glm::vec4, 3>& palette,
                                        const project::Look& look, const std::optional<std::string>& scene_id,
                                        ecs::Commands& commands, gfx::Assets<gfx::Mesh>& meshes,
                                        gfx::Assets<gfx::CustomMaterial>& materials) {
  const web::SceneKind* info = web::kind_info(kind);
  // An unknown kind spawns nothing at all (not even a root to take back).
  if (!info && kind != kGalaxyKind) return std::nullopt;

  const ecs::Entity root =
      commands.spawn(ecs::Name{kRootName}, ecs::Transform{}, ecs::Visibility::Inherited);
  if (info) {
    commands.insert(root, web::WebPending{std::string(kind), look, scene_id, palette});
    commands.spawn_child(root, ecs::Name{kCameraName}, camera_pose(info->camera, info->target), scene_camera());
    return root;
  }

  gfx::Handle<gfx::Mesh> mesh = meshes.add(build_galaxy_mesh(galaxy_shape(look)));
  // Only palette[0] matters here, for the blending. The block stays mostly zero until
  // animate_galaxy rewrites it through the handle kept in the cloud, so the cloud and the drawn
  // entity must share one material.
  gfx::Handle<gfx::CustomMaterial> mat = materials.add(new_galaxy_mat(palette[0]).material());
  GalaxyCloud cloud{look, scene_id, mat, palette, 0.0f};
  commands.spawn_child(root, ecs::Name{kGalaxyName}, ecs::Transform{}, gfx::Mesh3d{mesh},
                       gfx::CustomMaterial3d{mat}, std::move(cloud));
  // The camera stands about 8 units from the centre, looking down at about 32 degrees.
  commands.spawn_child(root, ecs::Name{kCameraName},
                       camera_pose(glm::vec3(0.0f, 4.2f, 6.8f), glm::vec3(0.0f)), scene_camera(), GalaxyCam{});
  return root;
}

}  // namespace procedural
