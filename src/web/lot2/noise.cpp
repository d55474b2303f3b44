// Lattice value noise, its flow field, ribbon strips and random directions.
#include "web/lot2/noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "core/num.h"

namespace web::lot2 {

namespace {

// The corner of a coordinate's cell (saturated, NaN in cell 0) and the
// fraction within it (0 when the coordinate is beyond the corners' range or
// not a number). Truncation and one correction, rather than a call to
// floor: the flow field calls this 24 times a point.
[[gnu::always_inline]] inline void cell(float x, std::uint32_t& corner, float& f) {
  if (x >= -2147483648.0f && x < 2147483648.0f) {  // false for NaN
    // Below zero truncation went up: one less, without a branch (the sign
    // of a flow's points is a coin toss).
    const std::int32_t t = static_cast<std::int32_t>(x);
    const std::int32_t i = t - static_cast<std::int32_t>(static_cast<float>(t) > x);
    corner = static_cast<std::uint32_t>(i);
    f = x - static_cast<float>(i);
    if (!(f <= 1.0f)) f = 0.0f;
    return;
  }
  corner = static_cast<std::uint32_t>(core::sat_cast<std::int32_t>(x));
  f = 0.0f;
}

// The hash's factors along each axis, and what it makes of the mixed
// products (in [-1, 1]).
constexpr std::uint32_t kHashI = 374761393u, kHashJ = 668265263u, kHashK = 2147483647u;
inline float hash_value(std::uint32_t h) {
  h = (h ^ (h >> 13)) * 1274126177u;
  h = h ^ (h >> 16);
  return static_cast<float>(h) / 4294967296.0f * 2.0f - 1.0f;
}
// Corners in two's complement: a saturated corner plus one wraps, as the
// hash wraps, with no signed overflow.
inline float hash(std::uint32_t i, std::uint32_t j, std::uint32_t k) {
  return hash_value((i * kHashI) ^ (j * kHashJ) ^ (k * kHashK));
}

inline float smooth(float f) { return f * f * (3.0f - 2.0f * f); }
inline float mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float corner_hash(std::int32_t i, std::int32_t j, std::int32_t k) {
  return hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(k));
}

namespace {

// The eight corners of cell (i, j, k), x fastest.
inline void hash_corners(std::uint32_t i, std::uint32_t j, std::uint32_t k, float* c) {
  c[0] = hash(i, j, k);
  c[1] = hash(i + 1u, j, k);
  c[2] = hash(i, j + 1u, k);
  c[3] = hash(i + 1u, j + 1u, k);
  c[4] = hash(i, j, k + 1u);
  c[5] = hash(i + 1u, j, k + 1u);
  c[6] = hash(i, j + 1u, k + 1u);
  c[7] = hash(i + 1u, j + 1u, k + 1u);
}

inline float noise_in(NoiseCell& memo, const glm::vec3& p) {
  std::uint32_t i, j, k;
  float fx, fy, fz;
  cell(p.x, i, fx);
  cell(p.y, j, fy);
  cell(p.z, k, fz);
  if (!memo.valid || memo.i != i || memo.j != j || memo.k != k) {
    hash_corners(i, j, k, memo.c);
    memo.i = i;
    memo.j = j;
    memo.k = k;
    memo.valid = true;
  }
  const float sx = smooth(fx), sy = smooth(fy), sz = smooth(fz);
  const float* c = memo.c;
  const float x00 = mix(c[0], c[1], sx);
  const float x10 = mix(c[2], c[3], sx);
  const float x01 = mix(c[4], c[5], sx);
  const float x11 = mix(c[6], c[7], sx);
  const float y0 = mix(x00, x10, sy);
  const float y1 = mix(x01, x11, sy);
  return mix(y0, y1, sz);
}

}  // namespace

float noise3(const glm::vec3& p) {
  NoiseCell memo;
  return noise_in(memo, p);
}

float noise3(const glm::vec3& p, NoiseCell& cell) { return noise_in(cell, p); }

KELVARO_WIDE_LANES void noise3_lanes(const float* px, const float* py, const float* pz, float* out) {
  // As cell() does it, lane by lane: a coordinate beyond the corners' range
  // (or not a number) leaves its point to noise3, and its lane reads the
  // origin here so that every lane converts to integers safely.
  float x[kLanes], y[kLanes], z[kLanes];
  std::int32_t ranged[kLanes], wide = 0;
  for (std::size_t l = 0; l < kLanes; ++l) {
    const bool r = (px[l] >= -2147483648.0f) & (px[l] < 2147483648.0f) & (py[l] >= -2147483648.0f) &
                   (py[l] < 2147483648.0f) & (pz[l] >= -2147483648.0f) & (pz[l] < 2147483648.0f);
    ranged[l] = r ? 1 : 0;
    wide |= r ? 0 : 1;
    x[l] = r ? px[l] : 0.0f;
    y[l] = r ? py[l] : 0.0f;
    z[l] = r ? pz[l] : 0.0f;
  }
  std::uint32_t ci[kLanes], cj[kLanes], ck[kLanes];
  float fx[kLanes], fy[kLanes], fz[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) {
    const std::int32_t tx = static_cast<std::int32_t>(x[l]), ty = static_cast<std::int32_t>(y[l]),
                       tz = static_cast<std::int32_t>(z[l]);
    const std::int32_t i = tx - (static_cast<float>(tx) > x[l] ? 1 : 0);
    const std::int32_t j = ty - (static_cast<float>(ty) > y[l] ? 1 : 0);
    const std::int32_t k = tz - (static_cast<float>(tz) > z[l] ? 1 : 0);
    ci[l] = static_cast<std::uint32_t>(i);
    cj[l] = static_cast<std::uint32_t>(j);
    ck[l] = static_cast<std::uint32_t>(k);
    fx[l] = x[l] - static_cast<float>(i);
    fy[l] = y[l] - static_cast<float>(j);
    fz[l] = z[l] - static_cast<float>(k);
  }
  for (std::size_t l = 0; l < kLanes; ++l) {
    fx[l] = fx[l] <= 1.0f ? fx[l] : 0.0f;
    fy[l] = fy[l] <= 1.0f ? fy[l] : 0.0f;
    fz[l] = fz[l] <= 1.0f ? fz[l] : 0.0f;
  }
  float v[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) {
    // The eight corners' products from three: one corner further along
    // an axis adds that axis's factor (wrapping, as the products do).
    const std::uint32_t i0 = ci[l] * kHashI, j0 = cj[l] * kHashJ, k0 = ck[l] * kHashK;
    const std::uint32_t i1 = i0 + kHashI, j1 = j0 + kHashJ, k1 = k0 + kHashK;
    const float c0 = hash_value(i0 ^ j0 ^ k0), c1 = hash_value(i1 ^ j0 ^ k0);
    const float c2 = hash_value(i0 ^ j1 ^ k0), c3 = hash_value(i1 ^ j1 ^ k0);
    const float c4 = hash_value(i0 ^ j0 ^ k1), c5 = hash_value(i1 ^ j0 ^ k1);
    const float c6 = hash_value(i0 ^ j1 ^ k1), c7 = hash_value(i1 ^ j1 ^ k1);
    const float sx = smooth(fx[l]), sy = smooth(fy[l]), sz = smooth(fz[l]);
    const float x00 = mix(c0, c1, sx), x10 = mix(c2, c3, sx), x01 = mix(c4, c5, sx), x11 = mix(c6, c7, sx);
    v[l] = mix(mix(x00, x10, sy), mix(x01, x11, sy), sz);
  }
  if (wide != 0) {
    for (std::size_t l = 0; l < kLanes; ++l) {
      if (ranged[l] == 0) v[l] = noise3({px[l], py[l], pz[l]});
    }
  }
  std::memcpy(out, v, sizeof v);  // out may be one of the coordinates' lanes
}

glm::vec3 curl_noise(const glm::vec3& p, float t) {
  NoiseCell nm, mm;
  const auto n = [&](float x, float y, float z) { return noise_in(nm, {0.7f * x, 0.7f * y, 0.7f * z + t}); };
  const auto m = [&](float x, float y, float z) { return noise_in(mm, {0.7f * x + 31.0f, 0.7f * y + 17.0f, 0.7f * z + t}); };
  constexpr float h = 0.1f;
  const float dnx = n(p.x + h, p.y, p.z) - n(p.x - h, p.y, p.z);
  const float dny = n(p.x, p.y + h, p.z) - n(p.x, p.y - h, p.z);
  const float dmy = m(p.x, p.y + h, p.z) - m(p.x, p.y - h, p.z);
  const float dmz = m(p.x, p.y, p.z + h) - m(p.x, p.y, p.z - h);
  return {(dny - dmz) / 0.2f, (dmz - dnx) / 0.2f, (dnx - dmy) / 0.2f};
}

namespace {

// The second field's offset in whole cells: its cell is the first one's
// moved by it, at the same fractions.
constexpr std::uint32_t kShiftX = 31u, kShiftY = 17u;

// Corner pairs a flow table holds at most (128 KB): the ball of "flux" at
// its finest scale takes about two thirds of it.
constexpr std::int64_t kMostPairs = std::int64_t{1} << 14;

// Both fields' corners of cell (i, j, k): pair q (x fastest) at c[2q] and
// c[2q + 1].
inline void hash_pairs(std::uint32_t i, std::uint32_t j, std::uint32_t k, float* c) {
  float n[8], m[8];
  hash_corners(i, j, k, n);
  hash_corners(i + kShiftX, j + kShiftY, k, m);
  for (int q = 0; q < 8; ++q) {
    c[2 * q] = n[q];
    c[2 * q + 1] = m[q];
  }
}

// The flow from the two fields' corner pairs (corner(q, 0) the first
// field's, corner(q, 1) the second's) at fractions f: the slopes of
// noise_in's blend along each axis (that of f^2 (3 - 2f) is 6 f (1 - f)),
// and curl_noise's difference of them (its steps of 0.1 over 0.2 leave the
// slope's 0.7). The first field is read along x and y, the second along y
// and z.
struct Slopes {
  float x, y, z;
};
template <typename Corner>
[[gnu::always_inline]] inline Slopes blend_slopes(const Corner& corner, int f, float sx, float sy, float sz) {
  const float c0 = corner(0, f), c1 = corner(1, f), c2 = corner(2, f), c3 = corner(3, f);
  const float c4 = corner(4, f), c5 = corner(5, f), c6 = corner(6, f), c7 = corner(7, f);
  const float x00 = mix(c0, c1, sx), x10 = mix(c2, c3, sx), x01 = mix(c4, c5, sx), x11 = mix(c6, c7, sx);
  return {mix(mix(c1 - c0, c3 - c2, sy), mix(c5 - c4, c7 - c6, sy), sz), mix(x10 - x00, x11 - x01, sz),
          mix(x01, x11, sy) - mix(x00, x10, sy)};
}
template <typename Corner>
[[gnu::always_inline]] inline void blend_flow(const Corner& corner, float fx, float fy, float fz, float& ox,
                                              float& oy, float& oz) {
  const float sx = smooth(fx), sy = smooth(fy), sz = smooth(fz);
  const float gx = 6.0f * fx * (1.0f - fx), gy = 6.0f * fy * (1.0f - fy), gz = 6.0f * fz * (1.0f - fz);
  const Slopes n = blend_slopes(corner, 0, sx, sy, sz), m = blend_slopes(corner, 1, sx, sy, sz);
  ox = 0.7f * (n.y * gy - m.z * gz);
  oy = 0.7f * (m.z * gz - n.x * gx);
  oz = 0.7f * (n.x * gx - m.y * gy);
}

// The flow at noise-space point (x, y, z), both fields hashed.
glm::vec3 hashed_flow(float x, float y, float z) {
  std::uint32_t i, j, k;
  float fx, fy, fz;
  cell(x, i, fx);
  cell(y, j, fy);
  cell(z, k, fz);
  float c[16];
  hash_pairs(i, j, k, c);
  glm::vec3 o;
  blend_flow([&](int q, int f) { return c[2 * q + f]; }, fx, fy, fz, o.x, o.y, o.z);
  return o;
}

}  // namespace

glm::vec3 flow_noise(const glm::vec3& p, float t) { return hashed_flow(0.7f * p.x, 0.7f * p.y, 0.7f * p.z + t); }

void FlowField::Table::reset_visits() {
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::numeric_limits<std::int32_t>::max();
    hi[a] = std::numeric_limits<std::int32_t>::min();
  }
  missed = false;
}

