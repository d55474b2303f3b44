// "geode": the inside of a hollow stone lined with hexagonal crystals
// standing on a sphere of radius 6, spread evenly and pointing at the
// centre; each grows with its band and the beat and takes its colour from
// its loudness; the point light follows the bass; half the stone can be cut
// away.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

// Places the crystals once and then only rescales and recolours them. The builder stores a
// position, ready-made axes, a band and random proportions for each crystal; the frame step reads
// these without changing them, so a frame's picture depends on that frame's values alone and not
// on the frames before it.
constexpr std::string_view kKind = "geode";

}  // namespace

AnimBox build_geode(BuildCtx& ctx) {
  std::uint64_t count = web::count(ctx.look, kKind, "n");
  // Two is the least the spacing below can take: it puts one crystal at each pole and keeps the
  // divisor last at 1 or more.
  if (count < 3) count = 2;
  auto g = std::make_unique<Geode>();
  g->crystals.reserve(count);
  const float last = static_cast<float>(count - 1);
  // Half a turn about Z takes -Y to +Y. The first crystal needs exactly that, as its p is (0, 1,
  // 0), opposite to the starting direction.
  const glm::quat half_turn_z(0.0f, 0.0f, 0.0f, -1.0f);
  for (std::uint64_t i = 0; i < count; ++i) {
    const float fi = static_cast<float>(i);
    // Equal steps in height cut a sphere into bands of equal area, which gives the even spread.
    // Five crystals get y = 1, 0.5, 0, -0.5 and -1, each turned a further 2.3999631 radians about
    // Y.
    const float y = 1.0f - 2.0f * fi / last;
    const float r = std::sqrt(std::fmax(1.0f - y * y, 0.0f));
    const float th = 2.3999631f * fi;
    const glm::vec3 p(r * std::cos(th), y, r * std::sin(th));
    Geode::Crystal c;
    // Turning -Y outward leaves the crystal's own +Y pointing at the centre, so scaling along Y
    // lengthens it inward.
    c.orientation = shortest_turn(glm::vec3(0.0f, -1.0f, 0.0f), p, half_turn_z);
    c.band = static_cast<std::uint32_t>(60.0f * ctx.rng.next_f32());
    c.position = 6.0f * p;
    c.length = 0.5f + 1.2f * ctx.rng.next_f32();
    c.width = 0.6f + 0.8f * ctx.rng.next_f32();
    c.axes = glm::mat3_cast(c.orientation);
    g->crystals.push_back(c);
  }
  ctx.env.on = 1;
  ctx.env.sv11 = glm::vec3(0.0f);
  ctx.env.sv12 = glm::vec3(1.0f);
  ctx.env.sv12_gain = 120.0f;
  ctx.env.sv11_w = 20.0f;
  ctx.env.sv12_w = 1.0f;
  ctx.env.rows = {glm::vec3(0.45f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  const gfx::Handle<WebMat> mat =
      add_material(ctx, MatSpec{.mode = 0, .pair = {0.2f, 0.6f}, .flags = kFlagSoft | kFlagGlow, .fog = true});
  Shape crystal = cone(0.22f, 1.0f, 6);
  // Scaling leaves y = 0 where it is, and that point sits on the wall. The shift by half the unit
  // length makes a crystal grow from the wall instead of both ways.
  for (glm::vec3& v : crystal.positions) v.y += 0.5f;
  for (glm::vec3& n : crystal.normals) n = normalise(n);
  g->batch = ShapeBatch::spawn(ctx, {std::move(crystal)}, false, mat);
  g->batch.instances.reserve(count);
  return AnimBox(g.release());
}

void Geode::animate(const FrameCtx& frame, AnimWorld& world) { animate_geode(*this, frame, world); }

void animate_geode(Geode& state, const FrameCtx& frame, AnimWorld& world) {
  const float length = number(frame.look, kKind, "longueur");
  const float width = number(frame.look, kKind, "epaisseur");
  const float growth = number(frame.look, kKind, "croissance") * 0.2f * frame.beat;
  const bool cut = choice(frame.look, kKind, "ouverture") == 1;
  const glm::vec3 quiet(frame.palette[1]), loud(frame.palette[2]);
  state.batch.instances.clear();
  for (const Geode::Crystal& c : state.crystals) {
    // The poles lie at z = 0 and so stay when the stone is cut.
    if (cut && c.position.z > 0.0f) continue;
    const float spec = frame.spectrum[std::min<std::uint32_t>(c.band, 63)];
    const float w = c.width * width;
    // Growth is added after the crystal's own length, so a beat adds the same amount to long and
    // short ones. With spec 0.5, reactivity 1, c.length 1, growth 0.1 and length 1, l is 1.4.
    const float l = ((0.5f + 1.6f * spec * frame.reactivity) * c.length + growth) * length;
    ShapeInstance in;
    in.transform[0] = c.axes[0] * w;
    in.transform[1] = c.axes[1] * l;
    in.transform[2] = c.axes[2] * w;
    in.transform[3] = c.position;
    const float k = std::fmin(1.3f * spec, 1.0f);
    in.colour = (1.0f - k) * quiet + k * loud;
    state.batch.instances.push_back(in);
  }
  state.batch.write(world.meshes);
  if ((world.env.on & 0xffu) != 0) {
    world.env.sv12 = glm::vec3(frame.palette[2]);
    world.env.sv12_gain = number(frame.look, kKind, "eclat") * (90.0f + 200.0f * frame.bass);
  }
}

}  // namespace web::scenes
