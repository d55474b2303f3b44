#pragma once
// xorshift32: the small deterministic generator of the scene code and tests.
#include <cstdint>

namespace core {

class XorShift32 {
public:
  // A zero seed would stay zero for ever: it is replaced by a fixed constant.
  explicit constexpr XorShift32(uint32_t seed) : s_(seed != 0 ? seed : 0x9E3779B9u) {}
  constexpr uint32_t next() {
    uint32_t x = s_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s_ = x;
    return x;
  }
  // Uniform in [0, 1): the top 24 bits scaled by 2^-24.
  constexpr float next_f32() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
  constexpr uint32_t state() const { return s_; }

private:
  uint32_t s_;
};

}  // namespace core
