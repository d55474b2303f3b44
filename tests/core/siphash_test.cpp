// SipHash-1-3: known values with zero keys, and feeding the same bytes in
// pieces of every size gives the same hash as feeding them at once.
#include <gtest/gtest.h>

#include <string>

#include "core/siphash.h"

namespace {

TEST(SipHash13, KnownValuesWithZeroKeys) {
  struct Case {
    const char* text;
    std::uint64_t want;
  } cases[] = {
      {"a", 0x407448d2b89b1813ULL},
      {"abcdefgh", 0x3f7b849c0b8e35eaULL},
      {"hello world, 16+", 0x300916b55c7531c4ULL},
  };
  for (const Case& c : cases) EXPECT_EQ(core::siphash13(c.text), c.want) << c.text;
}

TEST(SipHash13, KeysChangeTheHash) {
  EXPECT_NE(core::siphash13("a", 1, 0), core::siphash13("a"));
  EXPECT_NE(core::siphash13("a", 0, 1), core::siphash13("a"));
  EXPECT_NE(core::siphash13(""), core::siphash13(std::string(1, '\0')));
}

TEST(SipHash13, PiecesGiveTheSameHashAsTheWhole) {
  std::string bytes;
  for (int i = 0; i < 53; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
  const std::uint64_t whole = core::siphash13(bytes);
  for (std::size_t piece = 1; piece <= 17; ++piece) {
    core::SipHasher13 h;
    for (std::size_t at = 0; at < bytes.size(); at += piece) h.write(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(h.finish(), whole) << "pieces of " << piece;
  }
  // finish() leaves the hasher usable.
  core::SipHasher13 h;
  h.write(std::string_view(bytes).substr(0, 20));
  (void)h.finish();
  h.write(std::string_view(bytes).substr(20));
  EXPECT_EQ(h.finish(), whole);
}

}  // namespace
