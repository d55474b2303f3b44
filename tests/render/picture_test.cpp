// What the renderer draws, read back from the GPU: bloom, render layers,
// lights, blending order, small and empty targets, NaN in the HDR target,
// freed targets, missing attributes, index kinds and dynamic meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <epoxy/gl.h>

#include "gfx/render/camera.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "support/log_capture.h"
#include "materials.h"

namespace {

using gfx::testing::Headless;

using render_test::uni;

using render_test::unlit;

const float* hdr_at(const gfx::FloatImage& img, std::uint32_t x, std::uint32_t y) { return img.pixel(x, y); }

// The same quad is drawn with bloom on and at intensity zero. The second run is the control: with
// the background at exactly 0 and the centre at exactly 8, any halo in the first run must come
// from bloom. The values are read from the HDR target, since 8 would be clipped in an 8-bit
// picture.
TEST(Bloom, AnEmissiveQuadGetsAHaloAndIntensityZeroNone) {
  for (float intensity : {0.25f, 0.0f}) {
    SCOPED_TRACE(intensity);
    Headless h;
    auto img = h.image({64, 64});
    gfx::Camera c = Headless::plain_camera();
    c.bloom = gfx::Bloom{};
    c.bloom->intensity = intensity;
    auto cam = h.camera(img, {0, 0, 5}, {0, 0, 0}, c);
    h.spawn_mesh(gfx::shapes::quad(0.5f, 0.5f), uni({8, 8, 8, 1}));
    h.frame();
    auto hdr = h.read_hdr(cam);
    ASSERT_TRUE(hdr.ok()) << hdr.error();
    // The quad covers about 8 pixels around the centre; 10 pixels out is background.
    const float centre = hdr_at(*hdr, 32, 32)[0];
    // Both background samples are outside the quad; near must exceed far, so the halo has to fall
    // off with distance instead of lifting the whole picture evenly.
    const float near = hdr_at(*hdr, 32 + 10, 32)[0];
    const float far = hdr_at(*hdr, 2, 2)[0];
    EXPECT_GT(centre, 4.0f);
    if (intensity > 0) {
      EXPECT_GT(near, 0.005f);
      EXPECT_GT(near, far);
      EXPECT_LT(centre, 8.0f);  // energy-conserving: some of the quad went into the halo
    } else {
      EXPECT_EQ(near, 0.0f);
      EXPECT_EQ(far, 0.0f);
      EXPECT_FLOAT_EQ(centre, 8.0f);
    }
  }
}

// Each case sets the quad's brightness against a threshold and picks how the bloom is put back.
// halo says whether light must reach a pixel 10 columns from the centre. source_kept asks that the
// centre is no darker than the quad's own value; where it is false the centre is not checked.
TEST(Bloom, ThresholdKeepsDimLightOutAndAdditiveKeepsTheSource) {
  struct Case {
    const char* name;
    float value;
    float threshold;
    gfx::BloomComposite composite;
    bool halo;
    bool source_kept;
  };
  // 8 is under the threshold of 10 and gives no halo; 20 is over it and does. The additive case
  // has threshold 0, so 8 blooms too, and since the halo is added on top the centre stays at 8 or
  // more.
  const Case cases[] = {
      {"below the threshold", 8.0f, 10.0f, gfx::BloomComposite::EnergyConserving, false, false},
      {"above the threshold", 20.0f, 10.0f, gfx::BloomComposite::EnergyConserving, true, false},
      {"additive", 8.0f, 0.0f, gfx::BloomComposite::Additive, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headless h;
    auto img = h.image({64, 64});
    gfx::Camera cam = Headless::plain_camera();
    cam.bloom = gfx::Bloom{};
    cam.bloom->intensity = 0.3f;
    cam.bloom->threshold = c.threshold;
    cam.bloom->composite = c.composite;
    auto e = h.camera(img, {0, 0, 5}, {0, 0, 0}, cam);
    h.spawn_mesh(gfx::shapes::quad(0.5f, 0.5f), uni({c.value, c.value, c.value, 1}));
    h.frame();
    auto hdr = h.read_hdr(e);
    ASSERT_TRUE(hdr.ok());
    const float near = hdr_at(*hdr, 42, 32)[0];
    if (c.halo) {
      EXPECT_GT(near, 0.005f);
    } else {
      EXPECT_LT(near, 1e-4f);
    }
    if (c.source_kept) {
      EXPECT_GE(hdr_at(*hdr, 32, 32)[0], c.value);
    }
  }
}

TEST(Layers, AnObjectOnLayerThreeIsSeenOnlyByTheStudioCamera) {
  Headless h;
  auto live_img = h.image({8, 8});
  auto studio_img = h.image({8, 8});
  auto live = h.camera(live_img, {0, 0, 2});
  auto studio = h.camera(studio_img, {0, 0, 2});
  // The camera and the quad must both be on layer 3 for the quad to show. The live camera gets no
  // RenderLayers and so keeps to layer 0, where the only mesh is out of its view: its picture must
  // stay black.
  h.world().insert(studio, gfx::RenderLayers::layer(3));
  auto e = h.spawn_mesh(gfx::shapes::quad(10, 10), unlit({1, 1, 1, 1}));
  h.world().insert(e, gfx::RenderLayers::layer(3));
  h.spawn_mesh(gfx::shapes::quad(0.2f, 0.2f), unlit({1, 0, 0, 1}), {3, 0, 0});  // out of view, layer 0
  h.frame();
  auto a = h.read(live);
  auto b = h.read(studio);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->pixel(4, 4)[0], 0);
  EXPECT_EQ(b->pixel(4, 4)[0], 255);
  EXPECT_EQ(b->pixel(4, 4)[1], 255);
}

// The three kinds of light take turns at the same place, to the right of the sphere and in front
// of it, and are judged by the same two pixels.
TEST(Lights, ALitSphereIsBrighterOnTheSideOfItsLight) {
  struct Case {
    const char* name;
    int kind;  // 0 point, 1 spot, 2 directional
  };
  for (const Case c : {Case{"point", 0}, Case{"spot", 1}, Case{"directional", 2}}) {
    SCOPED_TRACE(c.name);
    Headless h;
    auto img = h.image({32, 32});
    gfx::Camera cam_settings = Headless::plain_camera();
    cam_settings.exposure_ev100 = 9.7f;
    auto cam = h.camera(img, {0, 0, 4}, {0, 0, 0}, cam_settings);
    gfx::StandardMaterial m;
    m.base_colour = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
    m.roughness = 0.6f;
    h.spawn_mesh(gfx::shapes::sphere(1.0f, 24, 12), m);
    const glm::vec3 at(4, 0, 2);
    // The transform carries the aim as well as the position: the spot and directional lights need
    // it to point at the sphere.
    auto t = gfx::testing::looking_at(at, {0, 0, 0});
    if (c.kind == 0) {
      gfx::PointLight l;
      l.intensity = 200000.0f;
      h.world().spawn(l, t, ecs::GlobalTransform{});
    } else if (c.kind == 1) {
      gfx::SpotLight l;
      l.intensity = 200000.0f;
      // From the light, about 4.47 away, the sphere of radius 1 spans some 0.23 radians to each
      // side of the axis, against an inner angle of 0.4.
      l.outer_angle = 0.6f;
      l.inner_angle = 0.4f;
      h.world().spawn(l, t, ecs::GlobalTransform{});
    } else {
      gfx::DirectionalLight l;
      l.illuminance = 1500.0f;
      h.world().spawn(l, t, ecs::GlobalTransform{});
    }
    h.frame();
    auto pic = h.read(cam);
    ASSERT_TRUE(pic.ok()) << pic.error();
    // Columns 21 and 10 mirror each other about the middle of the 32-pixel picture (pixel centres
    // at 16 + 5.5 and 16 - 5.5), so without a light from the side they would match.
    const int right = pic->pixel(21, 16)[0];
    const int left = pic->pixel(10, 16)[0];
    EXPECT_GT(right, left + 40) << "right " << right << " left " << left;
    EXPECT_GT(left, 0);  // the ambient light
  }
}

TEST(Transparency, BlendedQuadsAreDrawnFromBackToFront) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  h.spawn_mesh(gfx::shapes::quad(10, 10), unlit({1, 0, 0, 1}), {0, 0, 0});
  // Spawned nearest first: only sorting gives the right picture.
  h.spawn_mesh(gfx::shapes::quad(10, 10), unlit({0, 0, 1, 0.5f}, gfx::AlphaMode::Blend), {0, 0, 1.0f});
  h.spawn_mesh(gfx::shapes::quad(10, 10), unlit({0, 1, 0, 0.5f}, gfx::AlphaMode::Blend), {0, 0, 0.5f});
  h.frame();
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok());
  const std::uint8_t* p = pic->pixel(4, 4);
  // green over red: (0.5, 0.5, 0); then blue over that: (0.25, 0.25, 0.5)
  EXPECT_NEAR(p[0], 137, 2);
  // Blending works on linear values and the picture is sRGB encoded: linear 0.25 reads back as 137
  // and 0.5 as 188.
  EXPECT_NEAR(p[1], 137, 2);
  // Drawn in spawn order, green would end up on top with (0.25, 0.5, 0.25), which swaps the 137
  // and 188 of green and blue.
  EXPECT_NEAR(p[2], 188, 2);
}

