// The readers' messages, from text (with a position) and from a tree
// (without), over small records that use every codec.
#include <gtest/gtest.h>

#include <regex>

#include "core/json/record.h"
#include "records.h"

namespace json = core::json;

namespace {

// Gives the reader's error, or "(ok)", so that success and failure fit in one string column of the
// tables.
template <class T>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r.ok() ? std::string("(ok)") : r.error();
}

// Parses into a tree first and reads the record from that. The tree holds no positions and has
// already merged repeated keys, which is why some rows expect another result here. A syntax error
// is marked "(parse)", so it cannot pass for a reader's message.
template <class T>
std::string tree_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v.ok()) return "(parse) " + v.error();
  auto r = json::from_tree<T>(*v);
  return r.ok() ? std::string("(ok)") : r.error();
}

// The message without its " at line L column C".
std::string strip_position(const std::string& e) {
  // Anchored at the end, so the same words inside a quoted value would stay.
  static const std::regex pos(" at line [0-9]+ column [0-9]+$");
  return std::regex_replace(e, pos, "");
}

bool has_position(const std::string& e) {
  static const std::regex pos(".* at line [0-9]+ column [0-9]+$");
  return std::regex_match(e, pos);
}

// One input with the result expected from each of the two readers. The tree's column is filled in
// just where the results differ.
struct Row {
  const char* text;
  const char* message;       // from text, without position; "(ok)" for success
  const char* tree_message;  // nullptr: the same as from text
};

template <class T>
void check(const Row& r) {
  SCOPED_TRACE(r.text);
  const std::string te = text_error<T>(r.text);
  if (std::string(r.message) == "(ok)") {
    EXPECT_EQ(te, "(ok)");
  } else {
    // An error from text must carry a position. The tree's message is compared whole below, so a
    // position there would fail the row.
    EXPECT_TRUE(has_position(te)) << te;
    EXPECT_EQ(strip_position(te), r.message);
  }
  const std::string expected_tree = r.tree_message ? r.tree_message : r.message;
  EXPECT_EQ(tree_error<T>(r.text), expected_tree);
}

