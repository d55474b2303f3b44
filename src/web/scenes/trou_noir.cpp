// "trou-noir": a black hole. A black sphere (the horizon), a thin ring
// about it that always faces the camera, a disk and a halo of particles
// and two optional jets along the disk's axis. The particles never move on
// the CPU: each is a point at the origin whose vertex colour is its seed,
// and shading mode 9 places it; the program only turns and scales the
// pieces and hands the disk's values to the particle materials.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/params.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "trou-noir";
constexpr std::uint64_t kPerThousand = 1000;
constexpr float kDiskTurn = 0.12f;  // the disk's fixed tilt about Z

const glm::vec3 kX(1.0f, 0.0f, 0.0f), kY(0.0f, 1.0f, 0.0f), kZ(0.0f, 0.0f, 1.0f);

glm::quat disk_tilt(float inclination) { return glm::angleAxis(inclination, kX) * glm::angleAxis(kDiskTurn, kZ); }

// A scale as written to a transform: finite, within the farthest a library
// mesh is drawn at, so that a huge parameter never overflows on the GPU.
float drawn_scale(float s) { return std::fmax(std::fmin(s, kFarthest), -kFarthest); }

// The two jets as one shape: the upper cone turned half a turn about X
// (apex down, toward the horizon) and raised by 3, then the lower one
// lowered by 3.
Shape jets_shape() {
  Shape up = cone(0.25f, 4.0f, 24);
  for (glm::vec3& p : up.positions) p = glm::vec3(p.x, -p.y + 3.0f, -p.z);
  for (glm::vec3& n : up.normals) n = normalise(glm::vec3(n.x, -n.y, -n.z));
  Shape down = cone(0.25f, 4.0f, 24);
  for (glm::vec3& p : down.positions) p.y -= 3.0f;
  const auto first = static_cast<std::uint32_t>(up.positions.size());
  up.positions.insert(up.positions.end(), down.positions.begin(), down.positions.end());
  up.normals.insert(up.normals.end(), down.normals.begin(), down.normals.end());
  up.uvs.insert(up.uvs.end(), down.uvs.begin(), down.uvs.end());
  for (const std::uint32_t i : down.indices) up.indices.push_back(i + first);
  return up;
}

ecs::Transform rotated(const glm::quat& r) { return ecs::Transform::from_rotation(r); }

}  // namespace

AnimBox build_trou_noir(BuildCtx& ctx) {
  auto t = std::make_unique<TrouNoir>();
  // The count is the rounded product, so that 0.4 thousand reads 400 (and
  // then the floor of 1000).
  const ParamSpec* spec = param_spec(kKind, "n");
  const std::uint64_t most = read_count(spec ? spec->max : 90.0f) * kPerThousand;
  const std::uint64_t count =
      std::clamp(read_count(param(ctx.look.params, kKind, "n") * static_cast<float>(kPerThousand)), kPerThousand, most);
  std::vector<glm::vec3> points(count, glm::vec3(0.0f));
  std::vector<glm::vec4> seeds;
  seeds.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const float u = ctx.rng.next_f32();
    const float angle = kTurn * ctx.rng.next_f32();
    const float height = 2.0f * ctx.rng.next_f32() - 1.0f;
    seeds.emplace_back(u, angle, height, 1.0f);
  }
  t->disk_material =
      add_material(ctx, MatSpec{.params = {0.0f, 1.0f, 0.0f, 0.0f}, .mode = 9, .opacity = 0.8f, .blend = 3});
  t->disk = spawn_mesh(ctx, ctx.root, points_geometry(points, seeds), t->disk_material, rotated(disk_tilt(0.38f))).first;
  t->halo_material =
      add_material(ctx, MatSpec{.params = {1.0f, 1.0f, 0.0f, 0.0f}, .mode = 9, .opacity = 0.35f, .blend = 3});
  t->halo = spawn_mesh(ctx, ctx.root, points_geometry(points, seeds), t->halo_material).first;
  const gfx::Handle<WebMat> black = add_material(ctx, MatSpec{.mode = 1, .colour = glm::vec3(0.0f), .blend = 0});
  t->horizon = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(sphere(1.0f, 48, 32, 0.5f * kTurn), false)),
                          black)
                   .first;
  const glm::vec3 glow(ctx.palette[2]);
  t->ring_material = add_material(ctx, MatSpec{.mode = 1, .colour = glow, .blend = 0, .fog = true});
  t->ring = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(torus(1.06f, 0.025f, 12, 128), false)),
                       t->ring_material)
                .first;
  const gfx::Handle<WebMat> jet_mat =
      add_material(ctx, MatSpec{.mode = 1, .colour = glow, .opacity = 0.35f, .blend = 3, .fog = true});
  t->jets = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(jets_shape(), false)), jet_mat,
                       ecs::Transform::from_scale(glm::vec3(0.0f)))
                .first;
  t->spin = 0.0f;
  return AnimBox(t.release());
}

void TrouNoir::animate(const FrameCtx& frame, AnimWorld& world) { animate_trou_noir(*this, frame, world); }

void animate_trou_noir(TrouNoir& state, const FrameCtx& frame, AnimWorld& world) {
  const project::Look& look = frame.look;
  const float inclination = number(look, kKind, "inclinaison");
  const float horizon = number(look, kKind, "horizon");
  const glm::quat tilt = disk_tilt(inclination);
  if (auto item = world.transforms.get(state.halo)) {
    ecs::Mut<ecs::Transform>& h = std::get<0>(*item);
    h->rotation = world.camera_rotation;
    h->scale = glm::vec3(number(look, kKind, "halo") >= 0.5f ? 1.0f : 0.0f);
  }
  if (auto item = world.transforms.get(state.disk)) std::get<0>(*item)->rotation = tilt;
  if (auto item = world.transforms.get(state.ring)) {
    ecs::Mut<ecs::Transform>& r = std::get<0>(*item);
    r->rotation = world.camera_rotation;
    r->scale = glm::vec3(drawn_scale((1.0f + 0.05f * frame.bass) * horizon));
  }
  if (auto item = world.transforms.get(state.horizon)) std::get<0>(*item)->scale = glm::vec3(drawn_scale(horizon));
  // A step that is not a number leaves the angle where it was.
  const float spin = state.spin + (3.0f * frame.pulse * frame.beat + 0.25f) * frame.dt;
  if (std::isfinite(spin)) state.spin = spin;
  if (auto item = world.transforms.get(state.jets)) {
    ecs::Mut<ecs::Transform>& j = std::get<0>(*item);
    j->rotation = tilt * glm::angleAxis(state.spin, kY) * glm::angleAxis(0.18f, kX);
    if (number(look, kKind, "jets") >= 0.5f)
      j->scale = glm::vec3(drawn_scale(1.0f + 0.6f * frame.bass), drawn_scale(1.0f + 0.3f * frame.beat),
                           drawn_scale(1.0f + 0.6f * frame.bass));
    else
      j->scale = glm::vec3(0.0f);
  }
  if (WebMat* m = world.mats.get_mut(state.ring_material))
    m->scene_values[3] = glm::vec4(glm::vec3(frame.palette[2]) * (1.0f + 1.5f * frame.beat), 1.0f);
  const float thickness = number(look, kKind, "epaisseur");
  const float pull = number(look, kKind, "aspiration");
  for (const gfx::Handle<WebMat>& h : {state.disk_material, state.halo_material})
    if (WebMat* m = world.mats.get_mut(h)) {
      m->scene_values[5].y = thickness;
      m->scene_values[5].z = pull;
    }
}

}  // namespace web::scenes