TEST(Transparency, AdditiveDrawsWriteNoDepth) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  // A's geometry is nearer than B's, but A sorts as farther (its origin is
  // behind B's), so A is drawn first: with depth writes B would vanish.
  gfx::Mesh near_quad = gfx::shapes::quad(10, 10);
  // Only the vertices move; the entity stays at z = 0. Seen from z = 3 the geometry is 2 away
  // while the origin is 3 away, and B lies between them at 2.5.
  for (glm::vec3& p : *near_quad.values_mut<glm::vec3>(gfx::attr::kPosition)) p.z = 1.0f;
  h.spawn_mesh(std::move(near_quad), uni({0.25f, 0, 0, 1}, gfx::AlphaMode::Additive), {0, 0, 0});
  h.spawn_mesh(gfx::shapes::quad(10, 10), uni({0, 0.25f, 0, 1}, gfx::AlphaMode::Additive), {0, 0, 0.5f});
  h.frame();
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok());
  // Each quad adds 0.25 to a channel of its own, so 137 in both red and green means that neither
  // hid the other.
  EXPECT_NEAR(pic->pixel(4, 4)[0], 137, 2);
  EXPECT_NEAR(pic->pixel(4, 4)[1], 137, 2);
}

TEST(Targets, OnePixelAndEmptyTargetsAreSafe) {
  Headless h;
  auto one = h.image({1, 1});
  auto none = h.image({0, 0});
  // The defaults are used here instead of plain_camera, so that the tiny target goes through every
  // pass.
  gfx::Camera c;  // HDR, bloom, filmic, multisampled: the full chain
  c.bloom = gfx::Bloom{};
  auto cam1 = h.camera(one, {0, 0, 3}, {0, 0, 0}, c);
  auto cam0 = h.camera(none, {0, 0, 3}, {0, 0, 0}, c);
  h.spawn_mesh(gfx::shapes::quad(10, 10), uni({20, 20, 20, 1}));
  h.frame(2);
  auto hdr = h.read_hdr(cam1);
  ASSERT_TRUE(hdr.ok()) << hdr.error();
  EXPECT_EQ(hdr->width, 1u);
  EXPECT_FALSE(hdr->has_nan());
  // The quad's value is 20; more than 1 shows that the HDR target was not clamped.
  EXPECT_GT(hdr->rgba[0], 1.0f);
  auto pic = h.read(cam1);
  ASSERT_TRUE(pic.ok());
  EXPECT_GT(pic->rgba[0], 200);
  // A 0 x 0 image gets no targets, and reading its camera reports a failure instead of returning a
  // picture.
  EXPECT_FALSE(h.renderer().has_targets(cam0));
  EXPECT_FALSE(h.read(cam0).ok());
}

