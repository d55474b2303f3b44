// "nebuleuse": a slowly drifting, domain-warped cloud drawn as the vertex
// colours of a fine grid, its density breathing with the bass, behind a
// field of stars that twinkle with the treble.
#include <array>
#include <cmath>

#include "web/lot2/fields.h"
#include "web/lot2/noise.h"
#include "web/read.h"

namespace web::lot2 {

namespace {

constexpr std::string_view kNebulaKind = "nebuleuse";
constexpr std::uint32_t kNebulaColumns = 160, kNebulaRows = 90;
constexpr std::size_t kNebulaStars = 400;

// The coordinates of one axis fed to the three octaves of F(a q + b).
struct Octaves {
  float o0, o1, o2;
};
inline Octaves octaves(float q) { return {q, 2.03f * q + 7.1f, 4.1f * q - 3.3f}; }
inline float sum3(const Octaves& x, const Octaves& y, const Octaves& z) {
  return 0.55f * noise3({x.o0, y.o0, z.o0}) + 0.3f * noise3({x.o1, y.o1, z.o1}) +
         0.15f * noise3({x.o2, y.o2, z.o2});
}
// The same, each octave remembering its last cell.
struct Cells {
  NoiseCell c0, c1, c2;
};
inline float sum3(const Octaves& x, const Octaves& y, const Octaves& z, Cells& m) {
  return 0.55f * noise3({x.o0, y.o0, z.o0}, m.c0) + 0.3f * noise3({x.o1, y.o1, z.o1}, m.c1) +
         0.15f * noise3({x.o2, y.o2, z.o2}, m.c2);
}

}  // namespace

float nebula_octaves(const glm::vec3& q) {
  return sum3(octaves(q.x), octaves(q.y), octaves(q.z));
}

AnimBox build_nebuleuse(BuildCtx& ctx) {
  auto s = std::make_unique<NebuleuseAnim>();
  s->stars.reserve(kNebulaStars);
  for (std::size_t k = 0; k < kNebulaStars; ++k) {
    const float r1 = ctx.rng.next_f32();
    const float r2 = ctx.rng.next_f32();
    s->stars.emplace_back((r1 - 0.5f) * 9.0f, (r2 - 0.5f) * 5.0f, 0.05f);
  }
  s->grid = spawn_grid(ctx, kNebulaColumns, kNebulaRows);
  s->star_mesh = spawn_mesh(ctx, 0.03f, true);
  return AnimBox(s.release());
}

void NebuleuseAnim::animate(const FrameCtx& frame, AnimWorld& world) { animate_nebuleuse(*this, frame, world); }

void animate_nebuleuse(NebuleuseAnim& s, const FrameCtx& f, AnimWorld& world) {
  const float t = 0.05f * f.time * number(f.look, kNebulaKind, "vitesse");
  const float density = (0.8f * f.bass * f.reactivity + 0.5f) * number(f.look, kNebulaKind, "densite");
  const float S = 0.35f / divisor(f.look, kNebulaKind, "echelle");
  const glm::vec3 bg(f.palette[0]), ca(f.palette[1]), cb(f.palette[2]);

  if (gfx::Mesh* m = s.grid.dyn.mesh.is_placeholder() ? nullptr : world.meshes.get_mut(s.grid.dyn.mesh)) {
    // What depends only on the frame (z) or on the column (x) is worked out
    // once; the row's terms once per row.
    const Octaves warp_z = octaves(1.5f * t), mix_z = octaves(2.0f * t + 9.0f);
    std::array<Octaves, kNebulaColumns + 1> warp_x, mix_x;
    std::array<float, kNebulaColumns + 1> xs;
    for (std::uint32_t i = 0; i <= kNebulaColumns; ++i) {
      const float X = 2.0f * (static_cast<float>(i) / static_cast<float>(kNebulaColumns)) * 4.6f - 4.6f;
      xs[i] = X * S;
      warp_x[i] = octaves(1.5f * xs[i]);
      mix_x[i] = octaves(2.0f * xs[i] + 9.0f);
    }
    s.colours.resize(std::size_t{kNebulaColumns + 1} * (kNebulaRows + 1));
    glm::vec4* out = s.colours.data();
    Cells warp_cells, mix_cells, density_cells;  // neighbouring vertices mostly share cells
    for (std::uint32_t j = 0; j <= kNebulaRows; ++j) {
      const float Y = 2.6f - 2.0f * (static_cast<float>(j) / static_cast<float>(kNebulaRows)) * 2.6f;
      const float ys = Y * S;
      const Octaves warp_y = octaves(1.5f * ys), mix_y = octaves(2.0f * ys + 9.0f);
      for (std::uint32_t i = 0; i <= kNebulaColumns; ++i) {
        const float w = 0.8f * sum3(warp_x[i], warp_y, warp_z, warp_cells);
        const float u = clamp01(0.5f + 0.5f * sum3(mix_x[i], mix_y, mix_z, mix_cells));
        const float v =
            clamp01(0.35f + 0.9f * sum3(octaves(xs[i] + w), octaves(ys + w), octaves(t + w), density_cells));
        const float a = std::fmin(v * v * density, 1.0f);
        const glm::vec3 c1 = (1.0f - u) * ca + u * cb;
        *out++ = glm::vec4((1.0f - a) * bg + a * c1, 1.0f);
      }
    }
    mesh_lists(*m).colours.swap(s.colours);
  }

  const float shine = number(f.look, kNebulaKind, "etoiles");
  const std::uint64_t bright = count(f.look, kNebulaKind, "brillantes");
  s.billboards.resize(s.stars.size());
  for (std::size_t k = 0; k < s.stars.size(); ++k) {
    const float twinkle = 0.5f * std::sin(3.1f * static_cast<float>(k) + 2.0f * f.time) + 0.5f;
    const bool big = k < bright;
    const float b = (twinkle * f.treble + (big ? 0.8f : 0.3f)) * shine;
    s.billboards[k] = Billboard{s.stars[k], glm::vec3(b), big ? 3.0f : 1.0f};
  }
  write_billboards(s.star_mesh, world.meshes, s.billboards);
}

}  // namespace web::lot2
