// Picking by ray: rays through window points (viewport and scale factor),
// casts against synthetic meshes, and the query over visible entities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "ecs/app.h"
#include "gfx/render/pick.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A camera at (0, 0, 10) looking down -Z.
glm::mat4 camera_at(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

// A unit square in the XY plane at z = 0, two triangles.
gfx::Mesh square(float half = 1.0f) {
  gfx::Mesh m;
  m.set<glm::vec3>(gfx::attr::kPosition, {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}});
  m.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  return m;
}

gfx::Ray ray_down_z(float x, float y, float from = 10.0f) { return gfx::Ray{{x, y, from}, {0, 0, -1}}; }

TEST(PickRay, ThroughTheWindowAndTheViewport) {
  gfx::Camera cam;
  cam.projection.fov_y = glm::radians(90.0f);
  const glm::mat4 at = camera_at({0, 0, 10});
  // The window's centre looks straight ahead.
  auto r = gfx::camera_ray(cam, at, {{1920, 1080}, 1.0f}, {960, 540});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->direction.z, -1.0f, 1e-5f);
  EXPECT_NEAR(r->origin.z, 10.0f - 0.1f, 1e-4f);  // on the near plane
  // At the right edge of a 90° view of aspect 16:9: x/z = 16/9.
  r = gfx::camera_ray(cam, at, {{1920, 1080}, 1.0f}, {1920, 540});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->direction.x / -r->direction.z, 16.0f / 9.0f, 1e-3f);
  // The top edge: up is +Y.
  r = gfx::camera_ray(cam, at, {{1920, 1080}, 1.0f}, {960, 0});
  EXPECT_NEAR(r->direction.y / -r->direction.z, 1.0f, 1e-3f);

  // A viewport at (480, 270, 960, 540) of a 1920 x 1080 window, scale 2: the
  // point (480, 270) in points is (960, 540) in pixels, the viewport's
  // centre; (240, 135) is its top-left corner.
  cam.viewport = gfx::Viewport{480, 270, 960, 540};
  const gfx::WindowMetrics hidpi{{1920, 1080}, 2.0f};
  r = gfx::camera_ray(cam, at, hidpi, {480, 270});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->direction.x, 0.0f, 1e-5f);
  EXPECT_NEAR(r->direction.y, 0.0f, 1e-5f);
  r = gfx::camera_ray(cam, at, hidpi, {240, 135});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->direction.x / -r->direction.z, -16.0f / 9.0f, 1e-3f);
  EXPECT_NEAR(r->direction.y / -r->direction.z, 1.0f, 1e-3f);

  // No ray: an empty window, an empty viewport, a point or a camera that is not finite.
  gfx::Camera plain;
  EXPECT_FALSE(gfx::camera_ray(plain, at, {{0, 0}, 1.0f}, {0, 0}));
  gfx::Camera empty_vp;
  empty_vp.viewport = gfx::Viewport{10, 10, 0, 0};
  EXPECT_FALSE(gfx::camera_ray(empty_vp, at, {{1920, 1080}, 1.0f}, {10, 10}));
  EXPECT_FALSE(gfx::camera_ray(plain, at, {{1920, 1080}, 1.0f}, {kNaN, 5}));
  glm::mat4 bad = at;
  bad[3][0] = kNaN;
  EXPECT_FALSE(gfx::camera_ray(plain, bad, {{1920, 1080}, 1.0f}, {5, 5}));
  EXPECT_FALSE(gfx::camera_ray(plain, glm::mat4(0.0f), {{1920, 1080}, 1.0f}, {5, 5}));
  // A silly scale counts as 1; every ray that comes back is finite.
  r = gfx::camera_ray(plain, at, {{100, 100}, kNaN}, {50, 50});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->direction.z, -1.0f, 1e-5f);
  EXPECT_EQ(gfx::scale_factor({2560, 1440}, {1280, 720}), 2.0f);
  EXPECT_EQ(gfx::scale_factor({0, 0}, {1280, 720}), 1.0f);
  EXPECT_EQ(gfx::scale_factor({1280, 720}, {0, 0}), 1.0f);
}

