// The field and point-set kinds: "turing", "nebuleuse", "sphere-pulsante",
// "nuage" (from pictures the test writes) and "typo", built by web::build
// and stepped by web::animate with scripted sound.
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <webp/encode.h>

#include "gfx/image.h"
#include "probe.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "web/lot2/fields.h"
#include "web/lot2/noise.h"

namespace {

using lot2_testing::k60fps;
using lot2_testing::Probe;
namespace lot2 = web::lot2;

using lot2_testing::with;

using lot2_testing::colours;

// ---- turing ----

// The grids after `steps` silent steps from `from`, as the animator makes
// them (bass and treble 0: the style's own feed and kill).
lot2::TuringAnim stepped(const lot2::TuringAnim& from, int steps, float feed = 0.03f, float kill = 0.06f) {
  // Only the two grids are copied; the rest of the state keeps its defaults, so a result can be
  // compared with a live animator through u and v alone.
  lot2::TuringAnim t;
  t.u = from.u;
  t.v = from.v;
  t.next_u.resize(t.u.size());
  t.next_v.resize(t.v.size());
  // The kill argument is the sum of both rates, because the reaction takes V * K away from V: the
  // defaults pass 0.03 and 0.09. The last two numbers are the diffusion rates of u and v.
  for (int i = 0; i < steps; ++i) lot2::turing_step(t, feed, kill + feed, 1.0f, 0.5f);
  return t;
}

// The indices passed after row and column are up, down, left and right, already wrapped by the
// caller: for cell (0, 0) that is 71, 1, 127 and 1. A uniform grid gives zero only if the
// neighbours' weights balance the centre's.
TEST(Turing, LaplacianOfAUniformGridIsZeroAndWrapsItsNeighbours) {
  std::vector<float> g(lot2::kTuringCells, 0.7f);
  EXPECT_NEAR(lot2::a::laplacian(g, 0, 0, 71, 1, 127, 1), 0.0f, 1e-6f);
  g[71 * 128 + 127] = 1.7f;  // the corner diagonal to cell (0, 0) across both wraps
  // One neighbour rose by 1.0, so the result moves by that neighbour's weight alone: 0.05 for a
  // diagonal. Without the wrap on both axes it would still be 0.
  EXPECT_NEAR(lot2::a::laplacian(g, 0, 0, 71, 1, 127, 1), 0.05f, 1e-6f);
}

// One step of every cell, edges and corners included, as the update reads
// with the stencil's own Laplacian.
TEST(Turing, AStepIsTheReactionOfEveryCellWithItsWrappedNeighbours) {
  lot2::TuringAnim t;
  // A fixed seed gives the same uneven grids on every run, so a failing cell can be found again.
  core::XorShift32 rng(7);
  for (std::size_t i = 0; i < lot2::kTuringCells; ++i) {
    t.u.push_back(rng.next_f32());
    t.v.push_back(rng.next_f32());
  }
  t.next_u.resize(lot2::kTuringCells);
  t.next_v.resize(lot2::kTuringCells);
  // The step replaces u and v, so the expected values need a copy from before it. They also prove
  // that no cell reads a neighbour already updated in the same step.
  const lot2::TuringAnim old = t;
  const float F = 0.04f, K = 0.1f, du = 0.9f, dv = 0.45f;
  lot2::turing_step(t, F, K, du, dv);
  for (std::size_t row = 0; row < 72; ++row)
    for (std::size_t col = 0; col < 128; ++col) {
      // Adding 71 modulo 72 is one row up without taking an unsigned index below zero: row 0 gives
      // 71, row 5 gives 4. The columns can use a mask because 128 is a power of two.
      const std::size_t c = row * 128 + col, up = (row + 71) % 72, down = (row + 1) % 72;
      const std::size_t left = (col + 127) & 127, right = (col + 1) & 127;
      const float U = old.u[c], V = old.v[c];
      const float lu = lot2::a::laplacian(old.u, row, col, up, down, left, right);
      const float lv = lot2::a::laplacian(old.v, row, col, up, down, left, right);
      // What U loses to U * V * V is what V gains, and both are clamped to 0..1. ASSERT ends the
      // test at the first wrong cell instead of reporting up to 9,216 of them.
      ASSERT_NEAR(t.u[c], std::clamp(U + du * lu - U * V * V + (1 - U) * F, 0.0f, 1.0f), 1e-6f) << row << " " << col;
      ASSERT_NEAR(t.v[c], std::clamp(V + dv * lv + U * V * V - V * K, 0.0f, 1.0f), 1e-6f) << row << " " << col;
    }
}

// The cases fit six steps per unit of vitesse, held within 1 and 16: 0.05 would give 0.3 and still
// makes one step, 0.5 gives 3, and 3 would give 18 and stops at 16.
TEST(Turing, StepsPerFrameFollowTheSpeedWithinOneAndSixteen) {
  struct Case {
    float vitesse;
    int steps;
  };
  for (const Case c : {Case{0.05f, 1}, Case{0.5f, 3}, Case{1.0f, 6}, Case{3.0f, 16}}) {
    Probe p("turing", with({{"vitesse", c.vitesse}}));
    const auto* s = p.state<lot2::TuringAnim>();
    ASSERT_TRUE(s);
    // Computed before the frame, because s points at the live state that p.step changes. Exact
    // equality is possible since both sides run the same turing_step the same number of times.
    const lot2::TuringAnim expected = stepped(*s, c.steps);
    p.step(k60fps);
    EXPECT_EQ(s->v, expected.v) << c.vitesse;
    EXPECT_EQ(s->u, expected.u) << c.vitesse;
  }
}

TEST(Turing, AHeldBeatDropsOnceAndDropsCanBeSwitchedOff) {
  for (const bool drops : {true, false}) {
    // At this speed a frame makes a single step, so one plain step is the whole expected change
    // and any difference from it must be the drop.
    Probe p("turing", with({{"vitesse", 0.05f}, {"gouttes", drops ? 1.0f : 0.0f}}));
    const auto* s = p.state<lot2::TuringAnim>();
    const lot2::TuringAnim plain = stepped(*s, 1);
    p.sound.beat = 1.0f;
    p.step(k60fps);
    EXPECT_EQ(s->v != plain.v, drops);
    EXPECT_FLOAT_EQ(s->last_beat, 1.0f);  // followed either way
    // Taken again from the grids after the first frame, drop included, so that the second frame is
    // compared with one more plain step and nothing else.
    const lot2::TuringAnim held = stepped(*s, 1);
    p.step(k60fps);  // still held: no new drop
    EXPECT_EQ(s->v, held.v);
  }
}

// A drop of size 5 from row 70 covers rows 70, 71, 0, 1 and 2, and from column 126 likewise 126,
// 127, 0, 1 and 2. The sum of 25 matches those 5 x 5 cells set to 1, with nothing added elsewhere.
TEST(Turing, DropsWrapAtTheLastRowsAndColumns) {
  std::vector<float> v(lot2::kTuringCells, 0.0f);
  lot2::turing_drop(v, 70, 126, 5);
  float sum = 0.0f;
  for (const float x : v) sum += x;
  EXPECT_EQ(sum, 25.0f);
  for (const std::size_t row : {70u, 71u, 0u, 1u, 2u})
    for (const std::size_t col : {126u, 127u, 0u, 1u, 2u}) EXPECT_EQ(v[row * 128 + col], 1.0f) << row << " " << col;
}

TEST(Turing, EvolvesWhilePausedAndAnUnknownStyleIsSpots) {
  Probe p("turing", with({{"style", 7}}));
  // The second probe keeps the default style and gets the same pause and frames, so equal grids at
  // the end mean that style 7 is stepped with the default's rates.
  Probe spots("turing");
  p.pause(true);
  spots.pause(true);
  // A copy, since the state's own vector is rewritten by the frames below.
  const std::vector<float> before = p.state<lot2::TuringAnim>()->v;
  p.step(k60fps, 3);
  spots.step(k60fps, 3);
  EXPECT_NE(p.state<lot2::TuringAnim>()->v, before);
  EXPECT_EQ(p.state<lot2::TuringAnim>()->v, spots.state<lot2::TuringAnim>()->v);
}

TEST(Turing, StrongContrastShowsPureColourB) {
  Probe p("turing", with({{"contraste", 3}}));
  p.step(k60fps, 4);
  const auto* s = p.state<lot2::TuringAnim>();
  const auto& c = colours(*p.mesh(0));
  ASSERT_EQ(c.size(), lot2::kTuringCells);
  const glm::vec4 b(glm::vec3(p.fixture().palette[2]), 1.0f), bg(glm::vec3(p.fixture().palette[0]), 1.0f);
  std::size_t pure = 0, empty = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    // At contraste 3 a cell is fully colour B from v = 1/9 on. The small margin leaves out cells
    // so near the limit that rounding decides; cells between 0 and the limit are blends and are
    // not compared.
    if (s->v[i] >= 1.0f / 9.0f + 1e-6f) {
      EXPECT_EQ(c[i], b) << i;
      ++pure;
    } else if (s->v[i] == 0.0f) {
      EXPECT_EQ(c[i], bg) << i;
      ++empty;
    }
  }
  // Guards the loop above, which would pass without comparing a single colour B cell if the
  // pattern had died out.
  EXPECT_GT(pure, 100u);  // the 30 seeds, grown
}

