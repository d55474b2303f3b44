#pragma once
// The shared randomiser this module draws with, not in src/ui yet.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "effects/table.h"
#include "project/style.h"

namespace ui::styles::standin {

// stand-in until the shared randomiser lands (ui::hasard::random_effects): one
// to three distinct kinds, never "noir", "image", "inversion" or
// "exposition", at most one heavy, at their defaults.
inline std::vector<project::EffectDef> random_effects() {
  static std::uint32_t x = 0x9E3779B9u ^ static_cast<std::uint32_t>(std::time(nullptr));
  auto u = [] {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
  };
  const std::size_t n = 1 + std::min<std::size_t>(2, static_cast<std::size_t>(u() * 3.0f));
  std::vector<project::EffectDef> out;
  bool heavy = false;
  while (out.size() < n) {
    const auto& k = effects::KINDS[std::min(effects::kKindCount - 1, static_cast<std::size_t>(u() * effects::kKindCount))];
    if (k.id == "noir" || k.id == "image" || k.id == "inversion" || k.id == "exposition") continue;
    if (std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.kind == k.id; })) continue;
    const bool h = effects::is_heavy(k.id);
    if (h && heavy) continue;
    heavy = heavy || h;
    out.push_back(effects::new_effect(k.id));
  }
  return out;
}

}  // namespace ui::styles::standin
