// "meteores" and "petales": copies of one small box shooting across the
// picture or falling and fluttering.
#include <cmath>

#include "web/geometry.h"
#include "web/lot2/batches.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
// Keeps a list of moving boxes on the CPU and turns it into one instance batch per scene. Each
// build function sizes the list and spawns the batch; each animate function then steps the list,
// refills batch.instances from empty and ends with batch.write. Meteors are born and erased as
// they go, while petals keep their number and return to the top. Random draws come from a shared
// generator, so their number and order affect what is drawn afterwards.
constexpr std::string_view kMeteores = "meteores";
constexpr std::string_view kPetales = "petales";

float sign_of(float r) { return r < 0.5f ? 1.0f : -1.0f; }
}  // namespace

AnimBox build_meteores(BuildCtx& ctx) {
  auto s = std::make_unique<MeteoresAnim>();
  s->batch = spawn_shape_batch(ctx, cuboid(0.03f, 0.03f, 1.0f));  // a streak along z
  s->capacity = count(ctx.look, kMeteores, "n", 2);                // at most 300
  s->meteors.reserve(s->capacity);
  s->batch.instances.reserve(s->capacity);
  return AnimBox(s.release());
}

void MeteoresAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_meteores(*this, frame, world); }

void animate_meteores(MeteoresAnim& s, const FrameCtx& f, AnimWorld& world) {
  const std::uint64_t dir = choice(f.look, kMeteores, "direction");
  // Meteors owed, as a fraction: with mid at 0.5 the rate is 18 a second, so a frame of 1/60 s
  // adds 0.3.
  s.accumulator += (24.0f * f.mid + 6.0f) * f.dt;
  // A beat's burst joins the same debt, so it obeys the same capacity limit below.
  if (rising(s.last_beat, f.beat, 0.6f)) s.accumulator += static_cast<float>(count(f.look, kMeteores, "pluie"));

  // The angle is shared by the whole list and read every frame, so changing it also turns meteors
  // in flight; only the signs belong to each meteor.
  const float a = number(f.look, kMeteores, "angle") * kPi / 180.0f;
  const float c = std::cos(a), sn = std::sin(a);
  // Whole meteors only: k = floor(owed), taken off at once; those beyond
  // the capacity are counted off without a draw.
  const std::size_t room = s.capacity > s.meteors.size() ? s.capacity - s.meteors.size() : 0;
  std::size_t add = 0;
  // Infinity minus its own floor is NaN, which would stay in the accumulator. Positive infinity
  // fills the room, NaN adds nothing, and both restart from zero.
  if (!std::isfinite(s.accumulator)) {
    add = s.accumulator > 0.0f ? room : 0;
    s.accumulator = 0.0f;
  } else if (s.accumulator >= 1.0f) {
    // An accumulator of 2.7 gives k = 2 and leaves 0.7 for later frames.
    const float k = std::floor(s.accumulator);
    s.accumulator -= k;
    // Compared as floats before the cast, since converting a float too large for size_t is
    // undefined. With k = 5 and room = 3, three are added and two are lost.
    add = k >= static_cast<float>(room) ? room : static_cast<std::size_t>(k);
  }
  for (std::size_t n = 0; n < add; ++n) {
    glm::vec2 sg(1.0f, -1.0f);
    switch (dir) {
      case 1: sg = {-1.0f, -1.0f}; break;
      case 2: sg = {1.0f, 1.0f}; break;
      case 3: sg = {-1.0f, 1.0f}; break;
      case 4: sg = {sign_of(world.rng.next_f32()), -1.0f}; break;
      // Takes two draws, x before y; case 4 takes one and the fixed directions none.
      case 5: {
        const float rx = world.rng.next_f32();
        sg = {sign_of(rx), sign_of(world.rng.next_f32())};
        break;
      }
      default: break;
    }
    const float r1 = world.rng.next_f32(), r2 = world.rng.next_f32(), r3 = world.rng.next_f32();
    // A random point of the 14 x 8 window, 12 units upstream.
    s.meteors.push_back({glm::vec3((r1 - 0.5f) * 14.0f - 12.0f * sg.x * c, (r2 - 0.5f) * 8.0f - 12.0f * sg.y * sn,
                                   -4.0f * r3),
                         sg});
  }

  const float v = number(f.look, kMeteores, "vitesse") * 9.0f * f.speed;
  for (Meteor& m : s.meteors) {
    // A step that is not a number (an endless speed while paused) is
    // skipped; an endless one takes the meteor out of the box.
    const float x = m.position.x + m.signs.x * c * v * f.dt, y = m.position.y + m.signs.y * sn * v * f.dt;
    if (!std::isnan(x) && !std::isnan(y)) {
      m.position.x = x;
      m.position.y = y;
    }
  }
  // Written as a negated "inside" test so that a NaN coordinate also removes the meteor.
  std::erase_if(s.meteors, [](const Meteor& m) { return !(std::fabs(m.position.x) < 16.0f && std::fabs(m.position.y) < 12.0f); });

  const float thick = number(f.look, kMeteores, "epaisseur");
  const float length = 2.0f * number(f.look, kMeteores, "trainees");
  const glm::vec3 ca(f.palette[1]), cb(f.palette[2]);
  const float light = f.treble + 1.0f;
  s.batch.instances.clear();
  for (std::size_t j = 0; j < s.meteors.size(); ++j) {
    const Meteor& m = s.meteors[j];
    const glm::vec3 travel(m.signs.x * c, m.signs.y * sn, 0.0f);
    const glm::mat3 r = glm::mat3_cast(shortest_turn(glm::vec3(0.0f, 0.0f, 1.0f), travel, kHalfTurnY));
    // Follows the list index, so a meteor's shade can shift when an earlier one is erased. Index 9
    // gives 2/7; the largest share of cb is 6/7.
    const float t = static_cast<float>(j % 7) / 7.0f;
    ShapeInstance in;
    // Scaling the rotated columns stretches the box along its own axes: r[2] is the direction of
    // travel, so only it takes the length.
    in.transform = Affine(r[0] * thick, r[1] * thick, r[2] * length, m.position);
    in.colour = ((1.0f - t) * ca + t * cb) * light;
    s.batch.instances.push_back(in);
  }
  s.batch.write(world.meshes);
}

