#pragma once
// The "au hasard" commands' randomiser: one generator for the whole
// program, a random value for a parameter of an effect or a scene, and a
// chain of one to three effects with random settings.
//
//   std::vector<project::EffectDef> chain = ui::hasard::random_effects();
//   float v = ui::hasard::random_param(ui::hasard::of(param_def));   // effects::ParamDef or web::ParamSpec
//   float u = ui::hasard::draw();                                      // [0, 1), 24 random bits
//
// The generator is one atomic 64-bit state, 0 until its first draw, which
// seeds it from the system time; a draw from any thread never tears it.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "effects/table.h"
#include "project/style.h"
#include "web/params.h"

namespace ui::hasard {

// What a draw needs of a parameter (effect rows and scene kinds' parameters alike).
struct ParamDesc {
  std::span<const std::string_view> choices;
  unsigned decimals = 0;
  float min = 0.0f, max = 0.0f, def = 0.0f;
  bool colour = false;  // the value is 0xRRGGBB
};
ParamDesc of(const effects::ParamDef& p);
ParamDesc of(const web::ParamSpec& p);

// One draw in [0, 1): seeds the state on first use, steps the xorshift
// (13, 7, 17) and keeps the top 24 bits.
float draw();

// A random value: a colour of hue u x 360 at saturation 0.9 and value 0.6;
// a choice index; or the default moved by at most 30 % of the range,
// limited to it (fmax then fmin), whole parameters rounded half away from 0.
float random_param(const ParamDesc& p);

// One to three new effects of distinct kinds, at most one heavy, never
// "noir", "image", "inversion" or "exposition"; every parameter drawn.
std::vector<project::EffectDef> random_effects();

// The kinds random_effects picks from, in table order.
std::span<const effects::EffectKind* const> candidates();

// The seed for a time in 100 ns units since 1601: nanoseconds since 1970
// plus one, or 0x9e3779b97f4a7c15 before 1970.
std::uint64_t seed_from(std::int64_t time_1601);
// HSV (hue in degrees, s and v in 0..1) to r, g, b in 0..1, by the sector formula.
void hsv_to_rgb(float hue, float s, float v, float& r, float& g, float& b);

// For tests: the state, set directly, and the clock read by the first draw
// (null: the system's real-time clock).
std::uint64_t state();
void set_state(std::uint64_t s);
using Clock = std::int64_t (*)();
void set_clock(Clock clock);

}  // namespace ui::hasard
