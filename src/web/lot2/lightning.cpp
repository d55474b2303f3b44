// "eclairs": a thunderstorm. Jagged branching bolts strike on strong beats
// (with bass), flicker and fade in 0.35 s, the sky flashes with them, and
// rain falls faster with the mid band.
#include <cmath>

#include "core/num.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
constexpr std::string_view kLightningKind = "eclairs";
constexpr std::size_t kDrops = 600;
}  // namespace

void lightning_branch(Rng& rng, const glm::vec3& a, const glm::vec3& b, float spread,
                      std::vector<std::pair<glm::vec3, glm::vec3>>& out, std::uint32_t depth, float branching) {
  if (depth == 0) {
    out.emplace_back(a, b);
    return;
  }
  const float r1 = rng.next_f32(), r2 = rng.next_f32();
  const glm::vec3 m((a.x + b.x) / 2.0f + spread * (r1 - 0.5f), (a.y + b.y) / 2.0f + 0.3f * spread * (r2 - 0.5f),
                    (a.z + b.z) / 2.0f);
  lightning_branch(rng, a, m, 0.55f * spread, out, depth - 1, branching);
  lightning_branch(rng, m, b, 0.55f * spread, out, depth - 1, branching);
  if (depth >= 4 && branching > rng.next_f32()) {
    const float r3 = rng.next_f32(), r4 = rng.next_f32();
    const glm::vec3 e(m.x + (r3 - 0.5f) * 3.0f, m.y - 1.5f * (r4 + 1.0f), m.z);
    lightning_branch(rng, m, e, 0.4f * spread, out, depth - 2, branching);
  }
}

AnimBox build_eclairs(BuildCtx& ctx) {
  auto s = std::make_unique<EclairsAnim>();
  s->drops.reserve(kDrops);
  for (std::size_t k = 0; k < kDrops; ++k) {
    const float r1 = ctx.rng.next_f32(), r2 = ctx.rng.next_f32(), r3 = ctx.rng.next_f32();
    s->drops.emplace_back((r1 - 0.5f) * 12.0f, (r2 - 0.5f) * 8.0f, (r3 - 0.5f) * 3.0f);
  }
  s->lines = spawn_lines(ctx);
  s->flash_mesh = spawn_preset(ctx, 0);
  return AnimBox(s.release());
}

void EclairsAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_eclairs(*this, frame, world); }

void animate_eclairs(EclairsAnim& s, const FrameCtx& f, AnimWorld& world) {
  // 1. A strike on a beat onset with bass, as often as `frequence` says.
  if (rising(s.last_beat, f.beat, 0.65f) && f.bass > 0.3f && number(f.look, kLightningKind, "frequence") > world.rng.next_f32()) {
    const float x0 = (world.rng.next_f32() - 0.5f) * 7.0f;
    const float x1 = x0 + (world.rng.next_f32() - 0.5f) * 3.0f;
    Bolt bolt;
    // Branches are drawn with a probability: a value that is not a number
    // never branches.
    const float branching = number(f.look, kLightningKind, "ramification");
    lightning_branch(world.rng, {x0, 4.0f, 0.0f}, {x1, -3.5f, 0.0f}, 2.5f, bolt.segments, 7, branching);
    // Bolts only leave by ageing, and they do not age while paused: the
    // oldest make room.
    if (s.bolts.size() >= EclairsAnim::kMaxBolts) s.bolts.erase(s.bolts.begin());
    s.bolts.push_back(std::move(bolt));
    if (number(f.look, kLightningKind, "flash_fond") >= 0.5f) s.flash = 1.0f;
  }
  // 2, 3. Fading.
  s.flash *= std::exp(-8.0f * f.dt);
  for (Bolt& b : s.bolts) b.life -= f.dt;
  std::erase_if(s.bolts, [](const Bolt& b) { return !(b.life > 0.0f); });

  // 4. Bolts.
  const float size = number(f.look, kLightningKind, "taille");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  s.segments.clear();
  for (const Bolt& bolt : s.bolts) {
    const float i = (bolt.life / 0.35f) * size * (1.0f + std::fabs(std::sin(60.0f * bolt.life)));
    const glm::vec3 c = i * (0.6f + 0.4f * b);
    for (const auto& [from, to] : bolt.segments) s.segments.push_back({from, to, c, c});
  }
  // 5. Rain.
  const float shown = std::fmin(number(f.look, kLightningKind, "pluie"), 1.0f) * (0.8f * f.mid + 0.2f) * 600.0f;
  const std::size_t visible = std::min<std::size_t>(core::sat_cast<std::size_t>(std::trunc(shown)), kDrops);
  const float fall = f.dt * (10.0f * f.mid + 8.0f);
  const glm::vec3 rain = 0.25f * a;
  for (std::size_t k = 0; k < s.drops.size(); ++k) {
    glm::vec3& d = s.drops[k];
    float y = d.y - fall;
    if (y < -4.0f) y += 8.0f;
    if (std::isfinite(y)) d.y = y;
    if (k < visible) s.segments.push_back({d, {d.x + 0.02f, d.y + 0.25f, d.z}, rain, glm::vec3(0.0f)});
  }
  write_segments(s.lines, world.meshes, s.segments);

  // 7. The sky flash, written every frame (black without a strike).
  const glm::vec3 c = 0.25f * s.flash * (0.5f + 0.5f * b);
  const ColoredPoint quad[] = {{{-12, -7, -3}, c}, {{12, -7, -3}, c}, {{12, 7, -3}, c}, {{-12, 7, -3}, c}};
  const std::uint32_t idx[] = {0, 1, 2, 0, 2, 3};
  write_colored_mesh(s.flash_mesh, world.meshes, quad, idx);
}

}  // namespace web::lot2