// Bad values are planted straight into the HDR target, with no mesh in the scene. Bloom blurs
// neighbouring pixels together, so a single NaN or infinity could spread over the whole picture.
// The test demands that each stays in its own pixel while a healthy bright pixel still blooms.
TEST(Bloom, NanInTheHdrTargetDoesNotSpread) {
  Headless h;
  auto img = h.image({16, 16});
  gfx::Camera c = Headless::plain_camera();
  c.bloom = gfx::Bloom{};
  c.bloom->intensity = 0.5f;
  auto cam = h.camera(img, {0, 0, 3}, {0, 0, 0}, c);
  gfx::FloatImage poison(16, 16);
  // Index 3 and every fourth after it are the alphas, set to 1 to make the image opaque.
  for (std::size_t i = 3; i < poison.rgba.size(); i += 4) poison.rgba[i] = 1.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A pixel starts at (y * width + x) * 4: for (8, 8) that is (8 * 16 + 8) * 4 = 544.
  float* bad = poison.rgba.data() + (std::size_t{8} * 16 + 8) * 4;
  bad[0] = bad[1] = bad[2] = nan;
  float* inf = poison.rgba.data() + (std::size_t{3} * 16 + 3) * 4;
  // Red alone is infinite here, whereas the NaN pixel has three bad channels.
  inf[0] = std::numeric_limits<float>::infinity();
  float* bright = poison.rgba.data() + (std::size_t{12} * 16 + 12) * 4;
  bright[0] = bright[1] = bright[2] = 50.0f;
  // This has to come after the camera exists and before the frame that is to bloom the planted
  // image.
  h.renderer().inject_hdr(cam, poison);
  h.frame();
  auto hdr = h.read_hdr(cam);
  ASSERT_TRUE(hdr.ok());
  std::size_t nans = 0;
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) {
      const float* p = hdr->pixel(x, y);
      // Alpha is left out, as no bad value was planted there.
      const bool isnan = std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]);
      if (isnan) {
        ++nans;
        EXPECT_EQ(x, 8u);
        EXPECT_EQ(y, 8u);
      } else if (!(x == 3 && y == 3)) {
        EXPECT_TRUE(std::isfinite(p[0])) << x << "," << y;
      }
    }
  // Either outcome is accepted for the planted NaN, kept in place or replaced by a number.
  EXPECT_LE(nans, 1u);
  // The bright pixel still blooms around itself.
  EXPECT_GT(hdr->pixel(10, 12)[0], 0.0f);
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok());
}

