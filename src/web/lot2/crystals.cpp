// "cristaux" and "egaliseur": lit solids whose heights follow the spectrum.
#include <algorithm>
#include <cmath>

#include "web/lot2/batches.h"
#include "web/lot2/scenes.h"
#include "web/read.h"

namespace web::lot2 {

namespace {
constexpr std::string_view kCristaux = "cristaux";
constexpr std::string_view kEgaliseur = "egaliseur";
constexpr glm::vec3 kUp(0.0f, 0.5f, 0.0f);

// The spectrum at a fractional band x >= 0: bands floor(x) and the next one,
// both capped at 63.
float band_lerp(const std::array<float, 64>& spec, float x) {
  // Position 10.25 gives 0.75 of band 10 and 0.25 of band 11. At 63 both indices are 63, so
  // nothing past the array is read.
  const float fl = std::floor(x);
  const std::size_t k = band(fl);
  const std::size_t k1 = std::min<std::size_t>(k + 1, 63);
  const float t = x - fl;
  return spec[k] * (1.0f - t) + spec[k1] * t;
}
}  // namespace

// Places the crystals and gives each a tilt and a band of its own. Layout 2 draws two more numbers
// per crystal, so from the same generator state its tilts and bands differ from those of the other
// layouts.
AnimBox build_cristaux(BuildCtx& ctx) {
  auto s = std::make_unique<CristauxAnim>();
  const std::size_t n = count(ctx.look, kCristaux, "n", 3);  // at most 200
  const std::uint64_t layout = choice(ctx.look, kCristaux, "disposition");
  // The smallest square grid that holds n: 10 crystals give a side of 4, filled as rows of 4, 4
  // and 2.
  const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  const float fn = static_cast<float>(n), fside = static_cast<float>(side);
  s->crystals.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    Crystal c;
    if (layout == 1) {
      // With a side of 4 the coordinates are -3, -1.5, 0 and 1.5.
      c.position = glm::vec3((static_cast<float>(i % side) / fside - 0.5f) * 6.0f, 0.0f,
                             (static_cast<float>(i / side) / fside - 0.5f) * 6.0f);
    } else if (layout == 2) {
      const float r1 = ctx.rng.next_f32(), r2 = ctx.rng.next_f32();
      c.position = glm::vec3((r1 - 0.5f) * 6.0f, 0.0f, (r2 - 0.5f) * 6.0f);
    } else {
      // A sunflower spiral.
      const float rho = 3.0f * std::sqrt(fi / fn), a = 2.399f * fi;
      c.position = glm::vec3(rho * std::cos(a), 0.0f, rho * std::sin(a));
    }
    const float r3 = ctx.rng.next_f32(), r4 = ctx.rng.next_f32();
    // Each tilt lies within 0.35 radians either way.
    const float a1 = (r3 - 0.5f) * 0.7f, a2 = (r4 - 0.5f) * 0.7f;
    const float c1 = std::cos(a1 / 2.0f), s1 = std::sin(a1 / 2.0f), c2 = std::cos(a2 / 2.0f), s2 = std::sin(a2 / 2.0f);
    // The arguments are w, x, y, z. a2 is the angle about X and a1 the one about Z; the product of
    // the two turns gives the y term.
    c.orientation = glm::quat(c1 * c2, c1 * s2, s1 * s2, s1 * c2);  // about X, then about Z
    c.band = static_cast<std::uint64_t>(std::floor(ctx.rng.next_f32() * 60.0f));
    s->crystals.push_back(c);
  }
  // Starting at zero makes the crystals grow out of the ground in the first frames.
  s->heights.assign(n, 0.0f);
  // A six-sided pyramid from y = 0 to its apex at y = 1.
  std::vector<Shape> shapes;
  shapes.push_back(shifted(cone(0.12f, 1.0f, 6), kUp));
  s->batch = spawn_lit_batch(ctx, std::move(shapes), 0.15f, 0.6f);
  s->shard_mesh = spawn_mesh(ctx, 0.06f, true);
  return AnimBox(s.release());
}

void CristauxAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_cristaux(*this, frame, world); }

// Measures how long the bass has been quiet; a strong beat after enough calm is a drop, which
// flattens the crystals and throws shards. Heights then follow the spectrum, and the shards fall
// under gravity until they are removed.
void animate_cristaux(CristauxAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float dt = f.dt;
  // Calm gains one second per quiet second and loses half a second per loud one, never going below
  // 0: 10 quiet seconds followed by 4 loud ones leave 8.
  if (f.bass < 0.3f)
    s.calm += dt;
  else
    s.calm = std::fmax(s.calm - 0.5f * dt, 0.0f);

  // The previous beat is kept aside and replaced on every frame, whether or not a drop follows, so
  // one rise through 0.8 can trigger only once.
  const float old = s.last_beat;
  s.last_beat = f.beat;
  if (f.beat > 0.8f && old <= 0.8f && s.calm > number(f.look, kCristaux, "seuil")) {
    s.flash = 1.0f;
    // Emptying the calm means the next drop needs a new quiet stretch longer than the threshold.
    s.calm = 0.0f;
    static constexpr float kUpward[4] = {2.0f, 2.6f, 3.2f, 3.8f};
    for (std::size_t i = 0; i < s.crystals.size(); ++i) {
      // Shards leave from half the crystal's current height, so this must run before the heights
      // are updated below.
      const glm::vec3 from(s.crystals[i].position.x, 0.5f * s.heights[i], s.crystals[i].position.z);
      for (std::size_t k = 0; k < 4; ++k) {
        // Whole numbers of radians: a spread of their own for every crystal.
        const float across = static_cast<float>(7 * i + k), along = static_cast<float>(3 * i + k);
        s.shards.push_back({from, glm::vec3(2.0f * std::sin(across), kUpward[k], 2.0f * std::cos(along))});
      }
    }
    // Drops while paused throw shards that never fall: the oldest make room.
    if (s.shards.size() > s.max_shards())
      s.shards.erase(s.shards.begin(), s.shards.begin() + static_cast<std::ptrdiff_t>(s.shards.size() - s.max_shards()));
  }
  // A linear fade: from 1 to 0 in 2.5 seconds.
  s.flash = std::fmax(s.flash - 0.4f * dt, 0.0f);

  // Crystals are scaled across by 1 / finesse: read no lower than its min.
  const float thin = 1.0f / divisor(f.look, kCristaux, "finesse");
  const float tall = number(f.look, kCristaux, "hauteur");
  const float follow = 1.0f - std::exp(-6.0f * dt);
  const glm::vec3 p1(f.palette[1]), p2(f.palette[2]);
  s.batch.instances.clear();
  for (std::size_t i = 0; i < s.crystals.size(); ++i) {
    const Crystal& c = s.crystals[i];
    const float g = f.spectrum[std::min<std::uint64_t>(c.band, 63)];
    // Right after a drop flash is close to 1 and the target close to 0, so the crystals sink and
    // rise again as it fades. Without a flash, g = 0.4 with reactivity and height at 1 gives 2.5 *
    // 0.4 + 0.3 = 1.3.
    const float target = (1.0f - s.flash) * (2.5f * g * f.reactivity + 0.3f) * tall;
    const float h = s.heights[i] + (target - s.heights[i]) * follow;
    // A height that is not finite is discarded, since the next frame starts from the stored one.
    if (std::isfinite(h)) s.heights[i] = h;
    const glm::mat3 r = glm::mat3_cast(c.orientation);
    ShapeInstance in;
    // The pyramid's base is at y = 0, so scaling its Y axis lifts only the tip. The minimum of
    // 0.02 keeps that axis from collapsing to zero length.
    in.transform = Affine(r[0] * thin, r[1] * std::fmax(s.heights[i], 0.02f), r[2] * thin, c.position);
    // Capped because a level above 1 would give p1 a negative weight.
    const float m = std::fmin(g, 1.0f);
    in.colour = m * p2 + (1.0f - m) * p1;
    s.batch.instances.push_back(in);
  }
  s.batch.write(world.meshes);

  for (Shard& sh : s.shards) {
    sh.velocity.y -= 9.8f * dt;
    sh.position += sh.velocity * dt;
  }
  // Written as a negated comparison so that a shard whose height is NaN is removed too.
  std::erase_if(s.shards, [](const Shard& sh) { return !(sh.position.y > -1.0f); });
  s.billboards.clear();
  for (const Shard& sh : s.shards) s.billboards.push_back({sh.position, p2, 1.0f});
  write_billboards(s.shard_mesh, world.meshes, s.billboards);
}

