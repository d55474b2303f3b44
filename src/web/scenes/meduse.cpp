// "meduse": jellyfish floating in a cloud of slowly turning dust. Each is a
// glowing dome (its pulse is shading mode 10's, at the "battement" rate)
// with a fringe of line tentacles that hang, sway in a travelling wave and
// stretch with the spectrum; the program bobs each jellyfish up and down
// and rewrites its tentacle lines every frame.
#include <array>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "meduse";
constexpr std::uint32_t kPoints = 60;  // per tentacle
constexpr int kDust = 900;
constexpr float kDomeSpan = 1.72787607f;  // from the top down to 0.55 pi

// Along a tentacle u = k/59; the wave sin(5u - w + offset) is split into
// sin 5u and cos 5u, the same every frame, and the tentacle's own phase,
// so no point waits on the one before it.
struct Along {
  std::array<float, kPoints> u, narrowing, sin5, cos5;
  Along() {
    for (std::uint32_t k = 0; k < kPoints; ++k) {
      u[k] = static_cast<float>(k) / static_cast<float>(kPoints - 1);
      narrowing[k] = 1.0f - 0.35f * u[k];
      sin5[k] = std::sin(5.0f * u[k]);
      cos5[k] = std::cos(5.0f * u[k]);
    }
  }
};
const Along kAlong;

}  // namespace