// Targets follow the active flag, but only when a frame is drawn, so each switch is followed by a
// frame before the check. With a single camera, a target count of 0 means that nothing at all is
// still held.
TEST(Targets, AnInactiveCameraGivesItsTargetsBack) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  h.frame();
  EXPECT_TRUE(h.renderer().has_targets(cam));
  h.world().get_mut<gfx::Camera>(cam)->active = false;
  h.frame();
  EXPECT_FALSE(h.renderer().has_targets(cam));
  EXPECT_EQ(h.renderer().target_count(), 0u);
  h.world().get_mut<gfx::Camera>(cam)->active = true;
  h.frame();
  EXPECT_TRUE(h.renderer().has_targets(cam));
}

TEST(Meshes, AMeshWithoutARequiredAttributeIsNotDrawnAndLoggedOnce) {
  testing_support::LogCapture log;
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  gfx::CustomMaterial m = uni({1, 1, 1, 1});
  // The define and the layout entry belong together: the shader now wants a colour at location 1,
  // and the quad has none to give.
  m.defines = {"UNI_VERTEX_COLOUR"};
  m.layout.push_back({std::string(gfx::attr::kColour), 1});
  h.spawn_mesh(gfx::shapes::quad(10, 10), m);
  // Three frames meet the same bad mesh, so that one log line shows the message is not repeated.
  h.frame(3);
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok());
  EXPECT_EQ(pic->pixel(4, 4)[0], 0);
  // Still 1 after three frames: this count is not a running total.
  EXPECT_EQ(h.renderer().stats().skipped, 1u);
  EXPECT_EQ(log.count_containing("COLOR_0"), 1u);
}

