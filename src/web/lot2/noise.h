#pragma once
// Small numeric helpers of the second set: a 3D lattice value noise, a
// swirling flow made from two copies of it (by steps, or from the blend's
// slopes for thousands of particles), the strip between two rows of
// coloured points, random directions for builders, and the block helpers
// of the particle loops (noise, sin and cos, square roots, points and
// billboards to and from lanes).
//
//   const float n = web::lot2::noise3({x, y, z});              // in [-1, 1]
//   const glm::vec3 v = web::lot2::curl_noise(p, frame.time);  // eight noise3 calls
//   flow.sample(points, 1.0f, frame.time, velocities);         // about as much, a frame of points at once
//   web::lot2::ribbon_strip(points, indices, row_a, row_b);    // appends both rows
//
//   float s[web::lot2::kLanes], c[web::lot2::kLanes];
//   web::lot2::sin_cos_lanes(angles, s, c);                    // a block of particles' angles
//
// All pure but FlowField, which keeps its table from call to call, and
// random_directions, which advances the generator it is given. Hashes
// wrap in 32-bit unsigned arithmetic; an input that is not a number reads as
// the origin's cell, so every result is finite.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "web/lot2/mesh.h"
#include "web/rng.h"

// Put before a function whose loops run over blocks of lanes: where GCC
// builds for x86-64 Linux, it is also built for AVX2 and picked at load
// time on a processor that has it. The same operations (no contraction
// into FMA), so the same bits, on twice the lanes an instruction.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__clang__)
#define KELVARO_WIDE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define KELVARO_WIDE_LANES
#endif

namespace web::lot2 {

// The points (particles) the block helpers take at once: their arithmetic
// runs in straight loops over this many lanes, which the compiler turns
// into vector code.
inline constexpr std::size_t kLanes = 16;

// s[i] = sin(x[i]) and c[i] = cos(x[i]) for kLanes angles, from one
// reduction to an eighth of a turn and two short polynomials: within 3e-7
// of std::sin and std::cos up to 8192 in size, within a few of the
// angle's own float steps up to 65536 (the angle is that coarse there);
// beyond that (and for infinities and NaN) std::sin and std::cos
// themselves.
void sin_cos_lanes(const float* x, float* s, float* c);

// Blocks of points and billboards to and from lanes: lane l of x, y and z
// holds point l. The first count (at most kLanes) are read or written; a
// whole block moves by shuffles of four points at a time.
void split_points(const glm::vec3* points, std::size_t count, float* x, float* y, float* z);
void join_points(const float* x, const float* y, const float* z, std::size_t count, glm::vec3* points);
struct BillboardLanes {
  float x[kLanes], y[kLanes], z[kLanes], red[kLanes], green[kLanes], blue[kLanes], size[kLanes];
};
void join_billboards(const BillboardLanes& lanes, std::size_t count, Billboard* out);

// out[l] = std::sqrt(x[l]) for kLanes values (out may be x).
void sqrt_lanes(const float* x, float* out);

// The value of an integer lattice corner, in [-1, 1].
float corner_hash(std::int32_t i, std::int32_t j, std::int32_t k);

// Trilinear blend of the eight corners of p's cell, smoothed by
// f^2 (3 - 2f) on each axis.
float noise3(const glm::vec3& p);

// out[l] = noise3({x[l], y[l], z[l]}) for kLanes points, to the bit: the
// corners hashed side by side rather than one point at a time.
void noise3_lanes(const float* x, const float* y, const float* z, float* out);

// The eight corner values of the last cell a series of noise3 calls looked
// at: points close together in noise space (the flow field's steps, a
// grid's neighbouring vertices) mostly fall in one cell, so most of them
// hash nothing. The value is the same as noise3's.
struct NoiseCell {
  std::uint32_t i = 0, j = 0, k = 0;
  bool valid = false;
  float c[8] = {};
};
float noise3(const glm::vec3& p, NoiseCell& cell);

// The flow at p and time t: the curl-like difference of two noise fields
// at 0.7 p (z moving with t), central steps of 0.1.
glm::vec3 curl_noise(const glm::vec3& p, float t);

// curl_noise with each slope read from the smoothed blend itself rather
// than from steps of 0.1 on each side, and the second field's cell the
// first one's moved by its whole offset (31, 17, 0), at the same
// fractions: one cell and two blends a point where curl_noise looks at
// eight. The steps spanned the blend's bends, so the two differ by a few
// hundredths of the flow's size; it is as continuous (the smoothing's slope
// is 0 at every border) and as finite for any input.
glm::vec3 flow_noise(const glm::vec3& p, float t);

// flow_noise for the thousands of points a frame of a particle scene
// moves: the arithmetic runs on blocks of points at once, and both fields'
// corner values come from a table of the cells the last call's points
// visited rather than from eight hashes each. A point outside the table
// (the first call, a particle gone far) is hashed, to the same value, and
// the next call's table covers it. One per animator: the table is kept
// from call to call.
//
//   web::lot2::FlowField flow;                         // in the animator
//   flow.sample(positions, 1.0f / scale, t, velocity); // velocity[i] ~ flow_noise(positions[i] / scale, t)
class FlowField {
 public:
  // out[i] = flow_noise(scale * points[i], t), out resized to the points.
  // First fits the table to the cells the last call visited, when some of
  // them were outside it; a region too large for a table (points spread
  // over thousands of cells by values past every range) leaves none, and
  // every point is hashed.
  void sample(std::span<const glm::vec3> points, float scale, float t, std::vector<glm::vec3>& out);

  // Corner pairs held, for tests and benchmarks.
  std::size_t table_size() const { return table_.values.size() / 2; }

 private:
  // Both fields' corner values over a box of the lattice, side by side,
  // and the box of cells the points read since the last fit.
  struct Table {
    std::uint32_t i0 = 0, j0 = 0, k0 = 0;  // the first corner
    std::uint32_t cw = 0, ch = 0, cd = 0;  // cells along each axis, 0: no table
    std::vector<float> values;             // (cw + 1) (ch + 1) (cd + 1) pairs, x fastest
    std::int32_t lo[3], hi[3];
    bool missed = false;
    Table() { reset_visits(); }
    void refit();
    bool fit(std::int64_t margin);
    void reset_visits();
    // One block of noise-space points (the first count are written).
    void flow(const float* x, const float* y, const float* z, glm::vec3* out, std::size_t count);
  };
  Table table_;
};

// Appends the first n points of a, then of b (n the shorter length), and two
// triangles between each pair of neighbouring columns.
void ribbon_strip(std::vector<ColoredPoint>& points, std::vector<std::uint32_t>& indices,
                  std::span<const ColoredPoint> a, std::span<const ColoredPoint> b);

// n directions spread evenly over the sphere, of length 0.4 to 1, three
// draws each.
std::vector<glm::vec3> random_directions(std::size_t n, Rng& rng);

}  // namespace web::lot2
