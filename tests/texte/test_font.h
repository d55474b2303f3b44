#pragma once
// Fonts made at test time by make_test_font.py (python3-fonttools): every
// letter, digit and ":" a filled square 64 px wide and high, 8 px right of
// its origin, advancing 80 px at 128 px; the space advances 40 px; ascent
// 112 px, descent 16 px. So picture sizes and pixels are exact.
#include <filesystem>
#include <string>

#include "texte/texts.h"

namespace texte_testing {

inline constexpr const char* kSquares = "Carre Test";
inline constexpr const char* kOtherSquares = "Carre Ajout";

// The font file of a family, made once per test process.
const std::filesystem::path& square_font(const std::string& family = kSquares);

// Writes a picture as PNG under "pictures/" of the test's build folder, for
// a person to look at.
void save_png(const texte::TextImage& picture, const std::string& name);

// The pixel at (x, y) as 0xRRGGBBAA.
std::uint32_t pixel(const texte::TextImage& p, std::uint32_t x, std::uint32_t y);

}  // namespace texte_testing
