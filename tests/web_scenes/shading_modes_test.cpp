// The library's shading modes 3 to 10 on the GPU: each value a mode reads
// visibly changes the picture (read back in floats and compared pixel by
// pixel, no golden image), and the values a kind can write, extremes
// included, never give a pixel that is not a number.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/render/testing.h"
#include "web/geometry.h"
#include "web/material.h"
#include "web/rng.h"

namespace {

using gfx::testing::Headless;

// One material on one mesh seen by one camera, drawn and read back.
struct Probe {
  Headless h;
  ecs::Entity cam;
  // A maker rather than a mesh, since each draw hands a fresh mesh to the world. It has to give
  // the same mesh every time, or two pictures would differ for a reason other than the value under
  // test.
  std::function<gfx::Mesh()> mesh;
  // The starting point of every picture: check_mode copies it and changes one component, so the
  // rest stays equal between the two draws.
  web::WebMat base;
  Probe(glm::vec3 from, glm::vec3 to, std::function<gfx::Mesh()> make, std::uint32_t mode, glm::ivec2 size = {64, 36})
      : h{{32, 32}}, mesh(std::move(make)) {
    gfx::Camera settings = Headless::plain_camera();
    // Clearing to black lets lit() count the pixels that the mesh drew.
    settings.clear_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    cam = h.camera(h.image({static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y)}), from, to, settings);
    base.mode = mode;
    base.scene_values[0] = glm::vec4(1.0f, 0.5f, 0.1f, 1.0f);  // palette colour 1
    base.scene_values[1] = glm::vec4(0.2f, 0.4f, 1.0f, 1.0f);  // palette colour 2
    base.scene_values[2] = glm::vec4(0.03f, 0.02f, 0.06f, 1.0f);  // background
    base.frame = glm::vec4(3.7f, 0.3f, 0.2f, 0.1f);
    base.beat = glm::vec4(0.2f, 1.0f, 0.0f, 0.0f);
    base.spectrum.fill(0.3f);
  }
  // Draws one picture with m and removes the mesh once it is read, so that pictures do not pile
  // up. A failed read is reported here and returned as an empty vector.
  std::vector<float> draw(const web::WebMat& m) {
    const ecs::Entity e = h.spawn_mesh(mesh(), web::gpu_material(m));
    h.frame();
    auto img = h.read_hdr(cam);
    h.world().despawn(e);
    EXPECT_TRUE(img.ok()) << img.error();
    return img.ok() ? img->rgba : std::vector<float>{};
  }
};

// Pixels whose colour differs by more than a trace.
std::size_t changed(const std::vector<float>& a, const std::vector<float>& b) {
  std::size_t n = 0;
  // The bounds let an empty or shorter picture through without reading past its end; only pixels
  // present in both are compared.
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    float d = 0.0f;
    for (int c = 0; c < 3; ++c) d += std::fabs(a[i + c] - b[i + c]);
    // The differences of the three channels are summed, so 0.002 in each makes 0.006 and counts.
    // Alpha is left out.
    n += d > 0.004f;
  }
  return n;
}

std::size_t lit(const std::vector<float>& a) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) n += a[i] + a[i + 1] + a[i + 2] > 0.05f;
  return n;
}

// A value of the block, by where the kinds write it.
float& value(web::WebMat& m, int vector, int component) {
  // Returns a reference into m, so the caller can assign through it; component runs from 0 for x
  // to 3 for w.
  return m.scene_values[static_cast<std::size_t>(vector)][component];
}

// One value to vary, and the two settings whose pictures have to differ. The label is used only in
// failure messages.
struct Change {
  const char* what;
  int vector, component;  // scene_values[vector][component]
  float from, to;
};

// Every change alters the picture; every wild value draws only numbers.
void check_mode(Probe& p, const std::vector<Change>& changes, const char* name) {
  for (const Change& c : changes) {
    web::WebMat a = p.base, b = p.base;
    value(a, c.vector, c.component) = c.from;
    value(b, c.vector, c.component) = c.to;
    const std::vector<float> pa = p.draw(a), pb = p.draw(b);
    ASSERT_FALSE(pa.empty());
    // Two black pictures would fail the next check as well; this one says that the cause is an
    // empty view and not a value without effect.
    EXPECT_GT(lit(pa) + lit(pb), 0u) << name << " " << c.what << ": nothing drawn";
    EXPECT_GE(changed(pa, pb), 3u) << name << " " << c.what << " " << c.from << " -> " << c.to;
  }
  // Each of these replaces one component while the others keep their base value. Values a kind
  // could well use, such as 0 and 2.5, sit beside the extremes because the late clock below
  // applies to them too.
  const float wild[] = {-1e30f, 3e38f, 1e9f, -1.0f, 2.5f, 99.0f, 0.0f};
  for (const Change& c : changes)
    for (const float v : wild) {
      web::WebMat m = p.base;
      value(m, c.vector, c.component) = v;
      // Floats near 1e6 lie 0.0625 apart, so the clock is coarse here as well as large.
      m.frame.x = 1e6f;  // a show running for days
      for (const float x : p.draw(m)) ASSERT_TRUE(std::isfinite(x)) << name << " " << c.what << " = " << v;
    }
}

