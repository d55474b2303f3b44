// "pendules" and "tentacules": strokes (mode 11) with glowing dots (mode 2),
// written from scratch every frame.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/lot2/noise.h"
#include "web/lot2/strokes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kPendules = "pendules";
constexpr std::string_view kTentacules = "tentacules";

glm::vec3 lerp3(const glm::vec3& a, const glm::vec3& b, float t) { return (1.0f - t) * a + t * b; }

bool finite3(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

AnimBox build_pendules(BuildCtx& ctx) {
  auto s = std::make_unique<PendulesAnim>();
  // The 2 is the lowest count accepted, and animate_pendules relies on it: it spreads the
  // pendulums by dividing by count - 1, which would be 0 for a single one.
  s->count = count(ctx.look, kPendules, "n", 2);  // at most 40
  s->lines = spawn_ribbon_mesh(ctx);
  s->points = spawn_mesh(ctx, 0.14f, true);
  return AnimBox(s.release());
}

void PendulesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_pendules(*this, frame, world); }

// Positions come straight from f.time rather than from the last frame, so the swing cannot drift
// with the frame rate. As the pendulums make whole numbers of swings a minute, they fall out of
// step and line up again every 60 seconds. The trails are the one thing carried from frame to
// frame.
void animate_pendules(PendulesAnim& s, const FrameCtx& f, AnimWorld& world) {
  // The builder leaves the trails empty, so the first frame sizes them here; any later mismatch
  // with the count drops all of them and starts again.
  if (s.trails.size() != s.count) s.trails.assign(s.count, {});
  const float amplitude = number(f.look, kPendules, "amplitude");
  const float length = 3.5f * number(f.look, kPendules, "longueur");
  const float width = number(f.look, kPendules, "epaisseur");
  const bool trails = number(f.look, kPendules, "trainees") >= 0.5f;
  const bool ring = choice(f.look, kPendules, "disposition") == 1;
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  // The largest angle, in radians: 0.3 times the amplitude in silence, 0.8 times it with mid and
  // reactivity at 1.
  const float swing = (0.5f * f.mid * f.reactivity + 0.3f) * amplitude;

  s.segments.clear();
  s.dots.clear();
  for (std::size_t i = 0; i < s.count; ++i) {
    const float fi = static_cast<float>(i);
    // Pendulum i swings i + 20 times a minute.
    const float phase = std::sin((fi + 20.0f) * kTurn / 30.0f * 0.5f * f.time);
    const float u = fi / static_cast<float>(s.count - 1);
    const glm::vec3 c = lerp3(a, b, u);
    // The row runs from x = -3 to x = 3, since u goes from 0 for the first pendulum to 1 for the
    // last.
    glm::vec3 pivot((u - 0.5f) * 6.0f, 2.5f, 0.0f);
    glm::vec2 dir(0.0f, 1.0f);  // toward the camera
    if (ring) {
      pivot = glm::vec3(2.5f * std::cos(kTurn * u), 2.5f, 2.5f * std::sin(kTurn * u));
      // The tangent of the circle at the pivot, so bobs on the ring swing along it rather than
      // toward its centre.
      dir = glm::vec2(-std::sin(kTurn * u), std::cos(kTurn * u));
    }
    const float theta = swing * phase;
    // dir has length 1, so the rod keeps the same length at every angle; at theta = 0 the bob
    // hangs straight below the pivot.
    const glm::vec3 bob = pivot + length * glm::vec3(dir.x * std::sin(theta), -std::cos(theta), dir.y * std::sin(theta));
    s.segments.push_back({pivot, bob, 0.3f * c, 0.6f * c});
    // Steps of three bands wrap at 60, so pendulum 20 listens to band 0 again, like pendulum 0.
    s.dots.push_back({bob, c * (f.spectrum[(3 * i) % 60] + 0.6f), 0.25f * width + 0.5f});

    std::vector<glm::vec3>& trail = s.trails[i];
    // A bob that is not a number is not kept: the trail stays as it was.
    if (finite3(bob)) {
      // The newest point goes in front, so the oldest one is dropped from the back first and the
      // trail stays within kTrail points.
      if (trail.size() >= PendulesAnim::kTrail) trail.pop_back();
      trail.insert(trail.begin(), bob);
    }
    if (!trails) {
      // Emptied rather than just hidden, so that switching the trails back on starts from the
      // current bob and not with a line from an old position.
      trail.clear();
      continue;
    }
    // Fades linearly with age. Point 0 gets 0.6 of the colour, which is also the rod's colour at
    // the bob, so the trail joins the rod without a step.
    const auto shade = [&](std::size_t l) {
      return c * 0.6f * (1.0f - static_cast<float>(l) / static_cast<float>(PendulesAnim::kTrail));
    };
    // Written as l + 1 < size because size() - 1 would wrap around on an empty trail; with one
    // point nothing is drawn.
    for (std::size_t l = 0; l + 1 < trail.size(); ++l) s.segments.push_back({trail[l], trail[l + 1], shade(l), shade(l + 1)});
  }
  write_quads(s.lines, world.meshes, s.segments, width);
  write_billboards(s.points, world.meshes, s.dots);
}

