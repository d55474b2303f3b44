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

constexpr std::string_view kTuringKind = "turing";
constexpr std::size_t kCols = kTuringCols, kRows = kTuringRows;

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

namespace {

struct Reaction {
  float feed, kill, du, dv;
};

// One cell from the offsets of its row and of the rows above and below
// (r0, r1, r2) and of its column and its two neighbours (l, c, r).
[[gnu::always_inline]] inline void update(const float* __restrict u, const float* __restrict v,
                                          float* __restrict nu, float* __restrict nv,
                   std::size_t r0, std::size_t r1, std::size_t r2, std::size_t l, std::size_t c, std::size_t r,
                   const Reaction& k) {
  const float U = u[r1 + c], V = v[r1 + c];
  const float lu = 0.2f * (u[r1 + l] + u[r1 + r] + u[r0 + c] + u[r2 + c]) +
                   0.05f * (u[r0 + l] + u[r0 + r] + u[r2 + l] + u[r2 + r]) - U;
  const float lv = 0.2f * (v[r1 + l] + v[r1 + r] + v[r0 + c] + v[r2 + c]) +
                   0.05f * (v[r0 + l] + v[r0 + r] + v[r2 + l] + v[r2 + r]) - V;
  const float uvv = U * V * V;
  nu[r1 + c] = clamp01(U + k.du * lu - uvv + (1.0f - U) * k.feed);
  nv[r1 + c] = clamp01(V + k.dv * lv + uvv - V * k.kill);
}

// A row: the wrap is in the offsets of the two edge columns, so the inner
// ones run straight on row pointers, vectorised (with a short tail).
[[gnu::optimize("vect-cost-model=cheap")]] void update_row(const float* __restrict u, const float* __restrict v,
                                                          float* __restrict nu, float* __restrict nv, std::size_t r0,
                                                          std::size_t r1, std::size_t r2, const Reaction& k) {
  {
    const float *__restrict ua = u + r0, *__restrict ub = u + r1, *__restrict uc = u + r2;
    const float *__restrict va = v + r0, *__restrict vb = v + r1, *__restrict vc = v + r2;
    float *__restrict ou = nu + r1, *__restrict ov = nv + r1;
    const float feed = k.feed, kill = k.kill, du = k.du, dv = k.dv;
    for (std::size_t c = 1; c + 1 < kCols; ++c) {
      const float U = ub[c], V = vb[c];
      const float lu = 0.2f * (ub[c - 1] + ub[c + 1] + ua[c] + uc[c]) +
                       0.05f * (ua[c - 1] + ua[c + 1] + uc[c - 1] + uc[c + 1]) - U;
      const float lv = 0.2f * (vb[c - 1] + vb[c + 1] + va[c] + vc[c]) +
                       0.05f * (va[c - 1] + va[c + 1] + vc[c - 1] + vc[c + 1]) - V;
      const float uvv = U * V * V;
      ou[c] = clamp01(U + du * lu - uvv + (1.0f - U) * feed);
      ov[c] = clamp01(V + dv * lv + uvv - V * kill);
    }
  }
  update(u, v, nu, nv, r0, r1, r2, kCols - 2, kCols - 1, 0, k);
  update(u, v, nu, nv, r0, r1, r2, kCols - 1, 0, 1, k);
}

}  // namespace

void turing_step(TuringAnim& s, float feed, float kill, float du, float dv) {
  const Reaction k{feed, kill, du, dv};
  for (std::size_t row = 0; row < kRows; ++row)
    update_row(s.u.data(), s.v.data(), s.next_u.data(), s.next_v.data(), ((row + kRows - 1) % kRows) * kCols,
               row * kCols, ((row + 1) % kRows) * kCols, k);
  s.u.swap(s.next_u);
  s.v.swap(s.next_v);
}

void animate_turing(TuringAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float e = f.beat;
  if (e > 0.6f && s.last_beat <= 0.6f && number(f.look, kTuringKind, "gouttes") >= 0.5f) {
    const float r1 = world.rng.next_f32();
    const float r2 = world.rng.next_f32();
    turing_drop(s.v, cell_of(r2, kRows), cell_of(r1, kCols), 5);
  }
  s.last_beat = e;

  float kill = 0.06f, feed = 0.03f;
  const std::uint64_t style = choice(f.look, kTuringKind, "style");
  if (style == 1) {
    kill = 0.057f;
    feed = 0.029f;
  } else if (style == 2) {
    kill = 0.062f;
    feed = 0.055f;
  }
  const float F = feed + 0.012f * f.bass * f.reactivity;
  const float K = kill + 0.004f * f.treble * f.reactivity + F;
  const float scale = number(f.look, kTuringKind, "echelle");
  const float steps_f = std::round(number(f.look, kTuringKind, "vitesse") * 6.0f * f.speed);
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
  const float gain = 3.0f * number(f.look, kTuringKind, "contraste");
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