// Builds a cylinder of radius 0.5 from y = 0 to y = 1, so that, like the shifted box, it can be
// stretched upwards from its base. Each segment has 10 vertices and 12 indices, and 12 segments
// make 120 and 144. Side and caps do not share vertices, because their normals differ at the rim.
Shape closed_cylinder(std::uint32_t segments) {
  // At least one segment, as n divides the angles and texture coordinates below.
  const std::uint32_t n = std::max<std::uint32_t>(segments, 1);
  Shape s;
  s.positions.reserve(10 * std::size_t(n));
  s.normals.reserve(10 * std::size_t(n));
  s.uvs.reserve(10 * std::size_t(n));
  s.indices.reserve(12 * std::size_t(n));
  // Appends to the three vertex arrays together, which keeps them the same length, and returns the
  // new vertex's index for tri.
  const auto push = [&](const glm::vec3& p, const glm::vec3& nrm, const glm::vec2& uv) {
    s.positions.push_back(p);
    s.normals.push_back(nrm);
    s.uvs.push_back(uv);
    return static_cast<std::uint32_t>(s.positions.size() - 1);
  };
  const auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { s.indices.insert(s.indices.end(), {a, b, c}); };
  for (std::uint32_t k = 0; k < n; ++k) {
    const float a0 = kTurn * static_cast<float>(k) / static_cast<float>(n);
    const float a1 = kTurn * static_cast<float>(k + 1) / static_cast<float>(n);
    const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const float u0 = static_cast<float>(k) / static_cast<float>(n), u1 = static_cast<float>(k + 1) / static_cast<float>(n);
    // Side quad, facing out.
    const glm::vec3 n0(c0, 0.0f, s0), n1(c1, 0.0f, s1);
    const std::uint32_t b0 = push(glm::vec3(0.5f * c0, 0.0f, 0.5f * s0), n0, {u0, 0.0f});
    const std::uint32_t b1 = push(glm::vec3(0.5f * c1, 0.0f, 0.5f * s1), n1, {u1, 0.0f});
    const std::uint32_t t1 = push(glm::vec3(0.5f * c1, 1.0f, 0.5f * s1), n1, {u1, 1.0f});
    const std::uint32_t t0 = push(glm::vec3(0.5f * c0, 1.0f, 0.5f * s0), n0, {u0, 1.0f});
    // Going b0, t0, t1 gives a normal pointing away from the axis by the right-hand rule.
    tri(b0, t0, t1);
    tri(b0, t1, b1);
    // One triangle of each cap, counter-clockwise seen from outside.
    const glm::vec3 up(0.0f, 1.0f, 0.0f), down(0.0f, -1.0f, 0.0f);
    const std::uint32_t tc = push(glm::vec3(0.0f, 1.0f, 0.0f), up, {0.5f, 0.5f});
    const std::uint32_t ta = push(glm::vec3(0.5f * c0, 1.0f, 0.5f * s0), up, {0.5f + 0.5f * c0, 0.5f + 0.5f * s0});
    const std::uint32_t tb = push(glm::vec3(0.5f * c1, 1.0f, 0.5f * s1), up, {0.5f + 0.5f * c1, 0.5f + 0.5f * s1});
    // Angles run from X towards Z, which is clockwise seen from above, so the top cap takes its
    // rim vertices in reverse order and the bottom cap in forward order.
    tri(tc, tb, ta);
    const std::uint32_t bc = push(glm::vec3(0.0f), down, {0.5f, 0.5f});
    const std::uint32_t ba = push(glm::vec3(0.5f * c0, 0.0f, 0.5f * s0), down, {0.5f + 0.5f * c0, 0.5f + 0.5f * s0});
    const std::uint32_t bb = push(glm::vec3(0.5f * c1, 0.0f, 0.5f * s1), down, {0.5f + 0.5f * c1, 0.5f + 0.5f * s1});
    tri(bc, ba, bb);
  }
  return s;
}

