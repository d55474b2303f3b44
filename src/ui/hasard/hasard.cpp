/*
 * Turns one shared 64-bit state into floats, then maps those onto parameter values and short
 * effect chains. Random values and kind picks alike go through draw(), which advances the state
 * atomically, so a given non-zero starting state replays the same results on one thread.
 * random_effects picks its kinds first, then fills their parameters through of() and random_param.
 */
#include "ui/hasard/hasard.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace ui::hasard {

namespace {

constexpr std::int64_t kUnixIn1601 = 116444736000000000;  // 100 ns units from 1601 to 1970

// Zero means not seeded yet, so storing 0 makes the next draw read the clock again.
std::atomic<std::uint64_t> STATE{0};
std::atomic<Clock> CLOCK{nullptr};

// The system time as the count of 100 ns since 1601 (the clock the formula
// was written for), from the real-time clock.
std::int64_t system_time_1601() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kUnixIn1601;
}

// Xorshift maps a non-zero state to a non-zero state, so a seeded generator never falls back to
// the unseeded mark 0.
std::uint64_t step(std::uint64_t s) {
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  return s;
}

}  // namespace

ParamDesc of(const effects::ParamDef& p) { return {p.choices, p.decimals, p.min, p.max, p.def, p.colour}; }
// A scene parameter is never treated as a colour, so random_param takes its choice or range path.
ParamDesc of(const web::ParamSpec& p) { return {p.choices, p.decimals, p.min, p.max, p.default_value, false}; }

std::uint64_t seed_from(std::int64_t t) {
  if (t < kUnixIn1601) return 0x9e3779b97f4a7c15ull;
  // The added 1 keeps the seed off 0 at 1970 exactly; 3 units later gives 301.
  return static_cast<std::uint64_t>(t - kUnixIn1601) * 100u + 1u;
}

float draw() {
  std::uint64_t s = STATE.load(std::memory_order_relaxed);
  std::uint64_t next = 0;
  // When another thread changes the state first, the exchange reloads s and the step is redone
  // from there, so a thread that loses the race to seed continues the winner's sequence.
  do {
    std::uint64_t from = s;
    if (from == 0) {
      const Clock c = CLOCK.load(std::memory_order_relaxed);
      from = seed_from(c ? c() : system_time_1601());
    }
    next = step(from);
  } while (!STATE.compare_exchange_weak(s, next, std::memory_order_relaxed));
  // A float holds 24 bits exactly, so the largest result is 1 - 2^-24 and never rounds up to 1.
  return static_cast<float>(next >> 40) * 0x1p-24f;
}

// Hue 90 with s 0.9 and v 0.6 gives c 0.54, h 1.5, x 0.27 and m 0.06: sector 1, so r 0.33, g 0.60,
// b 0.06.
void hsv_to_rgb(float hue, float s, float v, float& r, float& g, float& b) {
  const float c = v * s;
  const float h = std::fmod(std::fmax(hue, 0.0f), 360.0f) / 60.0f;
  const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
  const float m = v - c;
  float rr = 0, gg = 0, bb = 0;
  switch (static_cast<int>(h)) {
    case 0: rr = c, gg = x; break;
    case 1: rr = x, gg = c; break;
    case 2: gg = c, bb = x; break;
    case 3: gg = x, bb = c; break;
    case 4: rr = x, bb = c; break;
    default: rr = c, bb = x; break;
  }
  r = rr + m;
  g = gg + m;
  b = bb + m;
}

float random_param(const ParamDesc& p) {
  const float u = draw();
  if (p.colour) {
    float r = 0, g = 0, b = 0;
    hsv_to_rgb(u * 360.0f, 0.9f, 0.6f, r, g, b);
    auto byte = [](float c) { return std::clamp(static_cast<int>(c * 255.0f), 0, 255); };
    // The packed value stays below 2^24, so the float holds it exactly.
    return static_cast<float>(byte(r) * 65536 + byte(g) * 256 + byte(b));
  }
  if (!p.choices.empty()) {
    const std::size_t n = p.choices.size();
    // With 4 choices, u = 0.8 gives index 3; the cap covers a product that rounds up to n.
    return static_cast<float>(std::min(static_cast<std::size_t>(u * static_cast<float>(n)), n - 1));
  }
  // For a range 0 to 10 and default 5, u = 0.9 gives 7.4; with default 9 it gives 11.4, limited to
  // 10.
  float v = p.def + (u - 0.5f) * (p.max - p.min) * 0.6f;
  v = std::fmin(std::fmax(v, p.min), p.max);
  // A default and a range that are all not finite leave nothing to limit by.
  if (!std::isfinite(v)) v = std::isfinite(p.min) ? p.min : std::isfinite(p.max) ? p.max : 0.0f;
  if (p.decimals == 0) v = std::round(v);
  return v;
}

std::span<const effects::EffectKind* const> candidates() {
  static const std::vector<const effects::EffectKind*> list = [] {
    std::vector<const effects::EffectKind*> out;
    for (const effects::EffectKind& k : effects::KINDS)
      if (k.id != "noir" && k.id != "image" && k.id != "inversion" && k.id != "exposition") out.push_back(&k);
    return out;
  }();
  return list;
}

std::vector<project::EffectDef> random_effects() {
  const std::span<const effects::EffectKind* const> kinds = candidates();
  const std::size_t n = kinds.size();
  const std::size_t count = static_cast<std::size_t>(draw() * 3.0f) + 1;
  std::vector<const effects::EffectKind*> picked;
  bool heavy = false;
  // A repeated kind or a second heavy one is refused and costs one more draw, so the number of
  // draws per chain varies.
  while (picked.size() < count) {
    const std::size_t i = std::min(static_cast<std::size_t>(draw() * static_cast<float>(n)), n - 1);
    const effects::EffectKind* k = kinds[i];
    if (std::find(picked.begin(), picked.end(), k) != picked.end()) continue;
    const bool h = effects::is_heavy(k->id);
    if (h && heavy) continue;
    heavy = heavy || h;
    picked.push_back(k);
  }
  std::vector<project::EffectDef> out;
  out.reserve(picked.size());
  for (const effects::EffectKind* k : picked) {
    project::EffectDef fx = effects::new_effect(k->id);
    for (const effects::ParamDef& p : k->params) fx.params[std::string(p.name)] = random_param(of(p));
    out.push_back(std::move(fx));
  }
  return out;
}

std::uint64_t state() { return STATE.load(); }
void set_state(std::uint64_t s) { STATE.store(s); }
void set_clock(Clock clock) { CLOCK.store(clock); }

}  // namespace ui::hasard