// ---- nebuleuse ----

TEST(Nebuleuse, OneVertexAsTheFormulaSaysInSilence) {
  Probe p("nebuleuse");
  p.step(k60fps);
  const gfx::Mesh* grid = p.mesh(0);
  ASSERT_TRUE(grid);
  const auto& c = colours(*grid);
  ASSERT_EQ(c.size(), 161u * 91u);
  // Read after the frame, because the colours were computed with the time that the frame had
  // advanced to.
  const float t = 0.05f * p.root().time;
  // The density v is read at a point shifted by a first noise value w, while u, which mixes
  // colours A and B, is read at its own scale and offset. The alpha then lays that mix over the
  // background.
  const auto expected = [&](float X, float Y) {
    const float S = 0.35f;
    const glm::vec3 q(X * S, Y * S, t);
    const float w = 0.8f * lot2::nebula_octaves(1.5f * q);
    const float u = std::clamp(0.5f + 0.5f * lot2::nebula_octaves(2.0f * q + glm::vec3(9.0f)), 0.0f, 1.0f);
    const float v = std::clamp(0.35f + 0.9f * lot2::nebula_octaves(q + glm::vec3(w)), 0.0f, 1.0f);
    // Since v is at most 1, silence leaves a at most 0.5: the densest point is still half
    // background.
    const float a = std::fmin(v * v * 0.5f, 1.0f);  // silence: D = 0.5
    const auto& pal = p.fixture().palette;
    return (1.0f - a) * glm::vec3(pal[0]) + a * ((1.0f - u) * glm::vec3(pal[1]) + u * glm::vec3(pal[2]));
  };
  // Two opposite corners and the centre. With 160 by 90 cells, vertex (80, 45) maps to exactly (0,
  // 0); y falls from 2.6 to -2.6 as j grows, and each row holds 161 vertices.
  for (const auto& [i, j] : {std::pair{0u, 0u}, std::pair{80u, 45u}, std::pair{160u, 90u}}) {
    const glm::vec3 e = expected(2.0f * (i / 160.0f) * 4.6f - 4.6f, 2.6f - 2.0f * (j / 90.0f) * 2.6f);
    const glm::vec4 got = c[j * 161 + i];
    EXPECT_NEAR(got.r, e.r, 1e-5f);
    EXPECT_NEAR(got.g, e.g, 1e-5f);
    EXPECT_NEAR(got.b, e.b, 1e-5f);
    EXPECT_EQ(got.a, 1.0f);
  }
}

