// "cretes": ridge lines one behind the other, each bulging with a row of
// spectrum values; new rows enter at the front about twelve times a second.
// With hidden lines on, each ridge stands on an opaque curtain in the
// background colour, and lies 0.005 in front of it so that only the
// curtains of nearer rows hide it.
#include <cmath>

#include "core/num.h"
#include "web/lot2/noise.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
constexpr std::string_view kRidgesKind = "cretes";
}

AnimBox build_cretes(BuildCtx& ctx) {
  auto s = std::make_unique<CretesAnim>();
  s->rows.assign(count(ctx.look, kRidgesKind, "n", 4), std::array<float, 64>{});  // at most 80
  s->fill = spawn_preset(ctx, 1);
  s->lines = spawn_lines(ctx);
  return AnimBox(s.release());
}

void CretesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_cretes(*this, frame, world); }

void animate_cretes(CretesAnim& s, const FrameCtx& f, AnimWorld& world) {
  // 1. Whole rows: k = floor(tick) of them (no more than the landscape
  // holds), the fraction kept. A tick that is not finite adds a whole
  // landscape and starts again from 0.
  const float tick = s.tick + number(f.look, kRidgesKind, "vitesse") * f.dt * 12.0f * f.speed;
  std::uint64_t whole = s.rows.size();
  if (std::isfinite(tick)) {
    const float fl = std::floor(tick);
    whole = std::min<std::uint64_t>(core::sat_cast<std::uint64_t>(fl), s.rows.size());
    s.tick = tick - fl;
  } else {
    s.tick = 0.0f;
  }
  if (whole > 0) {
    std::array<float, 64> row{};
    for (std::size_t k = 0; k < 64; ++k)
      row[k] = f.spectrum[k] + 0.05f * std::fabs(std::sin(0.7f * static_cast<float>(k) + 3.0f * f.time));
    for (std::uint64_t n = 0; n < whole; ++n) {
      s.rows.pop_back();
      s.rows.push_front(row);
    }
  }

  // 2. Frame values.
  const float lift_i = number(f.look, kRidgesKind, "amplitude") * f.reactivity;
  const float w = 3.0f * divisor(f.look, kRidgesKind, "largeur");
  const bool hidden = number(f.look, kRidgesKind, "cache") >= 0.5f;
  const float tilt = number(f.look, kRidgesKind, "inclinaison");
  const float ct = std::cos(tilt), st = std::sin(tilt);
  const auto q = [ct, st](const glm::vec3& p) { return glm::vec3(p.x, p.y * ct - p.z * st, p.y * st + p.z * ct); };
  const glm::vec3 lift = q(glm::vec3(0.0f, 0.0f, 0.005f));
  const glm::vec3 p0(f.palette[0]), a(f.palette[1]), b(f.palette[2]);
  const float g = static_cast<float>(s.rows.size());

  // Across the line: x and the envelope are the same for every row.
  std::array<float, 64> xs{}, envelope{};
  for (std::size_t j = 0; j < 64; ++j) {
    xs[j] = (static_cast<float>(j) / 63.0f - 0.5f) * 6.0f;
    const float sx = xs[j] / w;
    const float e0 = std::fmax(1.0f - sx * sx, 0.0f);
    envelope[j] = e0 * e0;
  }
  s.points.clear();
  s.indices.clear();
  s.segments.clear();
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    const std::array<float, 64>& values = s.rows[r];
    const float rf = static_cast<float>(r);
    const float z = 1.5f - rf * 6.0f / g;
    const float fade = 1.0f - 0.7f * rf / g;
    const float p = 1.0f - rf / g;
    const glm::vec3 colour = fade * (p * b + (1.0f - p) * a);
    s.top.clear();
    s.bottom.clear();
    for (std::size_t j = 0; j < 64; ++j) {
      const float x = xs[j];
      const float y = envelope[j] * values[(5 * r + 37 * j) % 64] * 1.8f * lift_i;
      s.top.push_back({q({x, y, z}), colour});
      if (hidden) s.bottom.push_back({q({x, -1.0f, z}), p0});
    }
    for (std::size_t j = 0; j + 1 < 64; ++j)
      s.segments.push_back({s.top[j].position + lift, s.top[j + 1].position + lift, colour, colour});
    if (hidden) {
      for (ColoredPoint& c : s.top) c.colour = p0;  // the curtain is painted in the background colour
      ribbon_strip(s.points, s.indices, s.top, s.bottom);
    }
  }
  write_colored_mesh(s.fill, world.meshes, s.points, s.indices);
  write_segments(s.lines, world.meshes, s.segments);
}

}  // namespace web::lot2