bool FlowField::Table::fit(std::int64_t margin) {
  std::int64_t first[3], cells[3], corners = 1;
  for (int a = 0; a < 3; ++a) {
    first[a] = static_cast<std::int64_t>(lo[a]) - margin;
    cells[a] = static_cast<std::int64_t>(hi[a]) + margin - first[a] + 1;
    corners *= cells[a] + 1;
    if (corners > kMostPairs) return false;
  }
  // Lattice corners in two's complement, as cell() gives them: a box past
  // the saturated corner wraps as the hash wraps.
  i0 = static_cast<std::uint32_t>(first[0]);
  j0 = static_cast<std::uint32_t>(first[1]);
  k0 = static_cast<std::uint32_t>(first[2]);
  cw = static_cast<std::uint32_t>(cells[0]);
  ch = static_cast<std::uint32_t>(cells[1]);
  cd = static_cast<std::uint32_t>(cells[2]);
  values.resize(2 * static_cast<std::size_t>(corners));
  float* v = values.data();
  for (std::uint32_t z = 0; z <= cd; ++z) {
    for (std::uint32_t y = 0; y <= ch; ++y) {
      for (std::uint32_t x = 0; x <= cw; ++x) {
        *v++ = hash(i0 + x, j0 + y, k0 + z);
        *v++ = hash(i0 + x + kShiftX, j0 + y + kShiftY, k0 + z);
      }
    }
  }
  return true;
}