TEST(Nebuleuse, PausedTheDensityAndStarsStillFollowTheSound) {
  Probe p("nebuleuse");
  p.step(k60fps);
  p.pause(true);
  // The reference comes from a frame already paused, so the frames after it share its time and can
  // differ only through the sound.
  p.step(k60fps);
  const std::vector<glm::vec4> quiet = colours(*p.mesh(0));
  const std::vector<glm::vec4> dim = colours(*p.mesh(1));
  p.step(k60fps);
  EXPECT_EQ(colours(*p.mesh(0)), quiet);  // time stands still
  p.sound.bass = 1.0f;
  p.sound.high = 1.0f;
  p.step(k60fps);
  EXPECT_NE(colours(*p.mesh(0)), quiet);
  EXPECT_NE(colours(*p.mesh(1)), dim);
}

// A grid whose mesh has left the store (the scene torn down) is not made
// again; the stars are still written.
TEST(Nebuleuse, AGoneGridIsLeftAloneAndTheStarsGoOn) {
  Probe p("nebuleuse");
  p.step(k60fps);
  // The probe hands out its state as const; the cast lets the test take the handle away from the
  // live animator, as a torn-down scene would.
  auto& s = *const_cast<lot2::NebuleuseAnim*>(p.state<lot2::NebuleuseAnim>());
  const std::vector<glm::vec4> cloud = colours(*p.mesh(0));
  s.grid.dyn.mesh = gfx::Handle<gfx::Mesh>{};  // names no mesh of the scene any more
  // Raised so that the stars must change if they are written at all; with the same sound, equal
  // colours would prove nothing.
  p.sound.high = 1.0f;
  const std::vector<glm::vec4> stars = colours(*p.mesh(1));
  p.step(k60fps);
  EXPECT_EQ(colours(*p.mesh(0)), cloud);
  // An empty handle still resolves to a mesh here, one without vertices. It has to stay empty: a
  // writer that skipped the check would put the cloud into that shared mesh.
  EXPECT_EQ(p.fixture().world().res<gfx::Assets<gfx::Mesh>>()->get(gfx::Handle<gfx::Mesh>{})->vertex_count(), 0u);
  EXPECT_NE(colours(*p.mesh(1)), stars);
}

