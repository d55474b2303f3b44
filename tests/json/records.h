/*
 * Describes test structs to the JSON layer through static describe templates, so one list of keys
 * serves whatever reader or writer is passed as R. A describe gives the type's name, then ties
 * keys to member pointers as required or optional, with flags for keys that may be left out or are
 * only read. Some of the structs become alternatives of two variants, which the TaggedTraits
 * specializations name for the JSON layer.
 */
#pragma once
// Small records that exercise every reader and writer path.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/json/record.h"

namespace jt {

struct Point {
  float x = 0.0f;
  // Not zero, so a test can tell this default from a zeroed float: a written infinity reads back
  // as 2.5.
  float y = 2.5f;
  template <class R>
  static void describe(R& r) {
    r.name("struct Point");
    r.req("x", &Point::x);
    r.opt("y", &Point::y);
  }
  bool operator==(const Point&) const = default;
};

struct Ints {
  std::uint8_t u8 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  template <class R>
  static void describe(R& r) {
    r.name("struct Ints");
    r.opt("u8", &Ints::u8);
    r.opt("i32", &Ints::i32);
    r.opt("u32", &Ints::u32);
    r.opt("i64", &Ints::i64);
    r.opt("u64", &Ints::u64);
  }
};

struct Everything {
  std::string name;
  bool flag = true;
  float f = 1.0f;
  std::optional<std::string> maybe;
  std::optional<float> nul;  // written as null when empty
  std::vector<Point> points;
  // The last default differs from the others to show that array elements fall back one by one:
  // {inf, 5, nan} reads back as {0, 5, 1}.
  std::array<float, 3> triple{0.0f, 0.0f, 1.0f};
  std::map<std::string, float> params;
  std::set<std::string> names;
  std::string old;  // older key, read only
  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Everything");
    r.req("name", &Everything::name);
    r.opt("flag", &Everything::flag);
    r.opt("f", &Everything::f);
    r.opt("maybe", &Everything::maybe, json::omit_none);
    r.opt("nul", &Everything::nul);
    r.opt("points", &Everything::points, json::omit_empty);
    r.opt("triple", &Everything::triple);
    r.opt("params", &Everything::params);
    r.opt("names", &Everything::names, json::omit_empty);
    // Equality still compares this field, so a record with a non-empty old does not survive a
    // write and a read unchanged.
    r.opt("old", &Everything::old, json::read_only);
  }
  bool operator==(const Everything&) const = default;
};

struct Kept {
  int a = 0;
  core::json::Object extra;
  template <class R>
  static void describe(R& r) {
    r.name("struct Kept");
    r.opt("a", &Kept::a);
    r.rest(&Kept::extra);
  }
};

struct Circle {
  float r = 1.0f;
  static constexpr std::string_view json_tag = "circle";
  template <class R>
  static void describe(R& rr) {
    rr.name("struct variant Shape::Circle");
    rr.req("r", &Circle::r);
  }
  bool operator==(const Circle&) const = default;
};

struct Rect {
  float w = 0.0f;
  float h = 0.0f;
  static constexpr std::string_view json_tag = "rect";
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Shape::Rect");
    r.req("w", &Rect::w);
    r.opt("h", &Rect::h);
  }
  bool operator==(const Rect&) const = default;
};

struct Other {
  // Not listed in describe, which therefore neither reads nor writes it by itself.
  std::string type;
  core::json::Object rest;
  static constexpr bool json_catch_all = true;
  template <class R>
  static void describe(R& r) {
    r.name("struct variant Open::Other");
    r.rest(&Other::rest);
  }
  bool operator==(const Other&) const = default;
};

using Shape = std::variant<Circle, Rect>;
using Open = std::variant<Circle, Other>;

}  // namespace jt

// A specialization must be declared before the first use that would instantiate the general
// template, so it stays in the header beside its variant.
template <>
struct core::json::TaggedTraits<jt::Shape> {
  static constexpr std::string_view name = "Shape";
  static constexpr bool index_tags = false;
};
template <>
struct core::json::TaggedTraits<jt::Open> {
  static constexpr std::string_view name = "Open";
  static constexpr bool index_tags = false;
};