TEST(RecordErrors, TypesAndMissingFields) {
  // A value of the wrong kind is an "invalid type", while a number that f32 cannot hold is an
  // "invalid value". The limit applies after rounding: 3.4028235e38 lies slightly above the
  // largest f32 but rounds to it, while 3.4028236e38 would round to infinity and is refused.
  const Row rows[] = {
      {R"({"y":1})", "missing field `x`", nullptr},
      {R"({"x":"a"})", R"(invalid type: string "a", expected f32)", nullptr},
      {R"({"x":"a\"b"})", R"(invalid type: string "a\"b", expected f32)", nullptr},
      {R"({"x":null})", "invalid type: null, expected f32", nullptr},
      {R"({"x":true})", "invalid type: boolean `true`, expected f32", nullptr},
      {R"({"x":[1]})", "invalid type: sequence, expected f32", nullptr},
      {R"({"x":{}})", "invalid type: map, expected f32", nullptr},
      {R"("x")", R"(invalid type: string "x", expected struct Point)", nullptr},
      {"12", "invalid type: integer `12`, expected struct Point", nullptr},
      {"null", "invalid type: null, expected struct Point", nullptr},
      {R"({"x":1e300})", "invalid value: floating point `1e300`, expected f32", nullptr},
      {R"({"x":3.4028235e38})", "(ok)", nullptr},
      {R"({"x":-3.4028236e38})", "invalid value: floating point `-3.4028236e38`, expected f32", nullptr},
      {R"({"x":1, "X":2, "z":[{"deep":[1,2,{}]}]})", "(ok)", nullptr},
      // Repeated keys: refused in text, the last kept by a tree.
      {R"({"x":1,"x":"later"})", "duplicate field `x`",
       R"(invalid type: string "later", expected f32)"},
      {R"({"x":1,"x":2})", "duplicate field `x`", "(ok)"},
      // A repeated unknown key is skipped like any unknown key.
      {R"({"x":1,"w":1,"w":2})", "(ok)", nullptr},
      // Keys are compared exactly.
      {R"({"X":1})", "missing field `x`", nullptr},
  };
  for (const Row& r : rows) check<jt::Point>(r);

  // A number is quoted as the kind it was read as, so 10.0 stays a floating point and does not
  // become `10`. A key repeated inside the params map is accepted even from text, unlike a
  // repeated field of the record. The fixed array reports the length it found, whether too short
  // or too long.
  const Row others[] = {
      {R"({"name":5})", "invalid type: integer `5`, expected a string", nullptr},
      {R"({"name":-5})", "invalid type: integer `-5`, expected a string", nullptr},
      {R"({"name":1.5})", "invalid type: floating point `1.5`, expected a string", nullptr},
      {R"({"name":10.0})", "invalid type: floating point `10.0`, expected a string", nullptr},
      {R"({"name":[]})", "invalid type: sequence, expected a string", nullptr},
      {R"({"name":{}})", "invalid type: map, expected a string", nullptr},
      {R"({"name":"a","flag":1})", "invalid type: integer `1`, expected a boolean", nullptr},
      {R"({"name":"a","maybe":null})", "(ok)", nullptr},
      {R"({"name":"a","maybe":3})", "invalid type: integer `3`, expected a string", nullptr},
      {R"({"name":"a","points":{}})", "invalid type: map, expected a sequence", nullptr},
      {R"({"name":"a","points":[{"x":1},{"y":1}]})", "missing field `x`", nullptr},
      {R"({"name":"a","points":[{"x":1},5]})", "invalid type: integer `5`, expected struct Point", nullptr},
      {R"({"name":"a","params":[]})", "invalid type: sequence, expected a map", nullptr},
      {R"({"name":"a","params":{"k":"v"}})", R"(invalid type: string "v", expected f32)", nullptr},
      {R"({"name":"a","params":{"k":1,"k":2}})", "(ok)", nullptr},
      {R"({"name":"a","names":["x",1]})", "invalid type: integer `1`, expected a string", nullptr},
      {R"({"name":"a","triple":[1,2]})", "invalid length 2, expected an array of length 3", nullptr},
      {R"({"name":"a","triple":[1,2,3,4]})", "invalid length 4, expected an array of length 3", nullptr},
      {R"({"name":"a","triple":[]})", "invalid length 0, expected an array of length 3", nullptr},
      {R"({"name":"a","triple":"abc"})", R"(invalid type: string "abc", expected an array of length 3)",
       nullptr},
      {R"({"name":"a","old":7})", "invalid type: integer `7`, expected a string", nullptr},
      {R"({"flag":false})", "missing field `name`", nullptr},
  };
  for (const Row& r : others) check<jt::Everything>(r);
}

