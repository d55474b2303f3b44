// The pretty writer, the tree writer and float round trips.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include "core/json/record.h"
#include "records.h"

namespace json = core::json;

namespace {

// Text follows the order of describe for the fields of a record, while maps and sets come out in
// their own sorted order. An empty optional is left out or written as null depending on its flag.
TEST(Writer, PrettyLayout) {
  jt::Everything e;
  e.name = "n";
  e.points = {jt::Point{1.0f, 2.0f}};
  // std::map compares keys byte by byte, so "B" (0x42) comes before "angle" (0x61).
  e.params = {{"b", 0.5f}, {"B", 1.0f}, {"angle", 2.0f}};
  e.names = {"z", "a"};
  e.old = "never written";
  const std::string expected =
      "{\n"
      "  \"name\": \"n\",\n"
      "  \"flag\": true,\n"
      "  \"f\": 1.0,\n"
      "  \"nul\": null,\n"
      "  \"points\": [\n"
      "    {\n"
      "      \"x\": 1.0,\n"
      "      \"y\": 2.0\n"
      "    }\n"
      "  ],\n"
      "  \"triple\": [\n"
      "    0.0,\n"
      "    0.0,\n"
      "    1.0\n"
      "  ],\n"
      "  \"params\": {\n"
      "    \"B\": 1.0,\n"
      "    \"angle\": 2.0,\n"
      "    \"b\": 0.5\n"
      "  },\n"
      "  \"names\": [\n"
      "    \"a\",\n"
      "    \"z\"\n"
      "  ]\n"
      "}";
  EXPECT_EQ(json::to_text(e), expected);
  // Omissions: no "maybe" when empty, no "points"/"names" when empty, "{}" and "[]".
  jt::Everything small;
  small.name = "m";
  small.maybe = "here";
  // The empty params has no omit flag and is written as {}, whereas the empty points and names
  // disappear.
  EXPECT_EQ(json::to_text(small),
            "{\n  \"name\": \"m\",\n  \"flag\": true,\n  \"f\": 1.0,\n  \"maybe\": \"here\",\n"
            "  \"nul\": null,\n  \"triple\": [\n    0.0,\n    0.0,\n    1.0\n  ],\n  \"params\": {}\n}");
  EXPECT_EQ(json::to_text(std::vector<int>{}), "[]");
  // At an indentation level: the caller's text goes on after it.
  std::string buf = "  \"p\": ";
  // Level 1 indents the fields by four spaces and the closing brace by two. The opening brace gets
  // no indentation, because the caller has already begun that line.
  json::write_text(buf, jt::Point{1.0f, 2.0f}, 1);
  EXPECT_EQ(buf, "  \"p\": {\n    \"x\": 1.0,\n    \"y\": 2.0\n  }");
  // The older key is read but never written.
  auto r = json::from_text<jt::Everything>(R"({"name":"a","old":"x"})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->old, "x");
  EXPECT_EQ(json::to_text(*r).find("old"), std::string::npos);
}

TEST(Writer, TreeHoldsKeysInByteOrderAndExactFloats) {
  jt::Everything e;
  e.name = "n";
  e.f = 0.1f;
  const json::Value v = json::to_tree(e);
  std::vector<std::string> keys;
  for (const auto& m : *v.if_object()) keys.push_back(m.key);
  // The tree sorts the keys, unlike the text, which keeps the order of describe. The empty maybe,
  // points and names are left out of the tree as well, and so is old.
  EXPECT_EQ(keys, (std::vector<std::string>{"f", "flag", "name", "nul", "params", "triple"}));
  // The tree holds the exact 32-bit value; the text its shortest decimal.
  EXPECT_EQ(*v.find("f")->if_f64(), static_cast<double>(0.1f));
  // 0.1f widened to double is about 0.10000000149, not the double nearest to 0.1.
  EXPECT_NE(*v.find("f")->if_f64(), 0.1);
  EXPECT_NE(json::to_text(e).find("\"f\": 0.1,"), std::string::npos);
  auto back = json::from_tree<jt::Everything>(v);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, e);
  auto back_text = json::from_text<jt::Everything>(json::to_text(e));
  ASSERT_TRUE(back_text.ok());
  EXPECT_EQ(*back_text, e);
  // A tree written as text, then parsed, is the same tree.
  auto reparsed = json::parse(json::to_text(v));
  ASSERT_TRUE(reparsed.ok());
  // Holds only if the text of a tree keeps enough digits to restore each double, here the widened
  // 0.1f, rather than the short 0.1 that a float field gets.
  EXPECT_EQ(*reparsed, v);
}

// Adds a sink to spdlog's default logger for as long as the object lives, so a block in a test
// sees just the messages logged inside it. The default logger must not be replaced meanwhile,
// since the destructor looks it up again to take the sink out.
class CaptureLog {
public:
  CaptureLog() {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    // The sink list is not locked, so no other thread may be logging while it is changed here or
    // in the destructor.
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  ~CaptureLog() {
    auto& sinks = spdlog::default_logger()->sinks();
    // Must happen before out_ is destroyed: the logger shares ownership of the sink, which would
    // otherwise go on writing to a dead stream.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::string text() const { return out_.str(); }
  int lines() const {
    const std::string s = out_.str();
    // Counts newlines, which equals the number of messages as long as no message contains a line
    // break itself.
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
  }

private:
  // Declared before sink_ because the sink keeps a reference to this stream; members are destroyed
  // in reverse order, so the stream goes last.
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// JSON has no NaN or infinity, so a substitute is written that can be read back. Seven values in
// this record are not finite, yet one write logs a single line.
TEST(Writer, NonFiniteFloatsBecomeTheFieldDefault) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  jt::Everything e;
  e.name = "n";
  e.f = nan;
  e.nul = -inf;
  e.triple = {inf, 5.0f, nan};
  e.points = {jt::Point{nan, inf}};
  e.params = {{"bad", nan}, {"good", 2.0f}};
  {
    CaptureLog log;
    const std::string text = json::to_text(e);
    EXPECT_EQ(log.lines(), 1) << log.text();
    EXPECT_NE(log.text().find("non finie"), std::string::npos);
    auto back = json::from_text<jt::Everything>(text);
    ASSERT_TRUE(back.ok()) << back.error() << "\n" << text;
    EXPECT_EQ(back->f, 1.0f);
    // The field's own default is empty, but an infinity held in the optional comes back as 0 and
    // not as null.
    EXPECT_EQ(back->nul, 0.0f);
    EXPECT_EQ(back->triple, (std::array<float, 3>{0.0f, 5.0f, 1.0f}));
    EXPECT_EQ(back->points[0], (jt::Point{0.0f, 2.5f}));
    // A map entry has no default to fall back on, so the "bad" key is dropped altogether.
    EXPECT_EQ(back->params, (std::map<std::string, float>{{"good", 2.0f}}));
  }
  {
    CaptureLog log;
    const json::Value tree = json::to_tree(e);
    // A second write logs again: the message is given once per write, not once per process.
    EXPECT_EQ(log.lines(), 1);
    auto back = json::from_tree<jt::Everything>(tree);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->f, 1.0f);
  }
  {
    CaptureLog log;
    jt::Everything fine;
    fine.name = "ok";
    (void)json::to_text(fine);
    EXPECT_EQ(log.lines(), 0);
  }
}

// Copies the bytes to compare floats exactly; with == a zero that lost its minus sign would pass.
std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(Writer, FloatsRoundTripThroughTextAndTree) {
  // Edge cases first: both zeros, the limits, the smallest subnormals, and 2^24 + 1, which no
  // float can hold and which rounds to 16777216.
  std::vector<float> values = {0.0f,
                               -0.0f,
                               0.1f,
                               1.0f / 3.0f,
                               16777216.0f,
                               16777217.0f,
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               1e-7f,
                               123456789.0f};
  // A fixed seed gives the same sequence on every run, so a failing value can be found again.
  std::mt19937 rng(99);
  while (values.size() < 2000000) {
    const std::uint32_t b = rng();
    float f;
    std::memcpy(&f, &b, 4);
    // Random bits with all exponent bits set are an infinity or a NaN, about one draw in 256, and
    // those are skipped.
    if (std::isfinite(f)) values.push_back(f);
  }
  std::string text;
  for (float f : values) {
    // write_text appends, so the previous number has to be cleared first.
    text.clear();
    json::write_text(text, f);
    float back = 0.0f;
    json::TextIn in(text);
    ASSERT_TRUE(json::read(in, back).ok()) << text;
    ASSERT_EQ(bits_of(back), bits_of(f)) << text;
    // A double holds any finite float exactly, so the way through the tree must not change a bit.
    const json::Value v(f);
    float tb = 0.0f;
    json::TreeIn tin(v);
    ASSERT_TRUE(json::read(tin, tb).ok());
    ASSERT_EQ(bits_of(tb), bits_of(f));
  }
  // Integral floats keep ".0"; integers of the text read into floats.
  EXPECT_EQ(json::to_text(250.0f), "250.0");
  EXPECT_EQ(*json::from_text<float>("2"), 2.0f);
  EXPECT_EQ(*json::from_text<float>("-7"), -7.0f);
}

}  // namespace

namespace {

// The defaults are not empty, so appending would show: reading [7] into list would otherwise give
// 1, 2, 3, 7.
struct WithDefaults {
  std::vector<int> list{1, 2, 3};
  std::map<std::string, float> m{{"a", 1.0f}};
  std::set<std::string> s{"x"};
  template <class R>
  static void describe(R& r) {
    r.name("struct WithDefaults");
    r.opt("list", &WithDefaults::list);
    r.opt("m", &WithDefaults::m);
    r.opt("s", &WithDefaults::s);
  }
};

TEST(Reader, PresentContainersReplaceTheirDefaults) {
  // The same record as an object and as an array, where values are matched to fields by their
  // order in describe.
  for (const char* text : {R"({"list":[7],"m":{"b":2},"s":[]})", R"([[7],{"b":2},[]])"}) {
    auto t = json::from_text<WithDefaults>(text);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(t->list, std::vector<int>{7});
    EXPECT_EQ(t->m, (std::map<std::string, float>{{"b", 2.0f}}));
    EXPECT_TRUE(t->s.empty());
    auto v = json::from_tree<WithDefaults>(*json::parse(text));
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->list, std::vector<int>{7});
  }
  // A missing key leaves the default alone, unlike the present but empty "s" above, which clears
  // it.
  auto missing = json::from_text<WithDefaults>("{}");
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->list, (std::vector<int>{1, 2, 3}));
}

}  // namespace

