// The kinds painted on one quad by the web shader: the five patterns of
// mode 12 and the flight of the ten spaces of mode 13. Their animators move
// a few numbers; every picture is the shader's (web_mode12.glsl,
// web_mode13.glsl).
#include "web/lot2/quads.h"

#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/lot2/mesh.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

// Which pattern of mode 12 a kind asks for (scene_values[4].w).
constexpr float kKaleidoscope = 0.0f, kOpArt = 1.0f, kRays = 2.0f, kCells = 3.0f, kLava = 4.0f;

// A new value when it is a number, else the previous one.
void take_if_finite(float& v, float next) {
  // For values that build on themselves from frame to frame: a single NaN stored in one would
  // spread to every later frame.
  if (std::isfinite(next)) v = next;
}
// What is written in a material: a value that is not a number is 0.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }
glm::vec4 finite(glm::vec4 v) { return {finite(v.x), finite(v.y), finite(v.z), finite(v.w)}; }

// For the kinds whose only set-up is the quad. T needs a material member, and the rest of its
// state starts from its defaults.
template <typename T>
AnimBox with_quad(BuildCtx& ctx) {
  auto s = std::make_unique<T>();
  s->material = spawn_quad(ctx);
  return AnimBox(s.release());
}

}  // namespace

// Two centres share one vector of slots_a, and four levels one of slots_b. Centre 5 goes to z and
// w of slots_a[2], and its level to y of slots_b[1]. An index past the last centre is ignored.
void write_centre(WebMat& m, std::size_t i, glm::vec2 centre, float level) {
  if (i >= kMaxCentres) return;
  glm::vec4& pair = m.slots_a[i / 2];
  if (i % 2 == 0) {
    pair.x = finite(centre.x);
    pair.y = finite(centre.y);
  } else {
    pair.z = finite(centre.x);
    pair.w = finite(centre.y);
  }
  m.slots_b[i / 4][static_cast<glm::length_t>(i % 4)] = finite(level);
}

// An empty result means the id is not one of these five, which lets a caller try other builders.
std::optional<AnimBox> build_quad_kind(std::string_view id, BuildCtx& ctx) {
  if (id == "kaleidoscope") return build_kaleidoscope(ctx);
  if (id == "op-art") return build_op_art(ctx);
  if (id == "rayons") return build_rayons(ctx);
  if (id == "cellules") return build_cellules(ctx);
  if (id == "lave") return build_lave(ctx);
  return std::nullopt;
}

// "kaleidoscope" ------------------------------------------------------------

AnimBox build_kaleidoscope(BuildCtx& ctx) { return with_quad<KaleidoscopeAnim>(ctx); }
void KaleidoscopeAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_kaleidoscope(*this, frame, world); }

void animate_kaleidoscope(KaleidoscopeAnim& s, const FrameCtx& f, AnimWorld& world) {
  // Done before the material is looked up, so the turn keeps building up on beats even on a frame
  // where the lookup fails.
  if (rising(s.last_beat, f.beat, 0.7f)) take_if_finite(s.beat_turn, s.beat_turn + number(f.look, f.kind, "tour_beat"));
  WebMat* m = world.mats.get_mut(s.material);
  if (!m) return;
  const float faces = std::max(std::round(number(f.look, f.kind, "faces")), 3.0f);
  // In silence this is 1 / zoom, and 1.5 / zoom with bass and reactivity at 1. divisor has a lower
  // bound, which keeps the division away from 0.
  const float zoom = (0.5f * f.bass * f.reactivity + 1.0f) / divisor(f.look, f.kind, "zoom");
  const float phase = f.time * 0.3f * number(f.look, f.kind, "vitesse");
  m->scene_values[5] = finite(glm::vec4(faces, zoom, phase, s.beat_turn));
  // The last component tells the shader which pattern to paint, so it must stay in w in each of
  // these animators.
  m->scene_values[4] = finite(glm::vec4(static_cast<float>(choice(f.look, f.kind, "motif")),
                                        number(f.look, f.kind, "contraste"), 0.0f, kKaleidoscope));
}

// "op-art" ------------------------------------------------------------------

AnimBox build_op_art(BuildCtx& ctx) { return with_quad<OpArtAnim>(ctx); }
void OpArtAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_op_art(*this, frame, world); }

void animate_op_art(OpArtAnim& s, const FrameCtx& f, AnimWorld& world) {
  WebMat* m = world.mats.get_mut(s.material);
  if (!m) return;
  const std::uint64_t bubbles = count(f.look, f.kind, "bulles", 1);  // 1 to 4
  const float bulge = (1.2f * f.bass * f.reactivity + 0.4f) * number(f.look, f.kind, "amplitude");
  m->scene_values[5] = finite(glm::vec4(2.2f / divisor(f.look, f.kind, "echelle"), bulge, static_cast<float>(bubbles),
                                        static_cast<float>(choice(f.look, f.kind, "motif"))));
  m->scene_values[4] = finite(glm::vec4(number(f.look, f.kind, "inverser"), 0.0f, 0.0f, kOpArt));
  // Slots past the bubble count are not cleared and may keep older centres; the count written
  // above goes with them to the shader.
  for (std::uint64_t k = 0; k < bubbles; ++k) {
    const float kf = static_cast<float>(k);
    // Each bubble drifts within 1.8 by 0.9 of the middle. The two axes run at different rates, 0.3
    // and 0.21, so the path is not a plain ellipse, and k shifts the bubbles apart.
    write_centre(*m, k, {1.8f * std::sin(1.7f * kf + 0.3f * f.time), 0.9f * std::cos(2.3f * kf + 0.21f * f.time)}, 0.0f);
  }
}