TEST(Nebuleuse, BrightStarsAndBlackStars) {
  // The big stars come first in the mesh: with brillantes 8, stars 0 to 7 have size 3 and the
  // others size 1. Setting etoiles to 0 blackens the colours but leaves the sizes as they were.
  struct Case {
    float bright, shine;
    std::size_t big;
  };
  for (const Case c : {Case{0, 1, 0}, Case{40, 1, 40}, Case{8, 0, 8}}) {
    Probe p("nebuleuse", with({{"brillantes", c.bright}, {"etoiles", c.shine}}));
    p.step(k60fps);
    const gfx::Mesh* stars = p.mesh(1);
    ASSERT_TRUE(stars);
    const auto& size = Probe::values<glm::vec2>(*stars, gfx::attr::kUv1);
    const auto& col = colours(*stars);
    // 400 stars of four corners each, so star k starts at vertex 4 * k.
    ASSERT_EQ(size.size(), 1600u);
    for (std::size_t k = 0; k < 400; ++k) {
      EXPECT_EQ(size[4 * k].x, k < c.big ? 3.0f : 1.0f) << k;
      if (c.shine == 0.0f) {
        EXPECT_EQ(glm::vec3(col[4 * k]), glm::vec3(0.0f)) << k;
      } else {
        EXPECT_NEAR(col[4 * k].r, k < c.big ? 0.8f : 0.3f, 1e-6f) << k;  // silence: the base
      }
    }
  }
}

// ---- sphere-pulsante ----

