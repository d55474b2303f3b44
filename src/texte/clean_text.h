#pragma once
// The text a picture is drawn from, as code points: invalid bytes as U+FFFD,
// control characters other than line breaks left out (a tab is a space), at
// most texte::kMaxChars of them (logged once when a text is cut).
#include <cstddef>
#include <string>
#include <string_view>

namespace texte {

inline constexpr std::size_t kMaxChars = 10000;

// The mandatory line breaks: LF, VT, FF, CR, NEL, LS, PS.
bool is_break(char32_t c);

std::u32string code_points(std::string_view text);

}  // namespace texte
