#pragma once
// Reading a record from text and from the tree of the same text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/json/record.h"

namespace ptest {

inline std::string strip_position(const std::string& e) {
  static const std::regex pos(" at line [0-9]+ column [0-9]+$");
  return std::regex_replace(e, pos, "");
}

// Reads `text` both ways; both must succeed and agree.
template <class T>
T read_ok(const std::string& text) {
  auto a = core::json::from_text<T>(text);
  EXPECT_TRUE(a.ok()) << text << "\n" << (a.ok() ? "" : a.error());
  auto v = core::json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  if (!a.ok() || !v.ok()) return T{};
  auto b = core::json::from_tree<T>(*v);
  EXPECT_TRUE(b.ok()) << text << "\n" << (b.ok() ? "" : b.error());
  if (b.ok()) {
    EXPECT_TRUE(*a == *b) << text;
  }
  return *a;
}

// Both ways fail with `message` (text with a position, tree without).
template <class T>
void read_fails(const std::string& text, const std::string& message) {
  SCOPED_TRACE(text);
  auto a = core::json::from_text<T>(text);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(strip_position(a.error()), message);
  EXPECT_NE(a.error(), message);
  auto v = core::json::parse(text);
  ASSERT_TRUE(v.ok());
  auto b = core::json::from_tree<T>(*v);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), message);
}

// Written as text and as a tree, read back equal.
template <class T>
void round_trips(const T& v) {
  auto a = core::json::from_text<T>(core::json::to_text(v));
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_TRUE(*a == v);
  auto b = core::json::from_tree<T>(core::json::to_tree(v));
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_TRUE(*b == v);
}

}  // namespace ptest