void FlowField::Table::refit() {
  // Two cells of margin: the field's time and the points' drift move the
  // visited box by a fraction of a cell a frame.
  if (missed && !fit(2) && !fit(0)) {
    cw = ch = cd = 0;
    values.clear();
  }
  reset_visits();
}

// Points go through the flow in blocks of kLanes: only the table reads
// take one point at a time.
KELVARO_WIDE_LANES void FlowField::Table::flow(const float* qx, const float* qy, const float* qz, glm::vec3* out,
                                               std::size_t count) {
  // A coordinate beyond the corners' range (or not a number) is left to
  // hashed_flow, and its lane reads the origin here: every lane converts
  // to integers safely, and only those within the range widen the box.
  float x[kLanes], y[kLanes], z[kLanes];
  std::int32_t ranged[kLanes];
  for (std::size_t b = 0; b < kLanes; ++b) {
    const bool r = (qx[b] >= -2147483648.0f) & (qx[b] < 2147483648.0f) & (qy[b] >= -2147483648.0f) &
                   (qy[b] < 2147483648.0f) & (qz[b] >= -2147483648.0f) & (qz[b] < 2147483648.0f);
    ranged[b] = r ? 1 : 0;
    x[b] = r ? qx[b] : 0.0f;
    y[b] = r ? qy[b] : 0.0f;
    z[b] = r ? qz[b] : 0.0f;
  }

  // cell()'s floor and fraction, and where the cell's first pair is.
  float fx[kLanes], fy[kLanes], fz[kLanes];
  std::uint32_t at[kLanes];
  std::int32_t inside[kLanes];
  std::int32_t lx = lo[0], ly = lo[1], lz = lo[2], hx = hi[0], hy = hi[1], hz = hi[2], miss = 0, outside = 0;
  const std::uint32_t fi = i0, fj = j0, fk = k0, nx = cw, ny = ch, nz = cd;
  const std::uint32_t row = cw + 1, plane = (cw + 1) * (ch + 1);
  for (std::size_t b = 0; b < kLanes; ++b) {
    const std::int32_t tx = static_cast<std::int32_t>(x[b]), ty = static_cast<std::int32_t>(y[b]),
                       tz = static_cast<std::int32_t>(z[b]);
    const std::int32_t i = tx - (static_cast<float>(tx) > x[b] ? 1 : 0);
    const std::int32_t j = ty - (static_cast<float>(ty) > y[b] ? 1 : 0);
    const std::int32_t k = tz - (static_cast<float>(tz) > z[b] ? 1 : 0);
    fx[b] = x[b] - static_cast<float>(i);
    fy[b] = y[b] - static_cast<float>(j);
    fz[b] = z[b] - static_cast<float>(k);
    lx = std::min(lx, i);
    ly = std::min(ly, j);
    lz = std::min(lz, k);
    hx = std::max(hx, i);
    hy = std::max(hy, j);
    hz = std::max(hz, k);
    // Wrapping differences: a cell below the first one is far above the count.
    const std::uint32_t ox = static_cast<std::uint32_t>(i) - fi, oy = static_cast<std::uint32_t>(j) - fj,
                        oz = static_cast<std::uint32_t>(k) - fk;
    const bool in = (ranged[b] != 0) & (ox < nx) & (oy < ny) & (oz < nz);
    inside[b] = in ? 1 : 0;
    outside |= in ? 0 : 1;
    miss |= (ranged[b] != 0) & !in ? 1 : 0;
    at[b] = in ? 2 * (ox + row * oy + plane * oz) : 0u;
  }
  lo[0] = lx;
  lo[1] = ly;
  lo[2] = lz;
  hi[0] = hx;
  hi[1] = hy;
  hi[2] = hz;
  missed = missed || miss != 0;

  // The table's reads, two corners along x (side by side in the table)
  // at a time: c[r][4 b .. 4 b + 3] holds corner pairs 2 r and 2 r + 1 of
  // lane b. A lane the table cannot give reads its first cell (hashed
  // below), so that every lane reads without a test; with no table at
  // all, every lane is hashed.
  float c[4][4 * kLanes];
  if (cw == 0) {
    std::memset(c, 0, sizeof c);
  } else {
    const float* v = values.data();
    const std::size_t step[4] = {0, 2 * std::size_t{row}, 2 * std::size_t{plane}, 2 * std::size_t{plane + row}};
    for (std::size_t b = 0; b < kLanes; ++b) {
      const float* p = v + at[b];
      std::memcpy(&c[0][4 * b], p + step[0], 4 * sizeof(float));
      std::memcpy(&c[1][4 * b], p + step[1], 4 * sizeof(float));
      std::memcpy(&c[2][4 * b], p + step[2], 4 * sizeof(float));
      std::memcpy(&c[3][4 * b], p + step[3], 4 * sizeof(float));
    }
  }

  float ox[kLanes], oy[kLanes], oz[kLanes];
  for (std::size_t b = 0; b < kLanes; ++b) {
    blend_flow([&](int q, int f) { return c[q >> 1][4 * b + 2 * (q & 1) + f]; }, fx[b], fy[b], fz[b], ox[b], oy[b],
               oz[b]);
  }
  join_points(ox, oy, oz, count, out);
  if (outside == 0) return;
  for (std::size_t b = 0; b < count; ++b) {
    if (!inside[b]) out[b] = hashed_flow(qx[b], qy[b], qz[b]);
  }
}