namespace {

// Text that did not come through the reader may hold bytes that are not
// UTF-8; the writer replaces each bad sequence with U+FFFD so the file reads.
TEST(Writer, InvalidUtf8IsWrittenAsReplacementCharacters) {
  struct Row {
    std::string in;
    std::string written;  // the string's JSON text
  };
  const std::string r = "\xEF\xBF\xBD";
  // Bytes that could still have begun a character are replaced together, and other bad bytes one
  // by one. The cut-off f0 9f 8e gives one mark, but ed a0 80 gives three, because a0 may not
  // follow ed. The literal "a\xff" is split from "b", which would otherwise be taken as another
  // hex digit.
  const Row rows[] = {
      {"é€🎵", "\"é€🎵\""},
      {"a\xff" "b", "\"a" + r + "b\""},
      {"\xc3", "\"" + r + "\""},
      {"\xc3\x28", "\"" + r + "(\""},
      {"\xed\xa0\x80", "\"" + r + r + r + "\""},  // a surrogate
      {"\xc0\xaf", "\"" + r + r + "\""},          // overlong "/"
      {"\xf0\x9f\x8e", "\"" + r + "\""},          // cut short
      {"x\x01\xfe\"", "\"x\\u0001" + r + "\\\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    const std::string text = json::to_text(row.in);
    EXPECT_EQ(text, row.written);
    auto back = json::from_text<std::string>(text);
    // Only readability is checked, since the replaced text no longer equals the input.
    ASSERT_TRUE(back.ok()) << back.error();
    // Keys too.
    std::map<std::string, int> m{{row.in, 1}};
    // The parser refuses bad UTF-8 in strings, so this parse succeeds only if keys are repaired
    // like values.
    auto keys = json::parse(json::to_text(m));
    ASSERT_TRUE(keys.ok()) << keys.error();
  }
}

}  // namespace