AnimBox build_petales(BuildCtx& ctx) {
  auto s = std::make_unique<PetalesAnim>();
  const std::size_t n = count(ctx.look, kPetales, "n", 5);  // at most 400
  const std::uint64_t form = choice(ctx.look, kPetales, "forme");
  // Read only at build, so a later change of "forme" leaves this batch's shape alone.
  Shape shape = form == 1 ? cuboid(0.3f, 0.015f, 0.1f) : form == 2 ? cuboid(0.09f, 0.01f, 0.09f) : cuboid(0.18f, 0.02f, 0.12f);
  s->petals.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    float r[6];
    for (float& v : r) v = ctx.rng.next_f32();
    Petal p;
    p.position = glm::vec3((r[0] - 0.5f) * 10.0f, (r[1] - 0.5f) * 7.0f, (r[2] - 0.5f) * 4.0f);
    // A uniform height and a uniform angle spread the axes evenly over the unit sphere. For r[3] =
    // 0.75, h is 0.5 and rho about 0.87; fmax keeps rounding from putting a negative under the
    // root.
    const float h = 2.0f * r[3] - 1.0f, rho = std::sqrt(std::fmax(1.0f - h * h, 0.0f)), phi = kTurn * r[4];
    p.axis = glm::vec3(rho * std::cos(phi), h, rho * std::sin(phi));
    p.spin = kTurn * r[5];
    s->petals.push_back(p);
  }
  std::vector<Shape> shapes;
  shapes.push_back(std::move(shape));
  s->batch = spawn_lit_batch(ctx, std::move(shapes), 0.6f, 0.0f);
  s->batch.instances.reserve(n);
  return AnimBox(s.release());
}

void PetalesAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_petales(*this, frame, world); }

void animate_petales(PetalesAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float v = number(f.look, kPetales, "vitesse") * f.speed;
  const float size = number(f.look, kPetales, "taille");
  const glm::vec3 a(f.palette[1]), b(f.palette[2]);
  s.batch.instances.clear();
  for (std::size_t i = 0; i < s.petals.size(); ++i) {
    Petal& p = s.petals[i];
    // A step that would not be finite is skipped: the petal holds.
    const float spin = p.spin + 1.5f * f.dt * v;
    // The sway uses the new spin, tying drift to tumbling. At v = 1 the fall from 4 to -4 takes
    // about 13 seconds.
    const glm::vec3 at(p.position.x + std::sin(0.7f * spin) * 0.3f * f.dt * v, p.position.y - 0.6f * f.dt * v,
                       p.position.z + std::cos(0.5f * spin) * 0.2f * f.dt * v);
    // Spin and position are accepted together or not at all.
    if (std::isfinite(spin) && std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) {
      p.spin = spin;
      p.position = at;
    }
    // Only the position is redrawn; axis and spin carry on.
    if (p.position.y < -4.0f) {
      const float r1 = world.rng.next_f32(), r2 = world.rng.next_f32();
      p.position = glm::vec3((r1 - 0.5f) * 10.0f, 4.0f, (r2 - 0.5f) * 4.0f);
    }
    const float t = static_cast<float>(i % 9) / 9.0f;
    const glm::mat3 r = turn_about(p.axis, p.spin);
    // Petals 60 apart share a band; a level of 1 enlarges them by half.
    const float scale = size * (1.0f + 0.5f * f.spectrum[i % 60]);
    ShapeInstance in;
    in.transform = Affine(r[0] * scale, r[1] * scale, r[2] * scale, p.position);
    in.colour = (1.0f - t) * a + t * b;
    s.batch.instances.push_back(in);
  }
  s.batch.write(world.meshes);
}

}  // namespace web::lot2