// "rayons" ------------------------------------------------------------------

AnimBox build_rayons(BuildCtx& ctx) { return with_quad<RayonsAnim>(ctx); }
void RayonsAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_rayons(*this, frame, world); }

void animate_rayons(RayonsAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float sign = choice(f.look, f.kind, "sens") == 1 ? -1.0f : 1.0f;
  const float turn = 0.8f * f.bass + number(f.look, f.kind, "acceleration") * f.beat + 0.2f;
  // Added up frame by frame, so the bass and the beat change the speed of the turn without making
  // the angle jump. The constant 0.2 in turn keeps it moving in silence.
  take_if_finite(s.angle, s.angle + sign * turn * f.dt * number(f.look, f.kind, "vitesse"));
  WebMat* m = world.mats.get_mut(s.material);
  if (!m) return;
  const std::uint64_t c = std::min<std::uint64_t>(choice(f.look, f.kind, "centre"), 8);
  const float branches = std::max(std::round(number(f.look, f.kind, "branches")), 2.0f);
  m->scene_values[5] = finite(glm::vec4(branches, s.angle, f.mid * f.reactivity + 0.4f,
                                        number(f.look, f.kind, "degrade") * 0.12f));
  // The nine choices fill a 3 by 3 grid row by row from the top left: 0 gives (-1, 1), 4 the
  // middle and 8 (1, -1). The division is on integers, before the cast, and the clamp to 8 keeps
  // the result on the grid.
  m->scene_values[4] = glm::vec4(static_cast<float>(c % 3) - 1.0f, 1.0f - static_cast<float>(c / 3), 0.0f, kRays);
}

// "cellules" ----------------------------------------------------------------

AnimBox build_cellules(BuildCtx& ctx) {
  auto s = std::make_unique<CellulesAnim>();
  const std::uint64_t n = count(ctx.look, ctx.kind, "n", 3);  // 3 to 60
  s->cells.resize(n);
  for (Cell& c : s->cells) {
    // Separate declarations fix the order of the draws, so the same generator state gives the same
    // cells; as arguments of one call their order would be unspecified.
    const float r1 = ctx.rng.next_f32(), r2 = ctx.rng.next_f32(), r3 = ctx.rng.next_f32(), r4 = ctx.rng.next_f32(),
                r5 = ctx.rng.next_f32();
    // Starts within 4.5 by 2.5, inside the 4.8 by 2.8 at which the animator turns cells around.
    c.position = {(r1 - 0.5f) * 9.0f, (r2 - 0.5f) * 5.0f};
    c.velocity = {r3 - 0.5f, r4 - 0.5f};
    c.band = static_cast<std::size_t>(std::floor(60.0f * r5));
  }
  s->material = spawn_quad(ctx);
  return AnimBox(s.release());
}
void CellulesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_cellules(*this, frame, world); }

void animate_cellules(CellulesAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float e = number(f.look, f.kind, "vitesse") * f.speed;
  for (Cell& c : s.cells) {
    take_if_finite(c.position.x, c.position.x + c.velocity.x * f.dt * e);
    take_if_finite(c.position.y, c.position.y + c.velocity.y * f.dt * e);
    // Not pulled back: a cell beyond the bound turns every frame it is
    // still beyond it.
    if (std::fabs(c.position.x) > 4.8f) c.velocity.x = -c.velocity.x;
    if (std::fabs(c.position.y) > 2.8f) c.velocity.y = -c.velocity.y;
  }
  WebMat* m = world.mats.get_mut(s.material);
  if (!m) return;
  // Swings between 0.6 and 1.4 when "respiration" is 1, and stays at 1 when it is 0.
  const float breath = 1.0f + 0.4f * number(f.look, f.kind, "respiration") * std::sin(1.5f * f.time);
  m->scene_values[5] = finite(glm::vec4(static_cast<float>(s.cells.size()), 6.0f / divisor(f.look, f.kind, "bords"),
                                        breath, number(f.look, f.kind, "plein")));
  m->scene_values[4] = finite(glm::vec4(f.reactivity, 0.0f, 0.0f, kCells));
  // Stops at the room the material has for centres; the band is clamped to the last of the 64
  // spectrum entries.
  for (std::size_t i = 0; i < std::min(s.cells.size(), kMaxCentres); ++i)
    write_centre(*m, i, s.cells[i].position, f.spectrum[std::min<std::size_t>(s.cells[i].band, 63)]);
}

