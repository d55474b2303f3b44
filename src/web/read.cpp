// The reading rules of library parameters.
#include "web/read.h"

#include <cmath>
#include <limits>

#include "core/num.h"
#include "web/params.h"

namespace web {

std::uint64_t read_count(float value) {
  if (!(value > 0.0f)) return 0;  // negative, zero and NaN
  return core::sat_round<std::uint64_t>(value);
}

std::uint64_t count(const project::Look& look, std::string_view kind, std::string_view key, std::uint64_t floor) {
  std::uint64_t n = read_count(param(look.params, kind, key));
  if (n < floor) n = floor;
  if (const ParamSpec* p = param_spec(kind, key)) {
    const std::uint64_t max = read_count(p->max);
    // The floor outranks the record's max: with floor 2 and max 8 a stored 12 gives 8, but with
    // floor 2 and max 1 the result is 2. Without a record nothing caps the count.
    if (n > max) n = max < floor ? floor : max;
  }
  return n;
}

std::uint64_t choice(const project::Look& look, std::string_view kind, std::string_view key) {
  return read_count(param(look.params, kind, key));
}

float number(const project::Look& look, std::string_view kind, std::string_view key) {
  const float v = param(look.params, kind, key);
  // Infinities are replaced as well as NaN, so divisor, which starts from this result, compares a
  // finite stored value with the record's min.
  if (std::isfinite(v)) return v;
  const ParamSpec* p = param_spec(kind, key);
  return p ? p->default_value : 0.0f;
}

float divisor(const project::Look& look, std::string_view kind, std::string_view key) {
  const float v = number(look, kind, key);
  const ParamSpec* p = param_spec(kind, key);
  return p ? std::fmax(v, p->min) : v;
}

std::size_t band(float index) {
  if (!(index > 0.0f)) return 0;
  // Both range tests come before the cast because converting NaN or an out-of-range float to an
  // integer is undefined; 62.9 passes them and truncates to 62.
  if (index >= 63.0f) return 63;
  return static_cast<std::size_t>(index);
}

}  // namespace web
