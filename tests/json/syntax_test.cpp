// The strict text reader: syntax messages, nesting, trailing text, strings.
#include <gtest/gtest.h>

#include <regex>

#include "core/json/record.h"
#include "records.h"

namespace json = core::json;

namespace {

// Folds success and failure into one string, so a table row can expect either an error text or
// "(ok)".
std::string parse_error(std::string_view text) {
  auto r = json::parse(text);
  return r.ok() ? std::string("(ok)") : r.error();
}

// Columns count from 1, and running out of text is reported one past the last byte: "[1" has two
// bytes and fails at column 3. A bad byte is reported where it stands, but a number out of range
// points at its first character and a lone surrogate at the backslash that starts its escape.
TEST(Syntax, Messages) {
  struct Row {
    // A std::string with an explicit length can carry the zero bytes some rows need; a plain C
    // string would end at the first one.
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 2"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 5"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 6"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 4"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 3"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 3"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e999", "number out of range at line 1 column 1"},
      {"-1e999", "number out of range at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"Infinity", "expected value at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 6"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\ud800", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {std::string("\"a\0b\"", 5),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {std::string("\0", 1), "expected value at line 1 column 1"},
      {std::string("{}\0", 3), "trailing characters at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},  // encoded surrogate
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},      // overlong
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},                 // byte-order mark
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  ]", "trailing characters at line 3 column 3"},
      {"{\n  \"a\": tru\n}", "expected ident at line 2 column 11"},
      {"{}\f", "trailing characters at line 1 column 3"},
      {"{} \t\r\n", "(ok)"},
      {"[1, -0, 0.5e-3, 1E+2, \"\\/\"]", "(ok)"},
  };
  // PrintToString escapes control bytes, so a failing row stays readable in the test output.
  for (const Row& r : rows) EXPECT_EQ(parse_error(r.text), r.message) << testing::PrintToString(r.text);
}

// Arrays and objects share one limit of 128 open levels, and the error points at the bracket that
// opens level 129.
TEST(Syntax, NestingLimit) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(parse_error(nested(128)), "(ok)");
  EXPECT_EQ(parse_error(nested(129)), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  // One opening is five bytes, so the 129th brace stands at column 128 * 5 + 1 = 641.
  for (int i = 0; i < 129; ++i) objects += "{\"a\":";
  objects += '1';
  objects.append(129, '}');
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 641");
  // Record readers skip unknown values under the same limit.
  EXPECT_TRUE(json::from_text<jt::Point>("{\"x\":1,\"z\":" + nested(127) + "}").ok());
  // The record's own brace takes one level, which leaves 127 for the skipped value. The text
  // before the arrays is 11 bytes long, so the 128th bracket is at column 11 + 128 = 139.
  EXPECT_EQ(json::from_text<jt::Point>("{\"x\":1,\"z\":" + nested(128) + "}").error(),
            "recursion limit exceeded at line 1 column 139");
  // A megabyte of "[" stops at the limit, without deep recursion.
  const std::string mega(1 << 20, '[');
  EXPECT_EQ(parse_error(mega), "recursion limit exceeded at line 1 column 129");
  EXPECT_FALSE(json::from_text<jt::Point>(mega).ok());
  EXPECT_FALSE(json::from_text<json::Value>(mega).ok());
}

TEST(Syntax, ValueTree) {
  auto v = json::parse(R"({"b": 1, "a": [true, null, -2, 2.5, "x"], "B": {}, "a": "last", "é": -0})");
  ASSERT_TRUE(v.ok()) << v.error();
  // Refers into v, so v must outlive o and the pointers taken from it.
  const json::Object& o = *v->if_object();
  std::vector<std::string> keys;
  for (const auto& m : o) keys.push_back(m.key);
  // Byte order: "B" < "a" < "b" < "é"; the repeated "a" keeps its last value.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xc3\xa9"}));
  EXPECT_EQ(*o.find("a"), json::Value("last"));
  EXPECT_EQ(o.find("b")->kind(), json::Value::Kind::U64);
  // A zero with a minus sign has to be a double, because no integer kind can keep the sign.
  // Comparing with 0.0 would not show a lost sign, hence signbit below.
  const double* z = o.find("\xc3\xa9")->if_f64();
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(std::signbit(*z));
  // These are the largest unsigned 64-bit value, the smallest signed one, and one more than the
  // largest unsigned one. The last fits no integer kind and so becomes a double.
  auto big = json::parse("[18446744073709551615, -9223372036854775808, 18446744073709551616]");
  ASSERT_TRUE(big.ok());
  const json::Array& a = *big->if_array();
  EXPECT_EQ(a[0].kind(), json::Value::Kind::U64);
  EXPECT_EQ(a[1].kind(), json::Value::Kind::I64);
  EXPECT_EQ(a[2].kind(), json::Value::Kind::F64);
  // Built in code, a repeated key keeps its last value too.
  json::Object built;
  built.set("k", 1);
  built.set("a", 2);
  // Replaces the value set under the same key before, so the size stays 2. The object is ordered
  // by key, which puts "a" first although "k" was set first.
  built.set("k", 3);
  EXPECT_EQ(built.size(), 2u);
  EXPECT_EQ(*built.find("k"), json::Value(3));
  EXPECT_EQ(built.begin()->key, "a");
}

TEST(Syntax, EscapesWrittenAndRead) {
  // The zero byte is added as its own string, since a literal turned into a std::string ends at
  // the first zero.
  const std::string raw = std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f") + "\xc3\xa9\xe2\x82\xac" +
                          std::string(1, '\0') + "\xf0\x9f\x8e\xb5";
  const std::string text = json::to_text(raw);
  // Quote, backslash and the control bytes below 0x20 are escaped, with short forms where JSON has
  // them. The slash, 0x7f and multi-byte UTF-8 go through as they are.
  EXPECT_EQ(text, "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\xe2\x82\xac\\u0000\xf0\x9f\x8e\xb5\"");
  auto back = json::from_text<std::string>(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, raw);
  // The reader takes hex digits of either case and the optional escape of the slash. The pair d83c
  // dfb5 joins into one code point: 0x10000 + 0x3c * 0x400 + 0x3b5 = 0x1F3B5, four bytes in UTF-8.
  auto esc = json::from_text<std::string>(R"("\u00e9\u20AC\/\ud83c\udfb5\u0000")");
  ASSERT_TRUE(esc.ok()) << esc.error();
  EXPECT_EQ(*esc, std::string("\xc3\xa9\xe2\x82\xac/\xf0\x9f\x8e\xb5") + std::string(1, '\0'));
}

TEST(Syntax, BadInputsAreCleanErrors) {
  // A 50 MB string reads and writes back.
  std::string big = "\"";
  big.append(50u << 20, 'a');
  big += '"';
  auto s = json::from_text<std::string>(big);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->size(), 50u << 20);
  // Without its closing quote the text is 1 + 52428800 bytes long, so the end is reported at
  // column 52428802.
  big.pop_back();
  EXPECT_EQ(parse_error(big), "EOF while parsing a string at line 1 column 52428802");
  EXPECT_EQ(json::from_text<jt::Point>("").error(), "EOF while parsing a value at line 1 column 1");
  // The number starts after the five bytes of {"x": and the column counts from the start of the
  // whole text, not of the field.
  EXPECT_EQ(json::from_text<jt::Point>("{\"x\":1e999}").error(), "number out of range at line 1 column 6");
  auto neg = json::from_text<jt::Point>("{\"x\":-0}");
  ASSERT_TRUE(neg.ok());
  EXPECT_TRUE(std::signbit(neg->x));
  // The sign of zero is written too, and y appears with its default although the text that was
  // read had no such key.
  EXPECT_EQ(json::to_text(*neg), "{\n  \"x\": -0.0,\n  \"y\": 2.5\n}");
}

}  // namespace
