/*
 * Checks UTF-8 decoding, validity, append and sanitize, then the white-space set and the trimming
 * that needs it. Bad input is pinned as tightly as good input: decode reports U+FFFD together with
 * the number of bytes to step over, and sanitize is expected to write one U+FFFD for each such
 * step.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace {

// A truncated sequence is stepped over as one unit without its follower: E2 82 before "A" has
// length 2, so the "A" survives. E0 80 AF has length 1, because 80 can't follow E0. Empty input
// has length 0, so a loop advancing by length needs its own end test.
TEST(Utf8Decode, Table) {
  struct Row {
    std::string bytes;
    char32_t cp;
    std::size_t length;
    bool valid;
  };
  // Literals are split before a hex digit, as in "\xE2\x82" "A", because a hex escape would
  // swallow the digit. The NUL row needs an explicit length, or the string would be empty.
  const Row rows[] = {
      {"A", U'A', 1, true},
      {"\xC3\xA9", U'\u00E9', 2, true},
      {"\xE2\x82\xAC", U'\u20AC', 3, true},
      {"\xF0\x9F\x8E\xB5", U'\U0001F3B5', 4, true},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
      {std::string("\0", 1), U'\0', 1, true},
      // Invalid: continuation alone, overlong forms, surrogates, above
      // U+10FFFF, truncated sequences, bytes that never start one.
      {"\x80", U'\uFFFD', 1, false},
      {"\xC0\xAF", U'\uFFFD', 1, false},
      {"\xC1\xBF", U'\uFFFD', 1, false},
      {"\xE0\x80\xAF", U'\uFFFD', 1, false},
      {"\xED\xA0\x80", U'\uFFFD', 1, false},
      {"\xF0\x80\x80\xAF", U'\uFFFD', 1, false},
      {"\xF4\x90\x80\x80", U'\uFFFD', 1, false},
      {"\xF5\x80\x80\x80", U'\uFFFD', 1, false},
      {"\xFF", U'\uFFFD', 1, false},
      {"\xE2\x82", U'\uFFFD', 2, false},
      {"\xE2\x82" "A", U'\uFFFD', 2, false},
      {"\xF0\x9F\x8E", U'\uFFFD', 3, false},
      {"", U'\uFFFD', 0, false},
  };
  for (const Row& r : rows) {
    const auto d = core::utf8::decode(r.bytes);
    EXPECT_EQ(d.code_point, r.cp) << testing::PrintToString(r.bytes);
    EXPECT_EQ(d.length, r.length) << testing::PrintToString(r.bytes);
    EXPECT_EQ(d.valid, r.valid) << testing::PrintToString(r.bytes);
  }
  // The second argument is a byte offset: 2 lands on C3. An offset past the end gives an invalid
  // result.
  EXPECT_EQ(core::utf8::decode("ab\xC3\xA9", 2).code_point, U'\u00E9');
  EXPECT_FALSE(core::utf8::decode("ab", 5).valid);
}

TEST(Utf8, ValidityAppendAndSanitize) {
  EXPECT_TRUE(core::utf8::is_valid("caf\xC3\xA9"));
  EXPECT_FALSE(core::utf8::is_valid("caf\xC3"));
  std::string s;
  for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F3B5'}) core::utf8::append(s, c);
  EXPECT_EQ(s, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5");
  std::string bad;
  // A surrogate and a value above U+10FFFF are each written as EF BF BD.
  core::utf8::append(bad, 0xD800);
  core::utf8::append(bad, 0x110000);
  EXPECT_EQ(bad, "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(core::utf8::sanitize("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(UnicodeSpace, WhiteSpaceSet) {
  for (char32_t c : {0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u,
                     0x2005u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u})
    EXPECT_TRUE(core::is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
  // Near misses: 08 and 0E flank the range 09 to 0D, and 200B follows 200A.
  for (char32_t c : {0x00u, 0x08u, 0x0Eu, 0x1Fu, 0x41u, 0x200Bu, 0x180Eu, 0xFEFFu, 0x2060u})
    EXPECT_FALSE(core::is_unicode_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(TrimUnicode, Table) {
  struct Row {
    std::string in, out;
  };
  const Row rows[] = {
      {"", ""},
      {"   ", ""},
      {" a b ", "a b"},
      {"\t\r\nx\n", "x"},
      {"\xC2\xA0" "mot" "\xE3\x80\x80", "mot"},           // no-break and ideographic spaces
      {"\xE2\x80\xAF" "\xE2\x80\x8A" "x", "x"},           // narrow no-break, hair space
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},           // zero-width space is not white space
      {"\xFF x \xFF", "\xFF x \xFF"},                     // invalid bytes stop trimming
      {"x \xE2\x80", "x \xE2\x80"},
      {"\xC3\xA9 ", "\xC3\xA9"},
  };
  for (const Row& r : rows) EXPECT_EQ(core::trim_unicode(r.in), r.out) << testing::PrintToString(r.in);
}

}  // namespace
