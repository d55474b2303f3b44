#pragma once
// Drawing one text layer's picture: the text laid out at 128 px in its
// style's font, with outline, shadow and band, on a transparent picture just
// large enough (at most 4096 px a side).
//
//   texte::Fonts fonts;
//   texte::TextImage pic = texte::layout(fonts, "21:30", style);
#include <string_view>

#include "project/text_style.h"
#include "texte/clean_text.h"
#include "texte/fonts.h"
#include "texte/texts.h"

namespace texte {

inline constexpr std::uint32_t kMaxSide = 4096;
// Texts are laid out from their first kMaxChars code points only
// (clean_text.h): a picture cannot show more than 4096 px anyway.

// The style with every length made safe to draw: a number that is not
// finite takes its default, lengths are capped at 4 font sizes, letter
// spacing at ±1 font size, the band opacity kept within 0 to 1.
project::Style bounded(const project::Style& style);

// Never fails: a text with no usable glyph gives its band alone, or a
// transparent picture.
TextImage layout(Fonts& fonts, std::string_view text, const project::Style& style);

// Tests only: draws with the loops of four floats even where the processor
// has AVX2 (the loops of eight give the same bytes).
void draw_narrow_for_testing(bool narrow);

}  // namespace texte
