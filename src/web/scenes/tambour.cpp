// "tambour": a drum-shaped spectrogram. 36 slices one unit apart along Z,
// each one to three nested rings of bars pointing at the axis, fly toward
// the camera (faster with the bass); a slice that passes z 3 jumps 36 units
// back and takes its bar lengths from the spectrum of that moment.
#include <algorithm>
#include <cmath>

#include "web/geometry.h"
#include "web/read.h"
#include "web/scenes.h"

namespace web::scenes {

namespace {

constexpr std::string_view kKind = "tambour";
constexpr int kSlices = 36;
constexpr float kPassZ = 3.0f;

}  // namespace

AnimBox build_tambour(BuildCtx& ctx) {
  ctx.fog = FogRange{4.0f, 34.0f};
  const std::uint64_t bars = web::count(ctx.look, kKind, "n", 4);
  auto t = std::make_unique<Tambour>();
  t->bars = static_cast<std::uint32_t>(bars);
  t->slices.resize(kSlices);
  for (int i = 0; i < kSlices; ++i) {
    Tambour::Slice& s = t->slices[static_cast<std::size_t>(i)];
    s.heights.reserve(bars);
    for (std::uint64_t b = 0; b < bars; ++b) s.heights.push_back(0.4f * ctx.rng.next_f32() + 0.1f);
    s.z = -static_cast<float>(i);
  }
  ctx.env.on = 1;
  ctx.env.sv11 = glm::vec3(0.0f, 0.0f, 2.0f);
  ctx.env.sv12 = glm::vec3(1.0f);
  ctx.env.sv12_gain = 30.0f;
  ctx.env.sv11_w = 25.0f;
  ctx.env.sv12_w = 2.0f;
  ctx.env.rows = {glm::vec3(0.25f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  const gfx::Handle<WebMat> mat =
      add_material(ctx, MatSpec{.mode = 0, .pair = {0.4f, 0.4f}, .flags = kFlagGlow, .blend = 0, .fog = true});
  t->rings = static_cast<std::uint32_t>(std::min<std::uint64_t>(web::count(ctx.look, kKind, "anneaux", 1), 3));
  const float width = std::fmin(6.4f / static_cast<float>(bars), 0.4f);
  t->batch = ShapeBatch::spawn(ctx, {cuboid(width, 1.0f, 0.5f)}, false, mat);
  t->batch.instances.reserve(static_cast<std::size_t>(kSlices) * t->rings * bars);
  return AnimBox(t.release());
}

void Tambour::animate(const FrameCtx& frame, AnimWorld& world) { animate_tambour(*this, frame, world); }

void animate_tambour(Tambour& state, const FrameCtx& frame, AnimWorld& world) {
  const float radius = number(frame.look, kKind, "rayon");
  const float length = number(frame.look, kKind, "longueur");
  const bool mirrored = number(frame.look, kKind, "symetrie") >= 0.5f;
  const float depth = number(frame.look, kKind, "profondeur");
  const float step = frame.speed * (8.0f * frame.bass * frame.reactivity + 3.0f) * frame.dt;
  const std::uint32_t bars = state.bars;
  const std::uint32_t half = bars / 2;
  const float fbars = static_cast<float>(bars);
  const glm::vec3 low(frame.palette[1]), high(frame.palette[2]);
  state.batch.instances.clear();
  for (Tambour::Slice& slice : state.slices) {
    const float z = slice.z + step;
    // A step that is not a number leaves the slice where it is.
    if (!std::isnan(z)) slice.z = z;
    if (slice.z > kPassZ) {
      slice.z -= 36.0f;
      for (std::uint32_t i = 0; i < bars && i < slice.heights.size(); ++i) {
        std::size_t b;
        if (mirrored) {
          const std::uint32_t j = i < half ? i : bars - 1 - i;
          b = band(static_cast<float>(j) / static_cast<float>(half) * 58.0f);
        } else {
          b = band(static_cast<float>(i) / fbars * 58.0f);
        }
        slice.heights[i] = frame.spectrum[b];
      }
    }
    const float zd = depth * slice.z;
    for (std::uint32_t k = 0; k < state.rings; ++k) {
      const float offset = (k % 2 == 1) ? 0.3f * frame.time : 0.0f;
      const float f = 0.2f * static_cast<float>(k);
      const float outer = (1.0f - 0.24f * static_cast<float>(k)) * radius;
      for (std::uint32_t i = 0; i < bars && i < slice.heights.size(); ++i) {
        const float a = kTurn * static_cast<float>(i) / fbars + offset;
        // The spectrum is never negative; a negative height would have no
        // power, so it counts as none.
        const float h = std::fmax(slice.heights[i], 0.0f);
        const float len = (std::pow(h, 1.3f) * 2.4f * frame.reactivity + 0.1f) * length * (1.0f - f);
        const float r = outer - 0.5f * len;
        const float c = std::cos(a), s = std::sin(a);
        // Turned about Z by a + pi/2: x axis (-sin a, cos a), y axis
        // (-cos a, -sin a), which points the bar's length at the axis.
        ShapeInstance in;
        in.transform[0] = glm::vec3(-s, c, 0.0f);
        in.transform[1] = len * glm::vec3(-c, -s, 0.0f);
        in.transform[2] = glm::vec3(0.0f, 0.0f, 1.0f);
        in.transform[3] = glm::vec3(r * c, r * s, zd);
        const float w = std::fmin(1.3f * h + f, 1.0f);
        in.colour = w * high + (1.0f - w) * low;
        state.batch.instances.push_back(in);
      }
    }
  }
  state.batch.write(world.meshes);
  if ((world.env.on & 0xffu) != 0) {
    world.env.sv12 = glm::vec3(frame.palette[2]);
    world.env.sv12_gain = 50.0f * frame.bass + 20.0f;
  }
}

}  // namespace web::scenes
