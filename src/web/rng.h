#pragma once
// The generator of the scene library and of the galaxy: xorshift32 with a
// unit draw of its top 24 bits. Every build starts from kBuildSeed, so equal
// parameters always give the same scene; a built scene's root keeps its own
// generator, started at kRootSeed.
#include <cstdint>

#include "core/rng.h"

namespace web {

using Rng = core::XorShift32;

inline constexpr std::uint32_t kBuildSeed = 0x2545f491u;
inline constexpr std::uint32_t kRootSeed = 0x9e3779b9u;

}  // namespace web