// Loud or silent, without amplitude the points only move with the beat; in
// silence the surface is colour A, loud the spikes colour it toward B.
TEST(SpherePulsante, WithoutAmplitudeItOnlyBreathes) {
  Probe p("sphere-pulsante", with({{"amplitude", 0}}));
  p.sound.beat = 0.5f;
  p.step(k60fps);
  const gfx::Mesh* m = p.mesh(0);
  ASSERT_TRUE(m);
  const web::Shape rest = web::sphere(1.6f, 96, 64, 3.14159265f);
  // Called after both frames, and reads the mesh afresh each time. The beat stays at 0.5, so each
  // compared point lies 0.08 x 0.5 = 0.04 out along its rest normal, whatever the spectrum does.
  const auto check_positions = [&] {
    const auto& pos = Probe::positions(*m);
    ASSERT_EQ(pos.size(), rest.positions.size());
    for (std::size_t i = 0; i < pos.size(); i += 97) {
      const glm::vec3 e = rest.positions[i] + rest.normals[i] * (0.08f * 0.5f);
      EXPECT_NEAR(glm::length(pos[i] - e), 0.0f, 1e-5f) << i;
    }
  };
  check_positions();
  const glm::vec3 a(p.fixture().palette[1]);
  for (const glm::vec4& c : colours(*m)) ASSERT_EQ(glm::vec3(c), a);
  p.sound.spec.fill(1.0f);
  p.step(k60fps);
  check_positions();
  // The colour follows the spike's strength before amplitude scales it, so a loud spectrum colours
  // the surface even though no point moved.
  EXPECT_NE(glm::vec3(colours(*m)[97 * 32]), a);
  // Faceted: no normals of its own (the padding).
  EXPECT_EQ(Probe::values<glm::vec3>(*m, gfx::attr::kNormal)[5], glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST(SpherePulsante, PointedSpikesAreCubed) {
  // At the pole (normal +Y, band 0) with time 0 the noise is the lattice
  // corner (0, 3, 0): band 0 is chosen so that the soft spike is h.
  const float g = lot2::corner_hash(0, 3, 0);
  for (const float h : {0.5f, 1.0f}) {
    std::array<float, 64> spectrum{};
    // Solves the soft spike for the band: the noise g is brought to 0.5 * g + 0.5 and multiplied
    // by the band's level, which gives back h. The other bands stay 0, so reading a wrong one
    // would show.
    spectrum[0] = h / (0.5f * g + 0.5f);
    EXPECT_NEAR(lot2::pulse_spike(spectrum, {0, 1, 0}, 0.0f, false), h, 1e-6f);
    // Cubing lowers weak spikes and raises strong ones: h = 0.5 becomes 0.375, h = 1 becomes 3.
    EXPECT_NEAR(lot2::pulse_spike(spectrum, {0, 1, 0}, 0.0f, true), 3.0f * h * h * h, 1e-5f);
  }
  EXPECT_NEAR(3.0f * 0.5f * 0.5f * 0.5f, 0.375f, 1e-7f);
}

TEST(SpherePulsante, ShapesAndSmoothNormals) {
  struct Case {
    float form;
    std::size_t vertices;
  };
  // Shapes 0 and 1 have 97 x 65 = 6,305 vertices, shape 2 has 49 x 97 = 4,753. The unknown shape 9
  // gets the first count, so it must not fall through to the last shape.
  for (const Case c : {Case{0, 97 * 65}, Case{1, 97 * 65}, Case{2, 49 * 97}, Case{9, 97 * 65}}) {
    Probe p("sphere-pulsante", with({{"forme", c.form}, {"facettes", 0}}));
    p.sound.spec.fill(0.8f);
    p.step(k60fps);
    const auto* s = p.state<lot2::SpherePulsanteAnim>();
    ASSERT_TRUE(s && s->smooth);
    const gfx::Mesh* m = p.mesh(0);
    ASSERT_EQ(m->vertex_count(), c.vertices) << c.form;
    // The rest normals go with the moved points; the rounded cube's are its
    // points' directions.
    const auto& n = Probe::values<glm::vec3>(*m, gfx::attr::kNormal);
    EXPECT_EQ(n, s->shape.normals);
    if (c.form == 1) {
      for (std::size_t i = 100; i < s->shape.positions.size(); i += 301) {
        EXPECT_NEAR(glm::length(n[i] - glm::normalize(s->shape.positions[i])), 0.0f, 1e-5f);
      }
    }
    EXPECT_TRUE(p.all_finite());
  }
}

// ---- nuage ----

class NuagePictures : public ::testing::Test {
protected:
  testing_support::TempDir dir;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that gives back a path.
  std::string png(const std::string& name, std::uint32_t w, std::uint32_t h, glm::u8vec4 rgba) {
    gfx::Image img(w, h);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4)
      for (int c = 0; c < 4; ++c) img.rgba[i + static_cast<std::size_t>(c)] = rgba[c];
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(gfx::write_png(path, img).ok());
    return path;
  }
  std::string bytes(const std::string& name, const std::string& data) {
    const std::string path = (dir.path() / name).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  static project::Look look(const std::string& image, float n = 500) {
    project::Look l = with({{"n", n}});
    l.texts["image"] = image;
    return l;
  }
  // Returns a copy because the probe and its state end with this function. A build without state
  // gives an empty list, which cannot pass for the 500 points expected by the callers.
  static std::vector<glm::vec3> homes(const project::Look& l) {
    Probe p("nuage", l);
    const auto* s = p.state<lot2::NuageAnim>();
    return s ? s->home : std::vector<glm::vec3>{};
  }
};

TEST_F(NuagePictures, UnusablePicturesGiveTheShapeAndOneLogLineEach) {
  const std::vector<glm::vec3> heart = homes(with({{"n", 500}}));
  // Ensures that the comparisons below are made against a real cloud and not between two empty
  // lists.
  ASSERT_EQ(heart.size(), 500u);
  const std::string fifo = (dir.path() / "fifo").string();
  // Opening a pipe for reading waits until something opens it for writing, and nothing here does:
  // a loader that opened it like a plain file would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = png("whole.png", 8, 8, {255, 255, 255, 255});
  std::ifstream in(good, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A PNG signature and IHDR declaring 60,000 x 60,000.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\xea\x60\0\0\xea\x60\x08\x06\0\0\0\0\0\0\0", 33);
  // The last two files decode properly but hold no pixel to place a point on, being fully
  // transparent or black. huge.png is 33 bytes long and declares 3.6 billion pixels.
  const std::string paths[] = {
      (dir.path() / "missing.png").string(),
      dir.path().string(),
      fifo,
      "/dev/null",
      bytes("empty.png", ""),
      bytes("cut.png", whole.substr(0, whole.size() / 2)),
      bytes("huge.png", huge),
      png("clear.png", 16, 16, {255, 255, 255, 0}),
      png("black.png", 16, 16, {0, 0, 0, 255}),
  };
  for (const std::string& path : paths) {
    // A new capture for each path, so that the count of one line belongs to this picture alone.
    testing_support::LogCapture log;
    EXPECT_EQ(homes(look(path)), heart) << path;
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << path;
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
  }
  testing_support::LogCapture log;
  EXPECT_EQ(homes(look("")), heart);  // an empty text is no picture: nothing said
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(NuagePictures, SmallPicturesAreReadPixelByPixelAndRepeat) {
  // 20 x 20 red pixels, fewer than 16 n: all 400 are candidates, spread
  // over the 500 points; each point keeps red, whatever the palette.
  const std::string path = png("red.png", 20, 20, {255, 0, 0, 255});
  gfx::Image img(20, 20);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = img.rgba[i + 3] = 255;
  EXPECT_EQ(lot2::picture_candidates(img, 500).size(), 400u);
  // 16 n is now 160, fewer than the 400 pixels, so pixels are skipped: columns 0, 3, ... 18 make
  // seven, and the same for the rows.
  EXPECT_EQ(lot2::picture_candidates(img, 10).size(), 49u);  // step 3: 7 x 7 pixels

  Probe p("nuage", look(path));
  p.step(k60fps);
  const auto* s = p.state<lot2::NuageAnim>();
  ASSERT_EQ(s->home.size(), 500u);
  // Pixels per unit of space: the 20 pixels span 3.6 units. Undoing the scale and the centring
  // gives back the pixel, with y reversed because picture rows run downward.
  const float norm = 20.0f / 3.6f;
  for (std::size_t k = 0; k < 500; ++k) {
    EXPECT_EQ(s->tints[k].own, 1u);
    EXPECT_EQ(s->tints[k].colour, glm::vec3(1, 0, 0));
    // On a pixel's place, within the jitter.
    const float x = s->home[k].x * norm + 10.0f, y = 10.0f - s->home[k].y * norm;
    // The jitter of 0.02 units is about 0.11 pixel here, small enough for rounding to find the
    // pixel the point came from.
    EXPECT_NEAR(x, std::round(x), 0.02f * norm + 1e-3f);
    EXPECT_NEAR(y, std::round(y), 0.02f * norm + 1e-3f);
    EXPECT_LE(std::fabs(s->home[k].z), 0.15f);
  }
  const auto& c = colours(*p.mesh(0));
  EXPECT_NEAR(c[0].r, 0.6f, 1e-6f);  // silence: H = 0
  EXPECT_EQ(c[0].g, 0.0f);
  EXPECT_EQ(homes(look(path)), s->home);  // the same cloud at every build
}

TEST_F(NuagePictures, WebPPicturesAndHalfTransparentPixels) {
  gfx::Image img(4, 4);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i + 2] = 255;
    // Four pixels of four bytes make 16 bytes a row, so the first 32 bytes are the top two rows.
    // Alpha 200 must still count as a usable pixel.
    img.rgba[i + 3] = i < 32 ? 200 : 0;  // the top two rows half-transparent, the rest clear
  }
  std::uint8_t* out = nullptr;
  // 16 is the row length in bytes. The encoder allocates the output itself; it is copied into a
  // string for writing and then has to be released with WebPFree.
  const std::size_t n = WebPEncodeLosslessRGBA(img.rgba.data(), 4, 4, 16, &out);
  ASSERT_GT(n, 0u);
  const std::string path = bytes("blue.webp", std::string(reinterpret_cast<char*>(out), n));
  WebPFree(out);
  Probe p("nuage", look(path, 10));
  const auto* s = p.state<lot2::NuageAnim>();
  ASSERT_EQ(s->home.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(s->tints[k].own, 1u);
    EXPECT_GT(s->home[k].y, -0.1f);  // the top half only
  }
}

TEST(Nuage, BlownOutByTheBassAndBackInSilence) {
  Probe p("nuage", with({{"n", 10}, {"dispersion", 1}, {"forme", 2}}));
  EXPECT_EQ(p.state<lot2::NuageAnim>()->home.size(), 10u);  // below range: 10
  p.sound.bass = 1.0f;
  p.step(k60fps, 30);
  const auto* s = p.state<lot2::NuageAnim>();
  const float out = glm::length(s->offsets[3]);
  // An offset travels toward its direction times 4 at full bass and dispersion 1, hence a
  // tolerance after 30 frames instead of equality.
  EXPECT_NEAR(out, glm::length(s->directions[3]) * 4.0f, 0.1f);
  p.pause(true);
  // Silence comes while paused, so the pull back to the home position is due at once but may only
  // begin when the pause ends.
  p.silence();
  p.step(k60fps, 5);
  EXPECT_EQ(glm::length(s->offsets[3]), out);  // paused: nothing moves
  p.pause(false);
  p.step(k60fps, 60);
  // The return decays at 2.5 per second. Sixty frames are one second, but the bound asks only for
  // 0.9 s of decay, about 10.5 % of the distance, which leaves room for the frame steps.
  EXPECT_LT(glm::length(s->offsets[3]), out * std::exp(-2.5f * 0.9f));
}

// ---- typo ----

std::size_t dots(std::u32string_view word) {
  // Each set bit of a glyph row is one drawn instance, so this is the instance count expected for
  // a fully shown word. Characters with a blank glyph add nothing.
  std::size_t n = 0;
  for (const char32_t c : word)
    for (const std::uint8_t row : lot2::glyph_rows(c)) n += static_cast<std::size_t>(__builtin_popcount(row));
  return n;
}

project::Look typo(const std::string& text, std::initializer_list<std::pair<const std::string, float>> params = {}) {
  project::Look l = with(params);
  l.texts["texte"] = text;
  return l;
}

TEST(Typo, WordsSplitUpperCasedAndCut) {
  struct Case {
    std::string text;
    std::vector<std::u32string> words;
  };
  const std::vector<std::u32string> defaults{U"BEAT", U"DROP", U"BASS", U"LIVE", U"LOUD",
                                             U"BOOM", U"HIGH", U"MOVE", U"WOW",  U"DANCE"};
  // No-break, ideographic and em spaces split words as ASCII blanks do, and a text of blanks alone
  // counts as empty. Punctuation stays inside its word, and ß becomes two letters, so a word can
  // grow when upper-cased.
  const Case cases[] = {
      {"", defaults},
      {" \t\u00a0\u3000\n", defaults},
      {"straße", {U"STRASSE"}},
      {"  été\u2003à  Noël ", {U"ÉTÉ", U"À", U"NOËL"}},
      {"e\u0301", {U"E\u0301"}},        // a combining mark stays its own character
      {"שלום", {U"שלום"}},              // no case: as typed
      {"a,b:c \xF0\x9F\x8E\xB5", {U"A,B:C", U"\U0001F3B5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lot2::typo_words(c.text), c.words) << c.text;
  // A word that is too long is cut, not split: the remaining characters are dropped and do not
  // form further words.
  const auto long_word = lot2::typo_words(std::string(10000, 'x'));
  ASSERT_EQ(long_word.size(), 1u);
  EXPECT_EQ(long_word[0], std::u32string(lot2::kTypoMaxChars, U'X'));
}

TEST(Typo, GlyphsOfAccentsAndBlanks) {
  EXPECT_EQ(lot2::glyph_rows(U'É'), lot2::glyph_rows(U'E'));
  EXPECT_EQ(lot2::glyph_rows(U'Ü'), lot2::glyph_rows(U'U'));
  EXPECT_EQ(lot2::glyph_rows(U'Ç'), lot2::glyph_rows(U'C'));
  const std::array<std::uint8_t, 7> blank{};
  // Lower-case letters have no glyph, which is why words are upper-cased first, and Á shows that
  // not every accented capital borrows its base letter. A blank still takes up a cell in the word.
  for (const char32_t c : {U',', U':', U' ', U'a', U'Á', U'\U0001F3B5', U'\u05E9'})
    EXPECT_EQ(lot2::glyph_rows(c), blank) << static_cast<std::uint32_t>(c);
  EXPECT_EQ(lot2::glyph_rows(U'A'), (std::array<std::uint8_t, 7>{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}));
  // The table is indexed by row first, then by character code less 33, so Z is entry 57 of the
  // last row.
  EXPECT_EQ(lot2::GLYPHS[6][U'Z' - 33], 0x1F);
}

TEST(Typo, DefaultWordsAndBeatsMovingOn) {
  Probe p("typo");
  p.step(k60fps);
  const auto* s = p.state<lot2::TypoAnim>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->batch.instances.size(), dots(U"BEAT"));

  // One word: every beat restarts its glow and typing, nothing else.
  Probe one("typo", typo("solo"));
  one.beat_edge();
  const auto* o = one.state<lot2::TypoAnim>();
  EXPECT_EQ(o->word, 0u);
  // The beat sets the glow to 1 and the same frame already fades it, to e^(-4/60), about 0.94.
  EXPECT_NEAR(o->hit, std::exp(-4.0f * static_cast<float>(k60fps)), 1e-6f);
  EXPECT_EQ(o->batch.instances.size(), dots(U"SOLO"));

  // Two words alternate; a held beat changes once.
  Probe two("typo", typo("un deux"));
  const auto* t = two.state<lot2::TypoAnim>();
  for (std::uint32_t k = 1; k <= 4; ++k) {
    two.beat_edge();
    EXPECT_EQ(t->word, k % 2);
  }
  // beat_edge leaves the beat high, so these ten frames hold it without a new rise and the word
  // must stay.
  two.step(k60fps, 10);
  EXPECT_EQ(t->word, 0u);

  // Five words: 1, 2 or 3 ahead, each seen.
  Probe five("typo", typo("a b c d e"));
  const auto* f = five.state<lot2::TypoAnim>();
  std::set<std::uint32_t> moves;
  std::uint32_t last = 0;
  for (int k = 0; k < 40; ++k) {
    five.beat_edge();
    // Adding 5 before subtracting keeps the unsigned difference from going below zero: from word 4
    // to word 1 is (1 + 5 - 4) % 5 = 2. A result of 0 would be the same word twice running.
    const std::uint32_t move = (f->word + 5 - last) % 5;
    EXPECT_GE(move, 1u);
    EXPECT_LE(move, 3u);
    moves.insert(move);
    last = f->word;
  }
  EXPECT_EQ(moves.size(), 3u);
}

// The cell size of the drawn word: the scale of an instance.
float cell(const lot2::TypoAnim& s) { return glm::length(s.batch.instances.at(0).transform[0]); }

TEST(Typo, LongWordsShrinkAndStrasseTakesSevenCells) {
  Probe six("typo", typo("ABCDEF"));
  Probe twelve("typo", typo("ABCDEFABCDEF"));
  six.step(k60fps);
  twelve.step(k60fps);
  // Up to six characters the cell stays at 0.16; beyond that it shrinks so that the word keeps the
  // width of six, and twelve characters get 0.08.
  EXPECT_NEAR(cell(*twelve.state<lot2::TypoAnim>()), cell(*six.state<lot2::TypoAnim>()) / 2.0f, 1e-6f);
  EXPECT_NEAR(cell(*six.state<lot2::TypoAnim>()), 0.16f, 1e-6f);

  Probe strasse("typo", typo("straße"));
  strasse.step(k60fps);
  const auto* s = strasse.state<lot2::TypoAnim>();
  EXPECT_EQ(s->batch.instances.size(), dots(U"STRASSE"));
  // Seven cells: the half width is (6 x 7 - 1) / 2 cells; the last E's
  // rightmost dots sit at column 4 of cell 6.
  float right = -1e9f;
  // The fourth column of a glm transform is its translation, so this finds the rightmost dot's
  // centre.
  for (const auto& i : s->batch.instances) right = std::fmax(right, i.transform[3].x);
  const float R = 0.16f * 6.0f / 7.0f;
  EXPECT_NEAR(right, (4.0f + 36.0f - 20.5f) * R, 1e-4f);
}

TEST(Typo, TypingAtFourteenASecondFrozenWhilePaused) {
  Probe p("typo", typo("ABCDEFGHIJ", {{"animation", 3}}));
  p.beat_edge(0.0);  // typing restarts from nothing shown
  const auto* s = p.state<lot2::TypoAnim>();
  EXPECT_EQ(s->batch.instances.size(), 0u);
  p.step(0.1);  // 1.4 characters: A and B
  EXPECT_NEAR(s->typed, 1.4f, 1e-5f);
  // A character appears as soon as typing has entered it, so the count is rounded up: 0 shows
  // none, 1.4 shows two.
  EXPECT_EQ(s->batch.instances.size(), dots(U"AB"));
  p.pause(true);
  p.step(k60fps, 10);
  EXPECT_NEAR(s->typed, 1.4f, 1e-5f);
  EXPECT_EQ(s->batch.instances.size(), dots(U"AB"));
}

TEST(Typo, NoGlitchWithoutTrebleOrGlow) {
  Probe p("typo", typo("HELLO", {{"animation", 5}}));
  p.sound.high = 0.25f;
  p.step(1.0, 2);  // the glow long gone
  const auto* s = p.state<lot2::TypoAnim>();
  const float R = 0.16f;
  for (const auto& i : s->batch.instances) {
    // Turns the position back into a dot column: five letters of six columns, the last without its
    // gap, centred on 0. Letters fill columns 0 to 4, 6 to 10 and so on, leaving 5, 11, 17 and 23
    // as gaps.
    const float column = i.transform[3].x / R + 14.5f;  // (6 x 5 - 1) / 2
    EXPECT_NEAR(column, std::round(column), 1e-3f);
    EXPECT_LT(column, 30.0f);
    EXPECT_GE(column, 0.0f);
    EXPECT_EQ(std::fmod(std::round(column), 6.0f) < 5.0f, true);  // never in a gap: not shifted
  }
  // Loud treble right after a beat: rows jump by whole cells.
  p.sound.high = 1.5f;
  std::size_t moved = 0;
  for (int k = 0; k < 10; ++k) {
    p.beat_edge();
    for (const auto& i : s->batch.instances) {
      const float column = i.transform[3].x / R + 14.5f;
      EXPECT_NEAR(column, std::round(column), 1e-3f);
      // Only dots outside the word or in a gap are sure to have moved; one shifted onto another
      // letter column goes uncounted. The test therefore asks for some over ten beats, not for an
      // exact number.
      if (column < 0.0f || column >= 30.0f || std::fmod(std::round(column), 6.0f) >= 5.0f) ++moved;
    }
  }
  EXPECT_GT(moved, 0u);
}

TEST(Typo, HugeAndStrangeTextsDrawWithinTheFrame) {
  std::string huge;
  for (int i = 0; i < 10000; ++i) huge += "mot" + std::to_string(i) + " ";
  // The numbered words take 78,890 characters, so resizing adds a last word of 21,110 x: many
  // words and one enormous word in the same text.
  huge.resize(100000, 'x');
  for (const std::string& text : {huge, std::string(100000, 'a'), std::string(5000, ' '),
                                  std::string("e\u0301\u0302\u0303 \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627")}) {
    Probe p("typo", typo(text));
    for (int k = 0; k < 6; ++k) p.beat_edge();
    EXPECT_TRUE(p.all_finite());
    // A glyph has seven rows of five columns, so 35 dots is the most a character can draw.
    EXPECT_LE(p.state<lot2::TypoAnim>()->batch.instances.size(), lot2::kTypoMaxChars * 35);
    // The cutting applies to the words made from the text; the look itself must keep what was
    // typed, in full.
    EXPECT_EQ(p.root().look.texts.at("texte"), text);
  }
}

}  // namespace