KELVARO_WIDE_LANES void FlowField::sample(std::span<const glm::vec3> points, float scale, float t,
                                          std::vector<glm::vec3>& out) {
  table_.refit();
  out.resize(points.size());
  float x[kLanes], y[kLanes], z[kLanes];
  for (std::size_t first = 0; first < points.size(); first += kLanes) {
    const std::size_t count = std::min(kLanes, points.size() - first);
    // flow_noise's points; the lanes past the last point repeat it.
    split_points(points.data() + first, count, x, y, z);
    for (std::size_t b = count; b < kLanes; ++b) {
      x[b] = x[count - 1];
      y[b] = y[count - 1];
      z[b] = z[count - 1];
    }
    for (std::size_t b = 0; b < kLanes; ++b) {
      x[b] = 0.7f * (scale * x[b]);
      y[b] = 0.7f * (scale * y[b]);
      z[b] = 0.7f * (scale * z[b]) + t;
    }
    table_.flow(x, y, z, out.data() + first, count);
  }
}

static_assert(sizeof(glm::vec3) == 12 && sizeof(Billboard) == 28 && offsetof(Billboard, colour) == 12 &&
              offsetof(Billboard, size) == 24);
static_assert(kLanes % 4 == 0);

void split_points(const glm::vec3* points, std::size_t count, float* x, float* y, float* z) {
#if defined(__SSE2__) || defined(_M_X64)
  if (count == kLanes) {
    const float* p = reinterpret_cast<const float*>(points);
    for (std::size_t l = 0; l < kLanes; l += 4, p += 12) {
      // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3.
      const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
      const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
      const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));  // x2 y2 z2 x3
      const __m128 yc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 2, 3, 3));  // y2 y2 y3 z3
      _mm_storeu_ps(x + l, _mm_shuffle_ps(a, bc, _MM_SHUFFLE(3, 0, 3, 0)));
      _mm_storeu_ps(y + l, _mm_shuffle_ps(ab, yc, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(z + l, _mm_shuffle_ps(ab, c, _MM_SHUFFLE(3, 0, 3, 1)));
    }
    return;
  }