// The quad is drawn with its own indices, with 32-bit ones and with none, and must fill the view
// each time. The fourth case swaps it for a single line.
TEST(Meshes, IndexKindsLinesAndUnindexedDraws) {
  struct Case {
    const char* name;
    int kind;
  };
  for (const Case c : {Case{"16-bit", 0}, Case{"32-bit", 1}, Case{"no indices", 2}, Case{"lines", 3}}) {
    SCOPED_TRACE(c.name);
    Headless h;
    auto img = h.image({8, 8});
    auto cam = h.camera(img, {0, 0, 3});
    gfx::Mesh m = gfx::shapes::quad(10, 10);
    if (c.kind == 1) m.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    if (c.kind == 2) {
      const auto p = *m.values<glm::vec3>(gfx::attr::kPosition);
      // The index list 0, 1, 2, 0, 2, 3 written out as six vertices, since an unindexed draw takes
      // them three by three.
      m.set(gfx::attr::kPosition, std::vector<glm::vec3>{p[0], p[1], p[2], p[0], p[2], p[3]});
      // Keeps only the first attribute, which has to be the position. The others still have the
      // quad's four entries and would be too short for six vertices.
      m.attributes.resize(1);
      m.indices = std::monostate{};
    }
    if (c.kind == 3) {
      m.topology = gfx::Topology::Lines;
      // The line runs along y = 0 and past both sides of the view, so it should cross every
      // column.
      m.set(gfx::attr::kPosition, std::vector<glm::vec3>{{-5, 0, 0}, {5, 0, 0}});
      m.attributes.resize(1);
      m.indices = std::monostate{};
    }
    h.spawn_mesh(std::move(m), uni({1, 1, 1, 1}));
    h.frame();
    auto pic = h.read(cam);
    ASSERT_TRUE(pic.ok());
    if (c.kind == 3) {
      int lit = 0;
      // y = 0 falls on the boundary between rows 3 and 4 of the 8, and rasterisation may choose
      // either, so a lit pixel in one of them counts for its column.
      for (std::uint32_t x = 0; x < 8; ++x) lit += (pic->pixel(x, 3)[0] > 0 || pic->pixel(x, 4)[0] > 0) ? 1 : 0;
      EXPECT_EQ(lit, 8);
      // The top row must be dark, or a filled shape would pass as a line.
      EXPECT_EQ(pic->pixel(4, 0)[0], 0);
    } else {
      EXPECT_EQ(pic->pixel(4, 4)[0], 255);
      EXPECT_EQ(pic->pixel(0, 0)[0], 255);
    }
  }
}

// The first three frames let the uploads settle and give the baseline; three more without a change
// must leave both counters where they were. After one edit exactly one upload is expected, into
// the buffer that already exists.
TEST(Meshes, ADynamicMeshIsUploadedAgainOnlyWhenItChanges) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  auto e = h.spawn_mesh(gfx::shapes::quad(10, 10), uni({1, 1, 1, 1}), {0, 0, 0});
  h.frame(3);
  const auto uploads = h.renderer().stats().mesh_uploads;
  const auto allocations = h.renderer().stats().allocations;
  h.frame(3);
  EXPECT_EQ(h.renderer().stats().mesh_uploads, uploads);
  EXPECT_EQ(h.renderer().stats().allocations, allocations);
  // Move every vertex out of view: the picture follows.
  auto handle = h.world().get<gfx::Mesh3d>(e)->mesh;
  {
    // No further call announces the edit: changing the values through get_mut is enough for the
    // next frame to upload the mesh again.
    gfx::Mesh* m = h.world().res_mut<gfx::Assets<gfx::Mesh>>()->get_mut(handle);
    for (glm::vec3& p : *m->values_mut<glm::vec3>(gfx::attr::kPosition)) p.x += 100.0f;
  }
  h.frame();
  // Unlike the skipped count, this one adds up over frames, hence the comparison with the
  // baseline.
  EXPECT_EQ(h.renderer().stats().mesh_uploads, uploads + 1);
  EXPECT_EQ(h.renderer().stats().allocations, allocations);  // same size: the buffer is reused
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok());
  EXPECT_EQ(pic->pixel(4, 4)[0], 0);
}