// Fixes the grid's size and the solid used, and replaces the whole scene environment in ctx. The
// history is one flat array of depth rows with bar_count levels each, used as a ring through head.
AnimBox build_egaliseur(BuildCtx& ctx) {
  auto s = std::make_unique<EgaliseurAnim>();
  s->bar_count = count(ctx.look, kEgaliseur, "n", 4);       // at most 64
  s->depth = count(ctx.look, kEgaliseur, "profondeur", 4);  // at most 60
  ctx.env = SceneEnv{};
  ctx.env.rows = {glm::vec3(0.4f), glm::vec3(4.0f, 7.0f, 5.0f), glm::vec3(2.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  MatSpec spec;
  spec.mode = 0;
  spec.flags = kFlagSoft | kFlagGlow;
  spec.pair = glm::vec2(0.5f, 0.1f);
  spec.blend = 0;
  spec.fog = true;
  const gfx::Handle<WebMat> m = add_material(ctx, spec);
  const std::uint64_t form = choice(ctx.look, kEgaliseur, "forme");
  std::vector<Shape> shapes;
  if (form == 1)
    shapes.push_back(closed_cylinder(12));
  else if (form == 2)
    shapes.push_back(icosahedron(0.5f));
  else
    shapes.push_back(shifted(cuboid(1.0f, 1.0f, 1.0f), kUp));
  // The icosahedron is drawn as a dot at the height a bar's top would have, instead of being
  // stretched.
  s->points = form == 2;
  // Zeroed rows draw as the minimum height, so the field starts flat.
  s->history.assign(s->depth * s->bar_count, 0.0f);
  s->fresh.assign(s->bar_count, 0.0f);
  s->batch = ShapeBatch::spawn(ctx, std::move(shapes), false, m);
  s->batch.instances.reserve(s->depth * s->bar_count);
  return AnimBox(s.release());
}

void EgaliseurAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_egaliseur(*this, frame, world); }

// Turns elapsed time into whole rows, writes the current spectrum into that many, then lays out
// the entire history with row 0 in front.
void animate_egaliseur(EgaliseurAnim& s, const FrameCtx& f, AnimWorld& world) {
  if (rising(s.last_beat, f.beat, 0.6f)) s.flash = 1.0f;
  s.flash *= std::exp(-6.0f * f.dt);

  // Whole rows only: k = floor(owed); the rows of one frame are alike, so at
  // most a whole history's worth is written.
  s.accumulator += number(f.look, kEgaliseur, "vitesse") * f.dt * 18.0f;
  std::size_t push = 0;
  // An accumulator at plus infinity refills the whole history; minus infinity or NaN writes
  // nothing. Either way it restarts at 0, since it could not recover by itself.
  if (!std::isfinite(s.accumulator)) {
    push = s.accumulator > 0.0f ? s.depth : 0;
    s.accumulator = 0.0f;
  } else if (s.accumulator >= 1.0f) {
    const float k = std::floor(s.accumulator);
    // The fraction is carried over: 2.4 owed rows write 2 and leave 0.4, so the scrolling speed
    // does not depend on the frame rate.
    s.accumulator -= k;
    // Compared as floats before the cast, as a huge k would not fit the integer type.
    push = k >= static_cast<float>(s.depth) ? s.depth : static_cast<std::size_t>(k);
  }
  if (push > 0) {
    const bool mirror = number(f.look, kEgaliseur, "miroir") >= 0.5f;
    const float bars = static_cast<float>(s.bar_count);
    // Keeps a single bar from dividing by zero in the mirrored layout.
    const float o = s.bar_count > 1 ? bars - 1.0f : 1.0f;
    for (std::size_t j = 0; j < s.bar_count; ++j) {
      // Mirrored, the centre reads the lowest band and both ends the highest: 5 bars read at 56.7,
      // 28.35, 0, 28.35 and 56.7. Otherwise the bars run upwards from band 0.
      const float fj = static_cast<float>(j);
      const float x = mirror ? std::fmin(std::fabs(fj / o - 0.5f) * 2.0f * 0.9f, 1.0f) * 63.0f
                             : std::fmin(fj / bars * 0.9f, 1.0f) * 63.0f;
      s.fresh[j] = band_lerp(f.spectrum, x);
    }
    for (std::size_t r = 0; r < push; ++r) {
      // Adding depth - 1 steps back by one without going below zero: with 10 rows, head 0 becomes
      // 9.
      s.head = (s.head + s.depth - 1) % s.depth;  // the oldest row becomes the newest
      std::copy(s.fresh.begin(), s.fresh.end(), s.history.begin() + static_cast<std::ptrdiff_t>(s.head * s.bar_count));
    }
  }

  const float d = 8.0f / static_cast<float>(s.bar_count);
  const float rows = static_cast<float>(s.depth);
  const float gain = f.reactivity * number(f.look, kEgaliseur, "hauteur");
  const glm::vec3 p1(f.palette[1]), p2(f.palette[2]);
  // The size matches the two loops below exactly, as out advances once per bar of each row with no
  // check of its own.
  s.batch.instances.resize(s.depth * s.bar_count);
  ShapeInstance* out = s.batch.instances.data();
  for (std::size_t k = 0; k < s.depth; ++k) {
    const float* row = s.row(k);
    const float fk = static_cast<float>(k);
    // The newest row is at z = 2 and older ones recede: with 20 rows they are 0.5 apart and the
    // last is at -7.5.
    const float z = 2.0f - 10.0f * fk / rows;
    // Older rows get darker, and only the newest one brightens on a beat.
    const float fade = (1.0f - fk / rows) * (k == 0 ? s.flash + 1.0f : 1.0f);
    for (std::size_t l = 0; l < s.bar_count; ++l) {
      const float v = row[l];
      const float len = std::fmax(3.0f * v * gain + 0.03f, 0.03f);
      // The bars share a width of 8 centred on x = 0, each in the middle of its slot of width d.
      const float x = (static_cast<float>(l) + 0.5f) * d - 4.0f;
      ShapeInstance& in = *out++;
      if (s.points) {
        const float sc = 0.35f * d;
        // A bar stands on y = -1 and is len tall, so len - 1 puts the dot where its top would be.
        in.transform = Affine(glm::vec3(sc, 0, 0), glm::vec3(0, sc, 0), glm::vec3(0, 0, sc), glm::vec3(x, len - 1.0f, z));
      } else {
        in.transform = Affine(glm::vec3(0.8f * d, 0, 0), glm::vec3(0, len, 0), glm::vec3(0, 0, 0.28f),
                              glm::vec3(x, -1.0f, z));
      }
      in.shape = 0;
      const float m = std::fmin(v, 1.0f);
      in.colour = fade * (m * p2 + (1.0f - m) * p1);
    }
  }
  s.batch.write(world.meshes);
}

}  // namespace web::lot2