TEST(PickMesh, TrianglesBothFacesAndBadData) {
  const glm::mat4 id(1.0f);
  struct Case {
    const char* what;
    gfx::Ray ray;
    std::optional<float> distance;
  };
  const Case cases[] = {
      {"front face", ray_down_z(0.2f, 0.3f), 10.0f},
      {"back face", gfx::Ray{{0.2f, 0.3f, -4.0f}, {0, 0, 1}}, 4.0f},
      {"beside", ray_down_z(1.5f, 0.0f), std::nullopt},
      {"behind the origin", gfx::Ray{{0, 0, -1}, {0, 0, -1}}, std::nullopt},
      {"edge on", gfx::Ray{{-5, 0, 0}, {1, 0, 0}}, std::nullopt},
  };
  const gfx::Mesh m = square();
  for (const Case& c : cases) {
    const std::optional<float> d = gfx::cast_mesh(m, id, c.ray);
    ASSERT_EQ(d.has_value(), c.distance.has_value()) << c.what;
    if (d) {
      EXPECT_NEAR(*d, *c.distance, 1e-4f) << c.what;
    }
  }
  // Placed by its transform: moved 3 along -Z and scaled 4 (the distance
  // stays a world one).
  const glm::mat4 placed = glm::scale(glm::translate(id, {0, 0, -3}), glm::vec3(4.0f));
  ASSERT_TRUE(gfx::cast_mesh(m, placed, ray_down_z(3.0f, 0.0f)));
  EXPECT_NEAR(*gfx::cast_mesh(m, placed, ray_down_z(3.0f, 0.0f)), 13.0f, 1e-4f);
  // A singular placement, lines, too few vertices, no positions: no hit.
  EXPECT_FALSE(gfx::cast_mesh(m, glm::mat4(0.0f), ray_down_z(0, 0)));
  gfx::Mesh lines = square();
  lines.topology = gfx::Topology::Lines;
  EXPECT_FALSE(gfx::cast_mesh(lines, id, ray_down_z(0, 0)));
  EXPECT_FALSE(gfx::cast_mesh(gfx::Mesh{}, id, ray_down_z(0, 0)));

  // Degenerate triangles, indices past the vertices and NaN positions are
  // skipped; the good triangle after them still counts.
  gfx::Mesh bad;
  bad.set<glm::vec3>(gfx::attr::kPosition,
                     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {kNaN, 0, 0}, {-1, -1, 2}, {1, -1, 2}, {0, 1, 2}});
  bad.indices = std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 9, 40000, 4, 4, 5, 6, 1, 2};
  const std::optional<float> d = gfx::cast_mesh(bad, id, ray_down_z(0, 0));
  ASSERT_TRUE(d.has_value());
  EXPECT_NEAR(*d, 8.0f, 1e-4f);
  // Without indices: the vertices three by three (the last two left over).
  gfx::Mesh soup;
  soup.set<glm::vec3>(gfx::attr::kPosition, {{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}, {5, 5, 5}, {6, 6, 6}});
  ASSERT_TRUE(gfx::cast_mesh(soup, id, ray_down_z(0, 0)));
  EXPECT_NEAR(*gfx::cast_mesh(soup, id, ray_down_z(0, 0)), 9.0f, 1e-4f);
  // The nearest of several triangles of one mesh.
  gfx::Mesh two;
  two.set<glm::vec3>(gfx::attr::kPosition, {{-1, -1, -2}, {1, -1, -2}, {0, 1, -2}, {-1, -1, 3}, {1, -1, 3}, {0, 1, 3}});
  EXPECT_NEAR(*gfx::cast_mesh(two, id, ray_down_z(0, 0)), 7.0f, 1e-4f);
}

struct Marked {};

TEST(PickCast, EveryHitOfVisibleMarkedEntitiesSortedByDistance) {
  ecs::App app;
  ecs::World& w = app.world();
  auto& meshes = w.insert_resource(gfx::Assets<gfx::Mesh>{});
  const gfx::Handle<gfx::Mesh> sq = meshes.add(square());
  auto place = [&](float z, bool marked, std::optional<bool> visible) {
    ecs::Entity e = w.spawn(gfx::Mesh3d{sq}, ecs::GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 0, z})});
    if (marked) w.insert(e, Marked{});
    if (visible) w.insert(e, ecs::InheritedVisible{*visible});
    return e;
  };
  const ecs::Entity far = place(-5.0f, true, true);
  const ecs::Entity near_hidden = place(2.0f, true, false);
  const ecs::Entity unmarked = place(4.0f, false, std::nullopt);
  const ecs::Entity mid = place(0.0f, true, std::nullopt);
  w.spawn(Marked{}, ecs::GlobalTransform{});  // no mesh: skipped
  w.spawn(gfx::Mesh3d{gfx::Handle<gfx::Mesh>{}}, ecs::GlobalTransform{}, Marked{});  // no mesh behind the handle
  const std::vector<gfx::RayHit> hits = gfx::cast_ray<ecs::With<Marked>>(w, ray_down_z(0.1f, 0.1f));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].entity, mid);
  EXPECT_NEAR(hits[0].distance, 10.0f, 1e-4f);
  EXPECT_NEAR(hits[0].point.z, 0.0f, 1e-4f);
  EXPECT_EQ(hits[1].entity, far);
  EXPECT_NEAR(hits[1].distance, 15.0f, 1e-4f);
  const std::vector<gfx::RayHit> all = gfx::cast_ray<>(w, ray_down_z(0.1f, 0.1f));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].entity, unmarked);
  (void)near_hidden;
}

}  // namespace