AnimBox build_tentacules(BuildCtx& ctx) {
  auto s = std::make_unique<TentaculesAnim>();
  s->lines = spawn_ribbon_mesh(ctx);
  s->points = spawn_mesh(ctx, 0.08f, true);
  s->count = count(ctx.look, kTentacules, "n", 1);  // at most 16
  return AnimBox(s.release());
}

void TentaculesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_tentacules(*this, frame, world); }

void animate_tentacules(TentaculesAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float q = (1.2f * f.bass * f.reactivity + 0.3f) * number(f.look, kTentacules, "amplitude");
  const float length = number(f.look, kTentacules, "longueur");
  const bool suckers = number(f.look, kTentacules, "ventouses") >= 0.5f;
  const std::uint64_t origin = choice(f.look, kTentacules, "origine");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  const float t = 0.6f * f.time;

  s.segments.clear();
  s.dots.clear();
  for (std::size_t k = 0; k < s.count; ++k) {
    const float fk = static_cast<float>(k);
    const float angle = kTurn * fk / static_cast<float>(s.count);
    // By default the bases stand on a circle at y = -1.5 and grow upward; origin 1 hangs them from
    // y = 4.5, and origin 2 sends them all out from one centre point.
    glm::vec3 p(1.5f * std::cos(angle), -1.5f, 1.5f * std::sin(angle));
    glm::vec3 step(0.0f, 0.15f, 0.0f);
    if (origin == 1) {
      p = glm::vec3(1.5f * std::cos(angle), 4.5f, 1.5f * std::sin(angle));
      step = glm::vec3(0.0f, -0.15f, 0.0f);
    } else if (origin == 2) {
      p = glm::vec3(0.0f, 1.5f, 0.0f);
      // The cosine and sine alone give the vector a length of at least 1, so normalize has no zero
      // vector to divide by. The sine of 1.3 k tilts the arms up or down by different amounts.
      step = 0.15f * glm::normalize(glm::vec3(std::cos(angle), 0.6f * std::sin(1.3f * fk), std::sin(angle)));
    }
    glm::vec3 last_point(0.0f), last_colour(0.0f);
    // p is carried from point to point, so a bend near the base shifts everything after it and the
    // sway adds up toward the tip.
    for (std::size_t l = 0; l < TentaculesAnim::kPoints; ++l) {
      const float sl = static_cast<float>(l) / static_cast<float>(TentaculesAnim::kPoints);
      const float reach = (1.0f - 0.3f * sl) * length;
      // Zero at the base and growing along the arm, so the first step is straight whatever the
      // music does.
      const float wave = q * sl * 0.12f;
      // The axes read the noise at z offsets 0, 4 and 9, so they do not move in unison; the
      // vertical sway is halved.
      p.x += (noise3({2.0f * sl, t, fk}) * wave + step.x) * reach;
      p.y += (0.5f * noise3({2.0f * sl, t, fk + 4.0f}) * wave + step.y) * reach;
      p.z += (noise3({2.0f * sl, t, fk + 9.0f}) * wave + step.z) * reach;
      // The spectrum has 64 entries and this reads every second one, so kPoints must not go above
      // 32.
      const glm::vec3 colour = lerp3(a, b, sl) * (1.2f * f.spectrum[2 * l] + 0.5f);
      if (suckers && l % 3 == 0) s.dots.push_back({p, 0.6f * colour, 1.2f * (1.0f - sl) + 0.2f});
      // The base point itself is not drawn: the stroke starts one step away.
      if (l > 0) s.segments.push_back({last_point, p, last_colour, colour});
      last_point = p;
      last_colour = colour;
    }
  }
  write_quads(s.lines, world.meshes, s.segments, number(f.look, kTentacules, "epaisseur"));
  write_billboards(s.points, world.meshes, s.dots);
}

}  // namespace web::lot2
