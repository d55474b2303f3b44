#pragma once
// How library builders and animators read their parameters, bands and
// random draws, the same way for every kind:
//
//   const std::uint64_t rings = web::count(look, kind, "n", 2);  // floor 2, catalogue max
//   const float twist = web::number(look, kind, "torsion");     // finite, or the default
//   const float level = frame.spectrum[web::band(5.0f * i)];
//
// Stored values never change: these only decide how a value is read.
#include <array>
#include <cstdint>
#include <string_view>

#include "project/scene.h"

namespace web {

// A count or choice as stored: rounded half away from zero; negative and
// NaN give 0, values beyond the range the largest.
std::uint64_t read_count(float value);

// A count that sizes an allocation or a loop: read_count, at least `floor`,
// at most the catalogue record's max (after the floor).
std::uint64_t count(const project::Look& look, std::string_view kind, std::string_view key, std::uint64_t floor = 0);

// A choice index as the kind's table reads it (read_count, nothing more).
std::uint64_t choice(const project::Look& look, std::string_view kind, std::string_view key);

// A plain number: the stored value when finite, else the catalogue default.
float number(const project::Look& look, std::string_view kind, std::string_view key);

// A number the kind divides by: number(), no lower than the record's min.
float divisor(const project::Look& look, std::string_view kind, std::string_view key);

// A band index from a float: truncated toward zero (negative and NaN give
// 0), at most 63.
std::size_t band(float index);

// Farthest coordinate a library mesh is drawn at: a copy placed beyond it
// (far past every camera's far plane) collapses, so that huge values never
// overflow on the GPU.
inline constexpr float kFarthest = 1.0e6f;

}  // namespace web
