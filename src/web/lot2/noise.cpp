// Lattice value noise, its flow field, ribbon strips and random directions.
#include "web/lot2/noise.h"

#include <cmath>

#include "core/num.h"

namespace web::lot2 {

namespace {

// The corner of a coordinate's cell (saturated, NaN in cell 0) and the
// fraction within it (0 when the coordinate is beyond the corners' range or
// not a number). Truncation and one correction, rather than a call to
// floor: the flow field calls this 24 times a point.
inline void cell(float x, std::uint32_t& corner, float& f) {
  if (x >= -2147483648.0f && x < 2147483648.0f) {  // false for NaN
    std::int32_t i = static_cast<std::int32_t>(x);
    if (static_cast<float>(i) > x) --i;  // below zero, truncation went up
    corner = static_cast<std::uint32_t>(i);
    f = x - static_cast<float>(i);
    if (!(f <= 1.0f)) f = 0.0f;
    return;
  }
  corner = static_cast<std::uint32_t>(core::sat_cast<std::int32_t>(x));
  f = 0.0f;
}

// Corners in two's complement: a saturated corner plus one wraps, as the
// hash wraps, with no signed overflow.
inline float hash(std::uint32_t i, std::uint32_t j, std::uint32_t k) {
  std::uint32_t h = (i * 374761393u) ^ (j * 668265263u) ^ (k * 2147483647u);
  h = (h ^ (h >> 13)) * 1274126177u;
  h = h ^ (h >> 16);
  return static_cast<float>(h) / 4294967296.0f * 2.0f - 1.0f;
}

inline float smooth(float f) { return f * f * (3.0f - 2.0f * f); }
inline float mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float corner_hash(std::int32_t i, std::int32_t j, std::int32_t k) {
  return hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(k));
}

namespace {

inline float noise_in(NoiseCell& memo, const glm::vec3& p) {
  std::uint32_t i, j, k;
  float fx, fy, fz;
  cell(p.x, i, fx);
  cell(p.y, j, fy);
  cell(p.z, k, fz);
  if (!memo.valid || memo.i != i || memo.j != j || memo.k != k) {
    memo.c[0] = hash(i, j, k);
    memo.c[1] = hash(i + 1u, j, k);
    memo.c[2] = hash(i, j + 1u, k);
    memo.c[3] = hash(i + 1u, j + 1u, k);
    memo.c[4] = hash(i, j, k + 1u);
    memo.c[5] = hash(i + 1u, j, k + 1u);
    memo.c[6] = hash(i, j + 1u, k + 1u);
    memo.c[7] = hash(i + 1u, j + 1u, k + 1u);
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