// Two kinds of bad mesh are left out of the frame, while a uniform block that is too short is
// filled up and still drawn. Each must be logged once over two frames. The expected strings are
// pieces of the renderer's own French messages, so rewording those means changing them here.
TEST(Meshes, BadMeshesAreRefusedNotReadPastTheirEnd) {
  struct Case {
    const char* name;
    int kind;
    const char* log;
  };
  for (const Case c : {Case{"index beyond the vertices", 0, "indices hors des sommets"},
                       Case{"attribute shorter than the positions", 1, "trop court"},
                       Case{"uniform bytes shorter than the block", 2, "complété par des zéros"}}) {
    SCOPED_TRACE(c.name);
    testing_support::LogCapture log;
    Headless h;
    auto img = h.image({8, 8});
    auto cam = h.camera(img, {0, 0, 3});
    gfx::Mesh m = gfx::shapes::quad(10, 10);
    gfx::CustomMaterial mat = uni({1, 1, 1, 1});
    // 40000 fits in 16 bits but lies far beyond the quad's four vertices, 0 to 3.
    if (c.kind == 0) m.indices = std::vector<std::uint16_t>{0, 1, 2, 0, 2, 40000};
    if (c.kind == 1) {
      mat.defines = {"UNI_VERTEX_COLOUR"};
      mat.layout.push_back({std::string(gfx::attr::kColour), 1});
      // Three colours for four positions: the last vertex would read past the end of the data.
      m.set(gfx::attr::kColour, std::vector<glm::vec4>(3, glm::vec4(1.0f)));
    }
    // Cuts the 16 bytes of the colour to its first float.
    if (c.kind == 2) mat.uniforms.resize(4);  // red only
    h.spawn_mesh(std::move(m), mat);
    h.frame(2);
    auto pic = h.read(cam);
    ASSERT_TRUE(pic.ok());
    if (c.kind == 2) {
      // The missing bytes read as zeros: red 1, green and blue 0, alpha 0.
      EXPECT_EQ(pic->pixel(4, 4)[0], 255);
      EXPECT_EQ(pic->pixel(4, 4)[1], 0);
    } else {
      EXPECT_EQ(pic->pixel(4, 4)[0], 0);
      EXPECT_EQ(h.renderer().stats().skipped, 1u);
    }
    EXPECT_EQ(log.count_containing(c.log), 1u);
  }
}

// Six meshes are spawned. The green spheres behind the camera and far to the right are culled; the
// other four are drawn: the red sphere, the quad at the edge, the exempt sphere and the custom
// quad. The last two are just as far out of view, so they count as draws without appearing in the
// picture.
TEST(Culling, OnlyStandardMeshesWhollyOutsideTheViewAreLeftOut) {
  Headless h;
  auto img = h.image({16, 16});
  auto cam = h.camera(img, {0, 0, 3});
  h.spawn_mesh(gfx::shapes::sphere(0.5f, 8, 4), unlit({1, 0, 0, 1}), {0, 0, 0});     // in view
  h.spawn_mesh(gfx::shapes::sphere(0.5f, 8, 4), unlit({0, 1, 0, 1}), {0, 0, 10});    // behind the camera
  h.spawn_mesh(gfx::shapes::sphere(0.5f, 8, 4), unlit({0, 1, 0, 1}), {50, 0, 0});    // far to the right
  // Four wide and centred on 2.9, the quad spans x from 0.9 to 4.9: it must be kept for its left
  // part, although its centre is far to the side.
  auto edge = h.spawn_mesh(gfx::shapes::quad(4, 4), unlit({0, 0, 1, 1}), {2.9f, 0, 0});  // half in view
  auto exempt = h.spawn_mesh(gfx::shapes::sphere(0.5f, 8, 4), unlit({0, 1, 0, 1}), {-50, 0, 0});
  h.world().insert(exempt, gfx::NoFrustumCulling{});
  h.spawn_mesh(gfx::shapes::quad(1, 1), uni({1, 1, 1, 1}), {0, 50, 0});  // custom: never culled
  h.frame();
  EXPECT_EQ(h.renderer().stats().culled, 2u);
  EXPECT_EQ(h.renderer().stats().draws, 4u);
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok());
  EXPECT_EQ(pic->pixel(8, 8)[0], 255);
  EXPECT_EQ(pic->pixel(15, 8)[2], 255);  // the quad's visible half
  (void)edge;
}