TEST(RecordErrors, IntegerRanges) {
  // How the number is written decides its kind before its range is looked at. A fraction, an
  // exponent or a minus zero makes it a float, hence an "invalid type", even when its value is
  // whole: 1e2 is refused as `100.0`. An integer past the field's bounds is an "invalid value".
  // 9223372036854775808 still fits in 64 unsigned bits, so an i64 field sees an integer out of
  // range, not a float.
  const Row rows[] = {
      {R"({"u8":255})", "(ok)", nullptr},
      {R"({"u8":256})", "invalid value: integer `256`, expected u8", nullptr},
      {R"({"u8":300})", "invalid value: integer `300`, expected u8", nullptr},
      {R"({"u8":-1})", "invalid value: integer `-1`, expected u8", nullptr},
      {R"({"u8":1.0})", "invalid type: floating point `1.0`, expected u8", nullptr},
      {R"({"u8":1e2})", "invalid type: floating point `100.0`, expected u8", nullptr},
      {R"({"u8":-0})", "invalid type: floating point `-0.0`, expected u8", nullptr},
      {R"({"u8":"1"})", R"(invalid type: string "1", expected u8)", nullptr},
      {R"({"i32":2147483647,"u32":4294967295})", "(ok)", nullptr},
      {R"({"i32":-2147483648})", "(ok)", nullptr},
      {R"({"i32":2147483648})", "invalid value: integer `2147483648`, expected i32", nullptr},
      {R"({"i32":-2147483649})", "invalid value: integer `-2147483649`, expected i32", nullptr},
      {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32", nullptr},
      {R"({"u32":-1})", "invalid value: integer `-1`, expected u32", nullptr},
      {R"({"i64":-9223372036854775808,"u64":18446744073709551615})", "(ok)", nullptr},
      {R"({"i64":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64",
       nullptr},
      // Beyond 64 bits a number is a float, as in any JSON reader.
      {R"({"u64":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64", nullptr},
      {R"({"i64":-9223372036854775809})",
       "invalid type: floating point `-9.223372036854776e18`, expected i64", nullptr},
  };
  for (const Row& r : rows) check<jt::Ints>(r);
}

TEST(RecordErrors, PositionalForm) {
  // An array fills the fields in order, and those left over must be optional. With too many values
  // the two readers differ: the text reader stops after the last field and finds something other
  // than the closing bracket, while the tree knows the full length, here 3.
  const Row points[] = {
      {"[1]", "(ok)", nullptr},
      {"[1, 2]", "(ok)", nullptr},
      {"[]", "invalid length 0, expected struct Point with 2 elements", nullptr},
      {"[1, 2, 3]", "trailing characters", "invalid length 3, expected fewer elements in array"},
      {R"(["a"])", R"(invalid type: string "a", expected f32)", nullptr},
  };
  for (const Row& r : points) check<jt::Point>(r);
  // Records whose every key is optional take any short array.
  check<jt::Ints>({"[]", "(ok)", nullptr});
  check<jt::Ints>({"[1,2,3,4,5,6]", "trailing characters", "invalid length 6, expected fewer elements in array"});
  // The first element names the variant and the rest fill its fields. The two length messages
  // count differently: ["rect"] has length 0, because the name is left out, while ["circle", 1, 2]
  // from a tree has length 3, with the name included.
  const Row shapes[] = {
      {R"(["rect", 2])", "(ok)", nullptr},
      {R"(["rect", 2, 3])", "(ok)", nullptr},
      {R"(["rect"])", "invalid length 0, expected struct variant Shape::Rect with 2 elements", nullptr},
      {R"(["circle", 1, 2])", "trailing characters", "invalid length 3, expected fewer elements in array"},
      {R"(["oval", 1])", "unknown variant `oval`, expected one of `circle`, `rect`", nullptr},
  };
  for (const Row& r : shapes) check<jt::Shape>(r);

  auto p = json::from_text<jt::Point>("[4]");
  ASSERT_TRUE(p.ok());
  // The missing second element takes the field's default, 2.5.
  EXPECT_EQ(*p, (jt::Point{4.0f, 2.5f}));
  auto s = json::from_text<jt::Shape>(R"(["rect", 2, 3])");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(*s, jt::Shape(jt::Rect{2.0f, 3.0f}));
}

TEST(RecordErrors, TaggedVariants) {
  // "type" may come after the other members, so they have to be kept until the variant is known. A
  // "type" nested inside an unknown member does not count. When it is repeated, text is refused,
  // but a tree keeps the last: the value becomes a rect, "r" is an unknown key, and "w" is then
  // missing.
  const Row rows[] = {
      {R"({"type":"circle","r":2})", "(ok)", nullptr},
      {R"({"r":2,"type":"circle"})", "(ok)", nullptr},
      {R"({"w":2,"junk":[1,{"type":3}],"type":"rect"})", "(ok)", nullptr},
      {R"({"r":2})", "missing field `type`", nullptr},
      {R"({})", "missing field `type`", nullptr},
      {R"({"type":"circle","r":2,"type":"rect"})", "duplicate field `type`", "missing field `w`"},
      {R"({"type":2,"r":1})", "invalid type: integer `2`, expected variant identifier", nullptr},
      {R"({"type":null,"r":1})", "invalid type: null, expected variant identifier", nullptr},
      {R"({"type":["circle"]})", "invalid type: sequence, expected variant identifier", nullptr},
      {R"({"type":"Circle","r":1})", "unknown variant `Circle`, expected one of `circle`, `rect`", nullptr},
      {R"({"type":"circle"})", "missing field `r`", nullptr},
      {R"({"type":"circle","r":"big"})", R"(invalid type: string "big", expected f32)", nullptr},
      {R"({"type":"circle","r":1,"r":2})", "duplicate field `r`", "(ok)"},
      {"5", "invalid type: integer `5`, expected internally tagged enum Shape", nullptr},
      {R"("circle")", R"(invalid type: string "circle", expected internally tagged enum Shape)", nullptr},
  };
  for (const Row& r : rows) check<jt::Shape>(r);

  // Checks the values as well as the success: members read before the tag must still end up in the
  // right fields.
  auto late = json::from_text<jt::Shape>(R"({"w": 3, "h": 4, "type": "rect"})");
  ASSERT_TRUE(late.ok()) << late.error();
  EXPECT_EQ(*late, jt::Shape(jt::Rect{3.0f, 4.0f}));
  // Written back, "type" comes first.
  EXPECT_EQ(json::to_text(*late), "{\n  \"type\": \"rect\",\n  \"w\": 3.0,\n  \"h\": 4.0\n}");
}

TEST(RecordErrors, CatchAllVariantKeepsItsMembers) {
  auto v = json::from_text<jt::Open>(R"({"z": [1, 2], "type": "spiral", "a": "b"})");
  ASSERT_TRUE(v.ok()) << v.error();
  const auto* other = std::get_if<jt::Other>(&*v);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->type, "spiral");
  // "z" and "a" are kept; "type" has its own field and is not stored twice.
  EXPECT_EQ(other->rest.size(), 2u);
  // The kept members come out sorted by key, "a" before "z", although they were read in the other
  // order.
  EXPECT_EQ(json::to_text(*v),
            "{\n  \"type\": \"spiral\",\n  \"a\": \"b\",\n  \"z\": [\n    1,\n    2\n  ]\n}");
  auto known = json::from_text<jt::Open>(R"({"type":"circle","r":3})");
  ASSERT_TRUE(known.ok());
  EXPECT_TRUE(std::holds_alternative<jt::Circle>(*known));
  // The catch-all takes unknown names alone. A known variant with a missing field is still an
  // error and does not fall back to it.
  EXPECT_EQ(strip_position(text_error<jt::Open>(R"({"type":"circle"})")), "missing field `r`");
}

