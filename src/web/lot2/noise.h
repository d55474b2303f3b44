#pragma once
// Small numeric helpers of the second set: a 3D lattice value noise, a
// swirling flow made from two copies of it, the strip between two rows of
// coloured points, and random directions for builders.
//
//   const float n = web::lot2::noise3({x, y, z});              // in [-1, 1]
//   const glm::vec3 v = web::lot2::curl_noise(p, frame.time);  // eight noise3 calls
//   web::lot2::ribbon_strip(points, indices, row_a, row_b);    // appends both rows
//
// All pure (random_directions advances the generator it is given). Hashes
// wrap in 32-bit unsigned arithmetic; an input that is not a number reads as
// the origin's cell, so every result is finite.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "web/lot2/mesh.h"
#include "web/rng.h"

namespace web::lot2 {

// The value of an integer lattice corner, in [-1, 1].
float corner_hash(std::int32_t i, std::int32_t j, std::int32_t k);

// Trilinear blend of the eight corners of p's cell, smoothed by
// f^2 (3 - 2f) on each axis.
float noise3(const glm::vec3& p);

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

// Appends the first n points of a, then of b (n the shorter length), and two
// triangles between each pair of neighbouring columns.
void ribbon_strip(std::vector<ColoredPoint>& points, std::vector<std::uint32_t>& indices,
                  std::span<const ColoredPoint> a, std::span<const ColoredPoint> b);

// n directions spread evenly over the sphere, of length 0.4 to 1, three
// draws each.
std::vector<glm::vec3> random_directions(std::size_t n, Rng& rng);

}  // namespace web::lot2