gfx::Mesh flat_grid(float width, float depth, std::uint32_t columns, std::uint32_t rows, float shift_z) {
  web::Shape s = web::grid_plane(width, depth, columns, rows);
  web::lay_flat(s);
  // The shift comes after lay_flat, when z runs along the ground; before it, z would not yet be
  // the depth.
  for (glm::vec3& v : s.positions) v.z += shift_z;
  return web::Geometry::to_mesh(web::Geometry::for_draw(s, false));
}

TEST(ShadingModes, Mode3TerrainThickensItsFog) {
  Probe p({0, 2.4f, 7.6f}, {0, 0.4f, 0}, [] {
        web::Shape s = web::grid_plane(14, 18, 54, 34);
        web::lay_flat(s);
        // Hills between 0.2 and 2.2 high, as the product of sine and cosine stays within -1 and 1.
        for (glm::vec3& v : s.positions) v.y = 1.2f + std::sin(v.x) * std::cos(0.7f * v.z);
        return web::Geometry::to_mesh(web::Geometry::for_draw(s, false));
      }, 3);
  check_mode(p, {{"brouillard", 4, 2, 0.0f, 2.0f}}, "terrain");
}

TEST(ShadingModes, Mode7BackdropCarriesTheNebula) {
  Probe p({0, 0, 3}, {0, 0, -10}, [] { return web::quad(); }, 7);
  // x stays at 1 while the second change flips y, so animated and still are compared with the
  // nebula present.
  p.base.scene_values[5] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
  check_mode(p, {{"nebuleuse", 5, 0, 0.0f, 1.5f}, {"fond animated / still", 5, 1, 0.0f, 1.0f}}, "backdrop");
}

TEST(ShadingModes, Mode4WaterFollowsWavesSwellAndHour) {
  Probe p({0, 1.5f, 6}, {0, 1.15f, -10}, [] { return flat_grid(90, 80, 120, 110, -32); }, 4);
  p.base.scene_values[5].x = 1.0f;  // vagues
  p.base.scene_values[4].z = 1.0f;  // houle
  // The last pair, 1 and 1.4, needs an hour that blends: a shader that rounded it to whole steps
  // would draw the same picture twice and fail.
  check_mode(p,
             {{"vagues", 5, 0, 0.0f, 2.5f}, {"houle", 4, 2, 0.5f, 2.0f}, {"heure", 4, 3, 0.0f, 2.0f},
              {"heure between night and day", 4, 3, 1.0f, 1.4f}},
             "water");
}

TEST(ShadingModes, Mode5SkyFollowsSunHourStarsAndShape) {
  // Half a turn from pole to pole gives a whole sphere, with the camera inside it. The picture has
  // nine times the pixels of the default 64 by 36, which gives small things like stars room to
  // show.
  Probe p({0, 1.5f, 6}, {0, 1.15f, -10}, [] {
        return web::Geometry::to_mesh(web::Geometry::for_draw(web::sphere(95, 48, 32, 0.5f * web::kTurn), false));
      }, 5, {192, 108});
  p.base.scene_values[5].z = 1.0f;  // night, where the stars show best
  p.base.scene_values[5].w = 1.0f;
  // The sun stays whole while the shape changes, so that its outline is there to compare.
  p.base.scene_values[5].y = 1.0f;  // a whole sun
  check_mode(p,
             {{"soleil whole / striped", 5, 1, 1.0f, 0.0f}, {"soleil whole / hidden", 5, 1, 1.0f, 2.0f},
              {"heure", 5, 2, 0.0f, 2.0f}, {"heure 1 / 1.4", 5, 2, 1.0f, 1.4f}, {"etoiles", 5, 3, 0.0f, 2.0f},
              {"forme round / dodecagon", 4, 2, 0.0f, 1.0f}, {"forme round / heart", 4, 2, 0.0f, 2.0f}},
             "sky");
}

TEST(ShadingModes, Mode6PointFieldFollowsItsWaves) {
  Probe p({0, 4.5f, 9}, {0, 0, 0}, [] {
        std::vector<glm::vec3> pts;
        // Dividing by 59 rather than 60 puts the first and last points right on the edges, at -9
        // and 9. All of them lie at y 0, so any height in the picture comes from the shader.
        for (int i = 0; i < 60; ++i)
          for (int j = 0; j < 60; ++j)
            pts.emplace_back((static_cast<float>(i) / 59.0f - 0.5f) * 18.0f, 0.0f, (static_cast<float>(j) / 59.0f - 0.5f) * 18.0f);
        return web::points_geometry(pts);
      }, 6, {96, 54});
  p.base.scene_values[5] = glm::vec4(1.0f, 1.5f, 0.7f, 0.0f);
  p.base.scene_values[4].w = 1.0f;
  check_mode(p,
             {{"ondes", 5, 0, 1.0f, 2.5f}, {"taille", 5, 1, 1.0f, 2.5f}, {"phase", 5, 2, 0.0f, 1.5f},
              {"motif rings / lines", 4, 2, 0.0f, 1.0f}, {"motif rings / spiral", 4, 2, 0.0f, 2.0f},
              {"hauteur", 4, 3, 0.5f, 2.5f}},
             "point field");
}

