#pragma once
// UTF-8 decoding and Unicode white space, for text that comes from files,
// the user or other programs and may be damaged.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {
namespace utf8 {

// One decoded code point. `length` is the number of bytes taken: the whole
// sequence when valid; when invalid, the longest prefix that could have begun
// a valid sequence (at least 1 byte), so that a caller skipping `length`
// bytes resynchronises as the Unicode recommendation says. An empty input
// gives length 0 and valid false. Invalid input gives U+FFFD.
struct Decoded {
  char32_t code_point = U'\uFFFD';
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the code point that starts at `pos` (overlong forms, surrogates and
// values above U+10FFFF are invalid).
Decoded decode(std::string_view text, std::size_t pos = 0);

// True when the whole text is well-formed UTF-8.
bool is_valid(std::string_view text);

// Appends the UTF-8 form of a code point; surrogates and values above
// U+10FFFF append U+FFFD.
void append(std::string& out, char32_t code_point);

// The text with every invalid sequence replaced by U+FFFD.
std::string sanitize(std::string_view text);

// The first `count` code points of the text (an invalid sequence counts as
// one, as decode takes it); the whole text when it has fewer.
std::string_view first_chars(std::string_view text, std::size_t count);

}  // namespace utf8

// The Unicode White_Space property (tab to carriage return, space, U+0085,
// no-break space, the Ogham space mark, the en quad to hair space range,
// line and paragraph separators, narrow no-break, medium mathematical and
// ideographic spaces).
bool is_unicode_space(char32_t c);

// The text without leading and trailing Unicode white space. Invalid bytes
// are not white space and stop the trimming.
std::string_view trim_unicode(std::string_view text);

}  // namespace core
