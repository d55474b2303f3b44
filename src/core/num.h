#pragma once
// Number helpers shared by every module: saturating float-to-integer casts
// (NaN gives 0) and the NaN-aware min/max of the code base.
#include <cmath>
#include <concepts>
#include <limits>

namespace core {

// Float to integer, saturating at the integer's range; NaN gives 0.
// Truncates toward zero like a plain cast.
template <std::integral I, std::floating_point F>
constexpr I sat_cast(F v) {
  if (v != v) return 0;
  constexpr auto lo = std::numeric_limits<I>::min();
  constexpr auto hi = std::numeric_limits<I>::max();
  if (v <= static_cast<F>(lo)) return lo;
  // static_cast<F>(hi) may round up past hi (e.g. 2^63-1 -> 2^63): compare with >=.
  if (v >= static_cast<F>(hi)) return hi;
  return static_cast<I>(v);
}

// Rounds to nearest (half away from zero), then saturates.
template <std::integral I, std::floating_point F>
I sat_round(F v) {
  return sat_cast<I>(std::round(v));
}

// The non-NaN operand wins (std::fmax / std::fmin semantics).
inline float max_f(float a, float b) { return std::fmax(a, b); }
inline float min_f(float a, float b) { return std::fmin(a, b); }

// Clamp to [lo, hi]; NaN gives lo.
inline float clamp_f(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }
inline float clamp01(float v) { return clamp_f(v, 0.0f, 1.0f); }

// A finite value, or the fallback.
inline float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace core