AnimBox build_meduse(BuildCtx& ctx) {
  auto m = std::make_unique<Meduse>();
  const std::uint64_t tentacles = count(ctx.look, kKind, "n", 1);
  const std::uint64_t asked = count(ctx.look, kKind, "meduses");
  const std::uint64_t jellyfish = asked < 1 ? 1 : asked;
  const float spacing = number(ctx.look, kKind, "espacement");
  m->bell_material = add_material(ctx, MatSpec{.mode = 10, .blend = 2});
  const gfx::Handle<WebMat> line_mat = add_material(ctx, MatSpec{.mode = 1, .flags = kFlagGlow, .blend = 2, .fog = true});
  m->tentacles.reserve(tentacles);
  for (std::uint64_t i = 0; i < tentacles; ++i) {
    const float u1 = ctx.rng.next_f32(), u2 = ctx.rng.next_f32(), u3 = ctx.rng.next_f32(), u4 = ctx.rng.next_f32();
    Meduse::Tentacle t;
    t.reach = 1.0f + 0.25f * u1;
    t.length = 2.5f + 2.0f * u2;
    t.band = static_cast<std::uint32_t>(60.0f * u3);
    t.offset = 6.0f * u4;
    t.angle = kTurn * static_cast<float>(i) / static_cast<float>(tentacles);
    t.angle_c = std::cos(t.angle);
    t.angle_s = std::sin(t.angle);
    m->tentacles.push_back(t);
  }
  std::vector<glm::vec3> dust;
  dust.reserve(kDust);
  for (int i = 0; i < kDust; ++i) {
    const float c = 2.0f * ctx.rng.next_f32() - 1.0f;
    const float phi = kTurn * ctx.rng.next_f32();
    const float r = 2.0f + 5.0f * ctx.rng.next_f32();
    const float s = std::sqrt(std::fmax(1.0f - c * c, 0.0f));
    dust.emplace_back(r * s * std::cos(phi), r * c, r * s * std::sin(phi));
  }
  m->jellyfish.push_back({{}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
  if (asked >= 2) {
    const float d = static_cast<float>(jellyfish - 1 > 1 ? jellyfish - 1 : 1);
    for (std::uint64_t i = 1; i < jellyfish; ++i) {
      const float fi = static_cast<float>(i);
      const float theta = kTurn * fi / d;
      m->jellyfish.push_back({{}, {}, 3.6f * spacing * std::cos(theta), 1.2f * spacing * std::sin(1.7f * fi),
                              spacing * (2.0f * std::sin(theta) - 1.5f), 1.3f * fi, 0.55f});
    }
  }
  const auto lines = static_cast<std::uint32_t>(tentacles);
  for (Meduse::Jellyfish& j : m->jellyfish) {
    ecs::Transform placed = ecs::Transform::from_translation({j.x, j.y, j.z});
    placed.scale = glm::vec3(j.scale);
    j.group = ctx.commands.spawn_child(ctx.root, placed, ecs::Visibility::Inherited);
    spawn_mesh(ctx, j.group, Geometry::to_mesh(Geometry::for_draw(sphere(1.4f, 64, 32, kDomeSpan), false)),
               m->bell_material);
    Geometry g;
    g.topology = gfx::Topology::Lines;
    g.positions.assign(std::size_t{lines} * kPoints, glm::vec3(0.0f));
    g.indices.reserve(std::size_t{lines} * (kPoints - 1) * 2);
    for (std::uint32_t t = 0; t < lines; ++t)
      for (std::uint32_t k = 0; k + 1 < kPoints; ++k) {
        g.indices.push_back(kPoints * t + k);
        g.indices.push_back(kPoints * t + k + 1);
      }
    j.tentacle_mesh = spawn_mesh(ctx, j.group, Geometry::to_mesh(std::move(g)), line_mat).second;
  }
  const gfx::Handle<WebMat> dust_mat = add_material(
      ctx, MatSpec{.mode = 2, .colour = glm::vec3(ctx.palette[2]), .opacity = 0.6f, .size = 0.03f, .blend = 1, .fog = true});
  m->dust = spawn_mesh(ctx, ctx.root, points_geometry(dust), dust_mat).first;
  m->dust_angle = 0.0f;
  m->points.reserve(std::size_t{lines} * kPoints);
  m->colours.reserve(std::size_t{lines} * kPoints);
  return AnimBox(m.release());
}

void Meduse::animate(const FrameCtx& frame, AnimWorld& world) { animate_meduse(*this, frame, world); }

void animate_meduse(Meduse& state, const FrameCtx& frame, AnimWorld& world) {
  const project::Look& look = frame.look;
  const float beat_rate = number(look, kKind, "battement");
  if (WebMat* m = world.mats.get_mut(state.bell_material)) {
    m->scene_values[4].z = number(look, kKind, "transparence");
    m->scene_values[4].w = beat_rate;
  }
  state.dust_angle += 0.03f * frame.dt;
  if (auto item = world.transforms.get(state.dust)) {
    ecs::Mut<ecs::Transform>& d = std::get<0>(*item);
    d->rotation = glm::angleAxis(state.dust_angle, glm::vec3(0.0f, 1.0f, 0.0f));
    d->scale = glm::vec3(number(look, kKind, "poussieres") >= 0.5f ? 1.0f : 0.0f);
  }
  const float length = number(look, kKind, "longueur");
  const float sway = number(look, kKind, "ondulation");
  const float stir = 1.0f + 1.5f * frame.mid * frame.reactivity;
  // Along a tentacle the colour fades from palette colour 1 toward 2 and to
  // black at its tip; the same for every jellyfish, so made once a frame.
  const glm::vec3 root_colour(frame.palette[1]), tip_colour(frame.palette[2]);
  std::array<glm::vec3, kPoints> shade;
  for (std::uint32_t k = 0; k < kPoints; ++k) {
    const float u = kAlong.u[k];
    shade[k] = (1.0f - u) * ((1.0f - u) * root_colour + u * tip_colour);
  }
  state.colours.resize(state.tentacles.size() * kPoints);
  glm::vec4* colour = state.colours.data();
  for (const Meduse::Tentacle& t : state.tentacles) {
    const float g = frame.spectrum[std::min<std::uint32_t>(t.band, 63)] + 0.4f;
    for (const glm::vec3& c : shade) *colour++ = glm::vec4(g * c, 1.0f);
  }
  for (const Meduse::Jellyfish& j : state.jellyfish) {
    const float tj = frame.time + j.phase;
    if (auto item = world.transforms.get(j.group))
      std::get<0>(*item)->translation = glm::vec3(j.x, j.y + 0.6f + 0.35f * std::sin(0.5f * tj), j.z);
    const float p = std::sin(2.2f * beat_rate * tj);
    const float half = 0.5f * (p + 1.0f);
    const float contraction = 1.0f - 0.15f * half * half;
    const float w = 2.5f * tj;
    state.points.resize(state.tentacles.size() * kPoints);
    glm::vec3* out = state.points.data();
    for (const Meduse::Tentacle& t : state.tentacles) {
      const float s = frame.spectrum[std::min<std::uint32_t>(t.band, 63)];
      const float reach_l = (0.7f + 0.8f * s * frame.reactivity) * t.length * length;
      const float reach = t.reach * contraction;
      const float amplitude = 0.25f * stir * sway;
      const float ps = std::sin(t.offset - w), pc = std::cos(t.offset - w);
      // Each coordinate in a list of its own first, so that the arithmetic
      // runs on whole vectors, then laid out point by point.
      std::array<float, kPoints> xs, ys, zs;
      for (std::uint32_t k = 0; k < kPoints; ++k) {
        const float u = kAlong.u[k];
        const float rho = reach * kAlong.narrowing[k];
        const float q = amplitude * (kAlong.sin5[k] * pc + kAlong.cos5[k] * ps) * u;
        xs[k] = rho * t.angle_c - q * t.angle_s;
        ys[k] = 0.1f - reach_l * u;
        zs[k] = rho * t.angle_s + q * t.angle_c;
      }
      for (std::uint32_t k = 0; k < kPoints; ++k) out[k] = glm::vec3(xs[k], ys[k], zs[k]);
      out += kPoints;
    }
    if (gfx::Mesh* mesh = world.meshes.get_mut(j.tentacle_mesh)) set_positions_colors(*mesh, state.points, state.colours);
  }
}

}  // namespace web::scenes