TEST(Viewports, ACameraDrawsOnlyItsPartOfTheTarget) {
  struct Case {
    const char* name;
    gfx::Viewport vp;
    std::uint32_t first_red, last_red;  // columns drawn (last excluded); equal: none
  };
  // The target is 16 wide. A viewport from 12 with width 8 would end at 20 and is cut to columns
  // 12 to 15; one that starts at 20 has nothing left, which the equal bounds 0 and 0 stand for.
  const Case cases[] = {
      {"right half", {8, 0, 8, 8}, 8, 16},
      {"clipped at the edge", {12, 0, 8, 8}, 12, 16},
      {"outside", {20, 0, 8, 8}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headless h;
    auto img = h.image({16, 8});
    gfx::Camera cam = Headless::plain_camera();
    cam.clear_colour = glm::vec4(1, 0, 0, 1);
    cam.viewport = c.vp;
    auto e = h.camera(img, {0, 0, 3}, {0, 0, 0}, cam);
    h.frame();
    // A camera whose viewport misses the image gets no targets at all.
    EXPECT_EQ(h.renderer().has_targets(e), c.first_red != c.last_red);
    if (c.first_red != c.last_red) {
      // The size is the one after clipping: 4 x 8 for the viewport that starts at 12.
      EXPECT_EQ(h.renderer().view_size(e), (gfx::Size{c.last_red - c.first_red, 8}));
    }
    // The image itself, read whatever the camera did.
    const std::uint32_t tex = h.renderer().image_texture(h.world(), img.id());
    ASSERT_NE(tex, 0u);
    std::vector<std::uint8_t> px(16 * 8 * 4);
    glGetTextureImage(tex, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(px.size()), px.data());
    for (std::uint32_t x = 0; x < 16; ++x) {
      const bool red = x >= c.first_red && x < c.last_red;
      // Red of column x in row 3. Any row would do, as the viewports cover the full height.
      EXPECT_EQ(px[(3 * 16 + x) * 4], red ? 255 : 0) << x;
    }
  }
}

TEST(Viewports, ASubViewShowsItsPartOfTheFullPicture) {
  Headless h;
  auto full_img = h.image({16, 16});
  auto part_img = h.image({8, 8});
  auto full = h.camera(full_img, {0, 0, 3});
  gfx::Camera c = Headless::plain_camera();
  // Full picture size, offset and size of the part: columns 8 to 15 and rows 0 to 7 of a 16 x 16
  // picture.
  c.sub_view = gfx::SubView{{16, 16}, {8, 0}, {8, 8}};  // the top right quarter
  auto part = h.camera(part_img, {0, 0, 3}, {0, 0, 0}, c);
  const glm::vec4 colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  // The four unit quads meet at the origin, in the order top left, top right, bottom left, bottom
  // right.
  const glm::vec3 at[4] = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
  for (int i = 0; i < 4; ++i) h.spawn_mesh(gfx::shapes::quad(1.0f, 1.0f), unlit(colours[i]), at[i]);
  // The small white sphere sits over the green quad and puts curved edges into the quarter being
  // compared, where a slight shift would show.
  h.spawn_mesh(gfx::shapes::sphere(0.2f, 12, 6), unlit({1, 1, 1, 1}), {0.7f, 0.6f, 0.1f});
  h.frame();
  auto a = h.read(full);
  auto b = h.read(part);
  ASSERT_TRUE(a.ok() && b.ok());
  int differing = 0;
  // Pixel (x, y) of the part is set against (8 + x, y) of the full picture. The count is of
  // channels, not pixels: at most 2 of 8 * 8 * 3 = 192 may differ.
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x)
      for (int k = 0; k < 3; ++k) differing += a->pixel(8 + x, y)[k] != b->pixel(x, y)[k] ? 1 : 0;
  EXPECT_LE(differing, 2);
  // Two blank pictures would also agree, so this makes sure that the quarter shows something.
  EXPECT_EQ(b->pixel(1, 6)[1], 255);  // green: the top right quad
}

}  // namespace