// "lave" --------------------------------------------------------------------

AnimBox build_lave(BuildCtx& ctx) {
  auto s = std::make_unique<LaveAnim>();
  s->count = count(ctx.look, ctx.kind, "n", 2);  // 2 to 10
  s->material = spawn_quad(ctx);
  return AnimBox(s.release());
}
void LaveAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_lave(*this, frame, world); }

void animate_lave(LaveAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float temperature = number(f.look, f.kind, "temperature");
  // Cleaned once here because every blob's position is built from it; a clock that is not a number
  // leaves the blobs at their places for time 0.
  const float g = finite(f.time * 0.15f * number(f.look, f.kind, "vitesse") * temperature);
  const float h = 0.8f + 0.2f * temperature;
  WebMat* m = world.mats.get_mut(s.material);
  if (!m) return;
  m->scene_values[5] = finite(glm::vec4(static_cast<float>(s.count), 3.0f / divisor(f.look, f.kind, "viscosite"),
                                        number(f.look, f.kind, "lampe"), 0.0f));
  m->scene_values[4] = glm::vec4(0.0f, 0.0f, 0.0f, kLava);
  for (std::size_t i = 0; i < std::min(s.count, kMaxCentres); ++i) {
    const float fi = static_cast<float>(i);
    // Each blob keeps near its own column, swaying by 0.4, and rises and falls over 2.2 either
    // way. Higher indices move faster, at 0.5 + 0.1 i times the clock, so the blobs do not travel
    // as a group.
    const glm::vec2 centre(0.4f * std::sin(g + fi) + 1.6f * std::sin(1.7f * fi),
                           2.2f * std::sin(2.0f * fi + (0.1f * fi + 0.5f) * g));
    // With at most ten blobs, steps of nine bands wrapped at 60 give each its own band: blob 7
    // reads band 3 and blob 9 band 21.
    write_centre(*m, i, centre, (0.6f + 0.3f * f.reactivity * f.spectrum[(9 * i) % 60]) * h);
  }
}

}  // namespace web::lot2

namespace web::lot2::d {

AnimBox build_espace(BuildCtx& ctx, float index) {
  auto s = std::make_unique<EspaceState>();
  // Kept as a float because it is written to the material as it is; the animator also turns it
  // into an index into ESPACES, so it must not be negative.
  s->index = index;
  s->material = add_material(ctx, {.mode = 13});
  spawn_mesh(ctx, ctx.root, quad(), s->material);
  return AnimBox(s.release());
}
void EspaceState::animate(const FrameCtx& frame, AnimWorld& world) { animate_espace(*this, frame, world); }

void animate_espace(EspaceState& s, const FrameCtx& f, AnimWorld& world) {
  const float a = number(f.look, f.kind, "avance") * f.speed;
  // The first frame only records the count: a scene shown mid-song does
  // not start on a kick.
  if (s.seen != 0 && f.beats != s.last_beats) s.kick = glm::vec2(1.0f);
  s.seen = 1;
  s.last_beats = f.beats;
  // Two decays of the same kick: after a tenth of a second x is at about 0.55 and y at 0.74. The
  // quick one goes to the shader, the slow one drives the push forward below.
  s.kick.x *= std::exp(-6.0f * f.dt);
  s.kick.y *= std::exp(-3.0f * f.dt);
  const float loud = f.bass * f.reactivity;
  // Closes a share of the gap that depends on elapsed time, about 12% at 60 frames a second, so
  // the loudness is smoothed alike at any frame rate.
  take_if_finite(s.level, s.level + (1.0f - std::exp(-8.0f * f.dt)) * (loud - s.level));
  // The distance is summed so that changes of speed do not make the view jump. At "avance" and
  // speed 1 the rate is 1.2 in silence, and a full slow kick adds 4 to it.
  take_if_finite(s.travel.x, s.travel.x - a * (1.2f + 2.0f * loud + 4.0f * s.kick.y) * f.dt);
  take_if_finite(s.travel.y, s.travel.y + a * 0.06f * f.dt);

  // The names of the three settings belonging to this space; an index past the end uses the last
  // entry.
  const auto& keys = ESPACES[std::min<std::size_t>(static_cast<std::size_t>(s.index), ESPACES.size() - 1)];
  WebMat* m = world.mats.get_mut(s.material);
  if (!m) return;
  m->scene_values[5] = finite(glm::vec4(s.travel.x, number(f.look, f.kind, "virages"),
                                        number(f.look, f.kind, "lumiere"), s.kick.x));
  // The three settings fill x, y and z in the order of the names in ESPACES, and w tells the
  // shader which space to draw.
  m->scene_values[4] = finite(glm::vec4(number(f.look, f.kind, keys[0]), number(f.look, f.kind, keys[1]),
                                        number(f.look, f.kind, keys[2]), s.index));
  m->slots_a[0] = finite(glm::vec4(s.level, s.travel.y, 0.0f, 0.0f));
}

}  // namespace web::lot2::d