TEST(ShadingModes, Mode8PeriodicSurfacesFollowEveryValue) {
  Probe p({0, 0, 5}, {0, 0, 0}, [] { return web::quad(); }, 8);
  // The other values stay at these settings while one is varied; the motif, in scene_values[4].z,
  // starts at 0, the gyroid.
  p.base.scene_values[5] = glm::vec4(-3.0f, 1.0f, 1.0f, 1.0f);
  p.base.scene_values[4] = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
  check_mode(p,
             {{"position", 5, 0, -3.0f, -4.0f}, {"parois", 5, 1, 1.0f, 2.5f}, {"passage", 5, 2, 1.0f, 1.8f},
              {"virages", 5, 3, 0.0f, 2.0f}, {"motif gyroid / Schwarz", 4, 2, 0.0f, 1.0f},
              {"motif gyroid / diamond", 4, 2, 0.0f, 2.0f}, {"lumiere", 4, 3, 1.0f, 2.5f}},
             "periodic surfaces");
}

// Particles of the black hole: seeds as "trou-noir" draws them, the disk
// seen from above its plane, the halo facing the camera.
gfx::Mesh seeded_points(std::size_t count) {
  // Starting from the same seed on each call gives the same particles for every draw, which the
  // pixel comparison depends on.
  web::Rng rng{web::kBuildSeed};
  // All positions are the origin: the shader places each particle from its seed alone.
  std::vector<glm::vec3> points(count, glm::vec3(0.0f));
  std::vector<glm::vec4> seeds;
  for (std::size_t i = 0; i < count; ++i) {
    const float u = rng.next_f32(), a = rng.next_f32(), h = rng.next_f32();
    // The second number becomes an angle and the third is spread to both sides of zero, so 0.25
    // becomes -0.5. The order of the three draws matters, as swapping them changes every particle.
    seeds.emplace_back(u, web::kTurn * a, 2.0f * h - 1.0f, 1.0f);
  }
  return web::points_geometry(points, seeds);
}

TEST(ShadingModes, Mode9PlacesDiskAndHaloParticles) {
  // Runs the mode once as disk and once as halo, so thickness and pull are checked for both. The
  // first change flips to the other kind, 1 - halo.
  for (const float halo : {0.0f, 1.0f}) {
    Probe p({0, halo > 0.5f ? 0.0f : 2.5f, 8.5f}, {0, 0, 0}, [] { return seeded_points(20000); }, 9, {96, 54});
    // The flag tells the shader and alpha_mode sets the blending; they have to be changed
    // together.
    p.base.flags = web::kFlagAdditive;
    p.base.alpha_mode = gfx::AlphaMode::Additive;
    p.base.scene_values[5] = glm::vec4(halo, 1.0f, 1.0f, 0.0f);
    check_mode(p,
               {{"disk / halo", 5, 0, halo, 1.0f - halo}, {"epaisseur", 5, 1, 0.5f, 5.0f},
                {"aspiration", 5, 2, 0.5f, 2.5f}},
               halo > 0.5f ? "halo particles" : "disk particles");
  }
}

TEST(ShadingModes, Mode10DomeFollowsTransparencyAndBeat) {
  // The last argument is about 99 degrees, so the dome is slightly more than half a sphere.
  Probe p({0, 0.5f, 5}, {0, 0.3f, 0}, [] {
        return web::Geometry::to_mesh(web::Geometry::for_draw(web::sphere(1.4f, 64, 32, 1.72787607f), false));
      }, 10, {96, 54});
  p.base.flags = web::kFlagAdditive;
  p.base.alpha_mode = gfx::AlphaMode::Additive;
  p.base.scene_values[4] = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
  check_mode(p, {{"transparence", 4, 2, 0.0f, 0.9f}, {"battement", 4, 3, 1.0f, 2.5f}, {"battement still", 4, 3, 0.0f, 1.0f}},
             "jellyfish dome");
}

// The quad of modes 7 and 8 covers the whole view wherever the camera is,
// behind anything else drawn.
TEST(ShadingModes, TheViewQuadCoversTheViewBehindTheScene) {
  // The camera stands off to the side and looks steeply upward, away from the origin, so a quad
  // left at its place in the world could not fill the view.
  Probe p({4, 2, -7}, {0, 30, 0}, [] { return web::quad(); }, 8);
  p.base.scene_values[5] = glm::vec4(-3.0f, 1.0f, 1.0f, 1.0f);
  p.base.scene_values[4] = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
  p.base.scene_values[2] = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);  // a background that counts as lit
  const std::vector<float> alone = p.draw(p.base);
  // All 64 * 36 = 2304 pixels have to be lit; the background set above sums to 1.5, far over the
  // 0.05 that lit() asks for.
  EXPECT_EQ(lit(alone), alone.size() / 4) << "every pixel drawn";
}

}  // namespace