TEST(RecordErrors, UnknownKeysKeptByRest) {
  auto k = json::from_text<jt::Kept>(R"({"b": {"x": [true, null]}, "a": 3, "c": -1.5})");
  ASSERT_TRUE(k.ok()) << k.error();
  EXPECT_EQ(k->a, 3);
  // The declared field comes first, then the kept keys, with nested values intact.
  EXPECT_EQ(json::to_text(*k),
            "{\n  \"a\": 3,\n  \"b\": {\n    \"x\": [\n      true,\n      null\n    ]\n  },\n  \"c\": -1.5\n}");
  // A second trip, through a tree this time, must neither lose the kept keys nor change them.
  auto t = json::from_tree<jt::Kept>(json::to_tree(*k));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->extra, k->extra);
}

TEST(RecordErrors, PositionsPointAtTheFault) {
  // Lines and columns count from 1. Column 8 is the opening quote of the wrong value: two spaces,
  // three characters of key, a colon and a space come before it.
  EXPECT_EQ(text_error<jt::Point>("{\n  \"x\": \"a\"\n}"),
            "invalid type: string \"a\", expected f32 at line 2 column 8");
  // A missing field is known once the object ends, so the position is that of the closing brace.
  EXPECT_EQ(text_error<jt::Point>("{\n  \"y\": 1\n}"), "missing field `x` at line 3 column 1");
  // The position is that of the repeated key's value, after the three characters of the key and
  // the colon.
  EXPECT_EQ(text_error<jt::Point>("{\"x\":1,\n\"x\":2}"), "duplicate field `x` at line 2 column 5");
  // The object takes seven columns and the space one, so the stray character is at 9.
  EXPECT_EQ(text_error<jt::Point>("{\"x\":1} x"), "trailing characters at line 1 column 9");
}

}  // namespace
