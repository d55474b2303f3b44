// "tunnel": identical rings stand one behind the other along -Z and fly
// toward the camera, faster with the bass and the beat; a ring that passes
// the camera (z 4) goes back by the tunnel's length (66). Rings turn with
// their index, swell with their band, shade toward the third palette colour
// with depth, and the far part of the tunnel bends.
#include <cmath>

#include "web/geometry.h"
#include "web/params.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr float kLength = 66.0f;
constexpr float kCameraZ = 4.0f;

std::vector<glm::vec2> heart() {
  std::vector<glm::vec2> pts;
  pts.reserve(120);
  for (int k = 0; k < 120; ++k) {
    const float t = kTurn * static_cast<float>(k) / 120.0f;
    const float s = std::sin(t);
    const float y = (13.0f * std::cos(t) - 5.0f * std::cos(2.0f * t) - 2.0f * std::cos(3.0f * t) -
                     std::cos(4.0f * t) + 3.0f) /
                    16.0f;
    pts.emplace_back(2.3f * (s * s * s), 2.3f * y);
  }
  return pts;
}

Shape ring_shape(std::uint64_t form, float thickness) {
  if (form == 5) return tube_along(heart(), thickness, 4);
  if (form == 4) return tube_along(polygon_outline(true, 2.4f, 120), thickness, 4);
  const std::uint32_t q = form == 0 ? 3 : form == 1 ? 4 : form == 2 ? 6 : 64;
  return torus(2.2f, thickness, 4, q);
}

}  // namespace

AnimBox build_tunnel(BuildCtx& ctx) {
  const std::string_view kind = "tunnel";
  ctx.fog = FogRange{4.0f, 48.0f};
  std::uint64_t n = count(ctx.look, kind, "n");
  if (n < 3) n = 2;
  const gfx::Handle<WebMat> mat = add_material(ctx, MatSpec{.mode = 1, .flags = kFlagGlow, .fog = true});
  std::vector<Shape> shapes;
  shapes.push_back(ring_shape(choice(ctx.look, kind, "forme"), number(ctx.look, kind, "epaisseur")));
  auto t = std::make_unique<Tunnel>();
  t->batch = ShapeBatch::spawn(ctx, std::move(shapes), false, mat);
  t->depths.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) t->depths.push_back(-(kLength / static_cast<float>(n)) * static_cast<float>(i));
  t->batch.instances.reserve(n);
  return AnimBox(t.release());
}

void Tunnel::animate(const FrameCtx& frame, AnimWorld& world) { animate_tunnel(*this, frame, world); }

void animate_tunnel(Tunnel& state, const FrameCtx& frame, AnimWorld& world) {
  const std::string_view kind = "tunnel";
  const project::Look& look = frame.look;
  const float step = frame.speed *
                     (3.0f + 10.0f * frame.bass * frame.reactivity + 12.0f * frame.beat * number(look, kind, "acceleration")) *
                     frame.dt;
  const float twist = number(look, kind, "torsion");
  const float bends = number(look, kind, "virages");
  const float diameter = number(look, kind, "diametre");
  const glm::vec3 near_colour(frame.palette[1]);
  const glm::vec3 far_colour(frame.palette[2]);
  state.batch.instances.clear();
  for (std::size_t i = 0; i < state.depths.size(); ++i) {
    float z = state.depths[i] + step;
    if (z > kCameraZ) z = z - kLength;
    // A step that is not a number leaves the ring where it was.
    if (std::isfinite(z)) state.depths[i] = z;
    z = state.depths[i];
    const float spec = frame.spectrum[(5 * i) % 60];
    const float fade = std::fmin(z / -kLength + 0.1f, 1.0f);
    const float angle = static_cast<float>(i) * twist + 0.15f * frame.time + 0.3f * spec;
    const float bend = std::fmax(-0.06f * z, 0.0f);
    const float x = bends * bend * std::sin(0.06f * z + 0.4f * frame.time);
    const float y = bends * bend * 0.6f * std::cos(0.045f * z + 0.3f * frame.time);
    const float s = (1.0f + 0.7f * spec * frame.reactivity) * diameter;
    const float c = std::cos(angle), sn = std::sin(angle);
    ShapeInstance in;
    in.transform[0] = glm::vec3(c, sn, 0.0f) * s;
    in.transform[1] = glm::vec3(-sn, c, 0.0f) * s;
    in.transform[2] = glm::vec3(0.0f, 0.0f, 1.0f) * s;
    in.transform[3] = glm::vec3(x, y, z);
    const float w = std::fmin(0.3f * spec + 1.3f * fade, 1.0f);
    in.colour = (1.0f - w) * near_colour + w * far_colour;
    in.shape = 0;
    state.batch.instances.push_back(in);
  }
  state.batch.write(world.meshes);
}

}  // namespace web::scenes