#endif
  for (std::size_t l = 0; l < count; ++l) {
    x[l] = points[l].x;
    y[l] = points[l].y;
    z[l] = points[l].z;
  }
}

void join_points(const float* x, const float* y, const float* z, std::size_t count, glm::vec3* points) {
#if defined(__SSE2__) || defined(_M_X64)
  if (count == kLanes) {
    float* p = reinterpret_cast<float*>(points);
    for (std::size_t l = 0; l < kLanes; l += 4, p += 12) {
      const __m128 vx = _mm_loadu_ps(x + l), vy = _mm_loadu_ps(y + l), vz = _mm_loadu_ps(z + l);
      const __m128 x0y0 = _mm_shuffle_ps(vx, vy, _MM_SHUFFLE(0, 0, 0, 0));  // x0 x0 y0 y0
      const __m128 z0x1 = _mm_shuffle_ps(vz, vx, _MM_SHUFFLE(1, 1, 0, 0));  // z0 z0 x1 x1
      const __m128 y1z1 = _mm_shuffle_ps(vy, vz, _MM_SHUFFLE(1, 1, 1, 1));  // y1 y1 z1 z1
      const __m128 x2y2 = _mm_shuffle_ps(vx, vy, _MM_SHUFFLE(2, 2, 2, 2));  // x2 x2 y2 y2
      const __m128 z2x3 = _mm_shuffle_ps(vz, vx, _MM_SHUFFLE(3, 3, 2, 2));  // z2 z2 x3 x3
      const __m128 y3z3 = _mm_shuffle_ps(vy, vz, _MM_SHUFFLE(3, 3, 3, 3));  // y3 y3 z3 z3
      _mm_storeu_ps(p, _mm_shuffle_ps(x0y0, z0x1, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(p + 4, _mm_shuffle_ps(y1z1, x2y2, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(p + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    return;
  }
#endif
  for (std::size_t l = 0; l < count; ++l) points[l] = glm::vec3(x[l], y[l], z[l]);
}

void join_billboards(const BillboardLanes& b, std::size_t count, Billboard* out) {
#if defined(__SSE2__) || defined(_M_X64)
  if (count == kLanes) {
    float* p = reinterpret_cast<float*>(out);
    for (std::size_t l = 0; l < kLanes; l += 4) {
      // Each billboard as (x y z red) and (red green blue size), the second
      // written over the first's last float with the same value.
      __m128 r0 = _mm_loadu_ps(b.x + l), r1 = _mm_loadu_ps(b.y + l), r2 = _mm_loadu_ps(b.z + l);
      __m128 r3 = _mm_loadu_ps(b.red + l);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      __m128 s0 = _mm_loadu_ps(b.red + l), s1 = _mm_loadu_ps(b.green + l), s2 = _mm_loadu_ps(b.blue + l);
      __m128 s3 = _mm_loadu_ps(b.size + l);
      _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
      _mm_storeu_ps(p, r0);
      _mm_storeu_ps(p + 3, s0);
      _mm_storeu_ps(p + 7, r1);
      _mm_storeu_ps(p + 10, s1);
      _mm_storeu_ps(p + 14, r2);
      _mm_storeu_ps(p + 17, s2);
      _mm_storeu_ps(p + 21, r3);
      _mm_storeu_ps(p + 24, s3);
      p += 28;
    }
    return;
  }
#endif
  for (std::size_t l = 0; l < count; ++l) {
    out[l] = Billboard{{b.x[l], b.y[l], b.z[l]}, {b.red[l], b.green[l], b.blue[l]}, b.size[l]};
  }
}

KELVARO_WIDE_LANES void sqrt_lanes(const float* x, float* out) {
#if defined(__SSE2__) || defined(_M_X64)
  // sqrtps rounds as std::sqrt does; the compiler calls std::sqrt for a
  // negative lane (errno) rather than making vector code of it.
  for (std::size_t l = 0; l < kLanes; l += 4) _mm_storeu_ps(out + l, _mm_sqrt_ps(_mm_loadu_ps(x + l)));
#else
  float v[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) v[l] = std::sqrt(x[l]);
  std::memcpy(out, v, sizeof v);
#endif
}

KELVARO_WIDE_LANES void sin_cos_lanes(const float* x, float* s, float* c) {
  // Up to this size the reduction's steps are exact enough; past it
  // (and for what is not a number) the lane is std's.
  constexpr float kReduced = 65536.0f;
  // The magnitudes first, in a loop of their own: a select feeding the
  // conversion to integers in the same loop keeps the compiler from making
  // vector code of it.
  float a[kLanes], angle[kLanes], sines[kLanes], cosines[kLanes];
  std::int32_t wide = 0;
  for (std::size_t l = 0; l < kLanes; ++l) {
    const float ax = std::fabs(x[l]);
    angle[l] = x[l];
    const bool near = ax <= kReduced;  // false for NaN
    wide |= near ? 0 : 1;
    a[l] = near ? ax : 0.0f;
  }
  for (std::size_t l = 0; l < kLanes; ++l) {
    // The even octant count nearest below or above: a is j eighths of a
    // turn (pi/4 each) and r more, |r| <= pi/4, with pi/4 in three parts
    // whose products with j are exact.
    std::int32_t j = static_cast<std::int32_t>(a[l] * 1.27323954473516f);
    j += j & 1;
    const float y = static_cast<float>(j);
    const float r = ((a[l] - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    const float z = r * r;
    const float sr = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
    const float cr = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z -
                     0.5f * z + 1.0f;
    // The quarter turn j / 2 picks the polynomial and the signs (the sine
    // is odd, the cosine even).
    const std::int32_t swap = j & 2;
    const float sa = swap ? cr : sr, ca = swap ? sr : cr;
    const std::int32_t below = (j & 4) ^ (angle[l] < 0.0f ? 4 : 0);
    sines[l] = below ? -sa : sa;
    cosines[l] = ((j + 2) & 4) ? -ca : ca;
  }
  // Written apart: s and c may be x itself.
  std::memcpy(s, sines, sizeof sines);
  std::memcpy(c, cosines, sizeof cosines);
  if (wide == 0) return;
  for (std::size_t l = 0; l < kLanes; ++l) {
    if (std::fabs(angle[l]) <= kReduced) continue;
    s[l] = std::sin(angle[l]);
    c[l] = std::cos(angle[l]);
  }
}

void ribbon_strip(std::vector<ColoredPoint>& points, std::vector<std::uint32_t>& indices,
                  std::span<const ColoredPoint> a, std::span<const ColoredPoint> b) {
  const std::size_t n = std::min(a.size(), b.size());
  const std::uint32_t base = static_cast<std::uint32_t>(points.size());
  points.insert(points.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
  points.insert(points.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
  if (n < 2) return;
  const std::uint32_t w = static_cast<std::uint32_t>(n);
  for (std::uint32_t j = 0; j + 1 < w; ++j) {
    const std::uint32_t q[6] = {base + j, base + w + j, base + j + 1, base + j + 1, base + w + j, base + w + j + 1};
    indices.insert(indices.end(), q, q + 6);
  }
}

std::vector<glm::vec3> random_directions(std::size_t n, Rng& rng) {
  std::vector<glm::vec3> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float e = 2.0f * rng.next_f32() - 1.0f;
    const float a = kTurn * rng.next_f32();
    const float g = 0.4f + 0.6f * rng.next_f32();
    const float r = std::sqrt(std::fmax(1.0f - e * e, 0.0f));
    out.emplace_back(std::cos(a) * r * g, e * g, std::sin(a) * r * g);
  }
  return out;
}

}  // namespace web::lot2
