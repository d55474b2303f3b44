// "turing": two chemicals react and diffuse on a wrapping grid a few steps
// every frame (Gray-Scott); the bass feeds the reaction, the treble kills
// it, and a beat drops a square of the second chemical somewhere.
#include <algorithm>
#include <cmath>
#include <utility>

#include "web/lot2/fields.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kKind = "turing";
constexpr std::size_t kCols = kTuringCols, kRows = kTuringRows;

// NaN gives 0.
inline float clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// floor(r x n) of a draw r in [0, 1), never n.
std::size_t cell_of(float r, std::size_t n) {
  return std::min(static_cast<std::size_t>(r * static_cast<float>(n)), n - 1);
}

}  // namespace

void turing_drop(std::vector<float>& v, std::size_t row, std::size_t col, std::size_t side) {
  for (std::size_t r = 0; r < side; ++r)
    for (std::size_t c = 0; c < side; ++c) v[((row + r) % kRows) * kCols + ((col + c) & (kCols - 1))] = 1.0f;
}

namespace a {
float laplacian(std::span<const float> g, std::size_t row, std::size_t col, std::size_t up, std::size_t down,
                std::size_t left, std::size_t right) {
  const std::size_t r0 = up * kCols, r1 = row * kCols, r2 = down * kCols;
  return 0.2f * (g[r1 + left] + g[r1 + right] + g[r0 + col] + g[r2 + col]) +
         0.05f * (g[r0 + left] + g[r0 + right] + g[r2 + left] + g[r2 + right]) - g[r1 + col];
}
}  // namespace a

AnimBox build_turing(BuildCtx& ctx) {
  auto s = std::make_unique<TuringAnim>();
  s->v.assign(kTuringCells, 0.0f);
  for (int k = 0; k < 30; ++k) {
    const float r1 = ctx.rng.next_f32();
    const float r2 = ctx.rng.next_f32();
    turing_drop(s->v, cell_of(r2, kRows), cell_of(r1, kCols), 4);
  }
  s->u.assign(kTuringCells, 1.0f);
  s->next_u.assign(kTuringCells, 0.0f);
  s->next_v.assign(kTuringCells, 0.0f);
  s->grid = spawn_grid(ctx, kCols - 1, kRows - 1);
  return AnimBox(s.release());
}

void TuringAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_turing(*this, frame, world); }

void turing_step(TuringAnim& s, float feed, float kill, float du, float dv) {
  const float* u = s.u.data();
  const float* v = s.v.data();
  float* nu = s.next_u.data();
  float* nv = s.next_v.data();
  // One cell from its nine neighbours' offsets: the wrap is in the offsets,
  // so the inner columns run without it.
  const auto cell = [&](std::size_t c, std::size_t t, std::size_t b, std::size_t l, std::size_t r, std::size_t tl,
                        std::size_t tr, std::size_t bl, std::size_t br) {
    const float U = u[c], V = v[c];
    const float lu = 0.2f * (u[l] + u[r] + u[t] + u[b]) + 0.05f * (u[tl] + u[tr] + u[bl] + u[br]) - U;
    const float lv = 0.2f * (v[l] + v[r] + v[t] + v[b]) + 0.05f * (v[tl] + v[tr] + v[bl] + v[br]) - V;
    const float uvv = U * V * V;
    nu[c] = clamp01(U + du * lu - uvv + (1.0f - U) * feed);
    nv[c] = clamp01(V + dv * lv + uvv - V * kill);
  };
  for (std::size_t row = 0; row < kRows; ++row) {
    const std::size_t r0 = ((row + kRows - 1) % kRows) * kCols, r1 = row * kCols, r2 = ((row + 1) % kRows) * kCols;
    cell(r1, r0, r2, r1 + kCols - 1, r1 + 1, r0 + kCols - 1, r0 + 1, r2 + kCols - 1, r2 + 1);
    for (std::size_t col = 1; col + 1 < kCols; ++col)
      cell(r1 + col, r0 + col, r2 + col, r1 + col - 1, r1 + col + 1, r0 + col - 1, r0 + col + 1, r2 + col - 1,
           r2 + col + 1);
    const std::size_t last = kCols - 1;
    cell(r1 + last, r0 + last, r2 + last, r1 + last - 1, r1, r0 + last - 1, r0, r2 + last - 1, r2);
  }
  s.u.swap(s.next_u);
  s.v.swap(s.next_v);
}

void animate_turing(TuringAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float e = f.beat;
  if (e > 0.6f && s.last_beat <= 0.6f && number(f.look, kKind, "gouttes") >= 0.5f) {
    const float r1 = world.rng.next_f32();
    const float r2 = world.rng.next_f32();
    turing_drop(s.v, cell_of(r2, kRows), cell_of(r1, kCols), 5);
  }
  s.last_beat = e;

  float kill = 0.06f, feed = 0.03f;
  const std::uint64_t style = choice(f.look, kKind, "style");
  if (style == 1) {
    kill = 0.057f;
    feed = 0.029f;
  } else if (style == 2) {
    kill = 0.062f;
    feed = 0.055f;
  }
  const float F = feed + 0.012f * f.bass * f.reactivity;
  const float K = kill + 0.004f * f.treble * f.reactivity + F;
  const float scale = number(f.look, kKind, "echelle");
  const float steps_f = std::round(number(f.look, kKind, "vitesse") * 6.0f * f.speed);
  // Not a number (or no step) gives one step, as below 0.5 does.
  const int steps = steps_f >= 16.0f ? 16 : steps_f >= 1.0f ? static_cast<int>(steps_f) : 1;
  // Sound values past every sensible range would still make every cell a
  // NaN, which the clamps would not mend: such a frame reacts as silence.
  const bool sane = std::isfinite(F) && std::isfinite(K) && std::isfinite(scale);
  for (int i = 0; i < steps; ++i)
    turing_step(s, sane ? F : feed, sane ? K : kill + feed, sane ? scale : 1.0f, sane ? 0.5f * scale : 0.5f);

  gfx::Mesh* m = s.grid.dyn.mesh.is_placeholder() ? nullptr : world.meshes.get_mut(s.grid.dyn.mesh);
  if (!m) return;
  const glm::vec4 p0(glm::vec3(f.palette[0]), 1.0f), p1(glm::vec3(f.palette[1]), 1.0f),
      p2(glm::vec3(f.palette[2]), 1.0f);
  const float gain = 3.0f * number(f.look, kKind, "contraste");
  s.colours.resize(kTuringCells);
  for (std::size_t i = 0; i < kTuringCells; ++i) {
    const float x = gain * s.v[i];
    const float t = x > 0.0f ? std::min(x, 1.0f) : 0.0f;  // NaN gives 0
    s.colours[i] = (1.0f - t) * p0 + t * ((1.0f - t) * p1 + t * p2);
    s.colours[i].a = 1.0f;
  }
  mesh_lists(*m).colours.swap(s.colours);
}

}  // namespace web::lot2
