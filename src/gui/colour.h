#pragma once
// Interface colours: 8-bit sRGB bytes with premultiplied alpha, as the
// interface writes them (white at alpha 12 is {12, 12, 12, 12}). The GUI's
// vertices carry straight alpha (so its own fades and disabled looks can
// scale alpha alone); `packed()` converts once, and the GUI pass
// premultiplies again on the GPU, which gives back the written bytes within
// rounding.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gui {

struct Colour {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  constexpr Colour() = default;
  constexpr Colour(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
      : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Colour transparent() { return {0, 0, 0, 0}; }
  // Premultiplied white or grey at alpha a.
  static constexpr Colour white(std::uint8_t a) { return {a, a, a, a}; }
  // Straight-alpha bytes made premultiplied.
  static Colour from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto m = [a](std::uint8_t c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
    return {m(r), m(g), m(b), a};
  }

  // Each channel times f, + 0.5, limited to 0..255 and truncated: the same
  // colour at f times the opacity. A NaN factor gives transparent.
  Colour scaled(float f) const {
    auto s = [f](std::uint8_t c) {
      const float v = static_cast<float>(c) * f + 0.5f;
      if (!(v > 0.0f)) return std::uint8_t{0};
      return static_cast<std::uint8_t>(std::fmin(v, 255.0f));
    };
    return {s(r), s(g), s(b), s(a)};
  }

  // The GUI's packed straight-alpha colour (IM_COL32 layout: r in the low byte).
  std::uint32_t packed() const {
    if (a == 0) return 0;
    // Opaque: the bytes as they are (what the division below gives them).
    if (a == 255) return r | (g << 8) | (b << 16) | 0xFF000000u;
    auto u = [this](std::uint8_t c) {
      const unsigned v = (static_cast<unsigned>(c) * 255u + a / 2u) / a;
      return std::min(v, 255u);
    };
    return u(r) | (u(g) << 8) | (u(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
  }

  bool operator==(const Colour&) const = default;
};

}  // namespace gui
