/*
 * Checks how style records are written as JSON and read back, and how the source word of a
 * reaction is parsed. Most reads go through the ptest helpers, which take the same text once
 * directly and once through a parsed tree and require both to agree. Exact expected texts pin the
 * member order, the defaults and the members left out when empty, while the refusals pin the error
 * messages with their position removed. The last test repeats the round trip on a chain of 100000
 * effects.
 */
#include "project/style.h"

#include <gtest/gtest.h>

#include "support.h"

namespace json = core::json;
using namespace project;

namespace {

TEST(Style, GoldenAndDefaults) {
  // The parameters are given with taille first but expected with opacite first, so the written
  // order does not follow the order given here.
  StyleDef s{"st1", "Néon", {EffectDef{"bloom", false, {{"taille", 2.0f}, {"opacite", 0.5f}},
                                        {FxReact{"bass", "taille", 1.5f, 0.5f, 0.0f}}, "img/a.png", "e1"}}};
  EXPECT_EQ(json::to_text(s),
            "{\n  \"id\": \"st1\",\n  \"name\": \"Néon\",\n  \"effects\": [\n    {\n      \"kind\": \"bloom\",\n"
            "      \"enabled\": false,\n      \"params\": {\n        \"opacite\": 0.5,\n        \"taille\": 2.0\n"
            "      },\n      \"react\": [\n        {\n          \"src\": \"bass\",\n          \"param\": \"taille\",\n"
            "          \"amt\": 1.5,\n          \"smooth\": 0.5,\n          \"floor\": 0.0\n        }\n      ],\n"
            "      \"image\": \"img/a.png\",\n      \"id\": \"e1\"\n    }\n  ]\n}");
  ptest::round_trips(s);
  const StyleDef bare = ptest::read_ok<StyleDef>(R"({"id":"st2","name":"x"})");
  EXPECT_TRUE(bare.effects.empty());
  EXPECT_EQ(json::to_text(bare), "{\n  \"id\": \"st2\",\n  \"name\": \"x\",\n  \"effects\": []\n}");
  // A null image or id reads the same as an absent one, and the text written from it leaves both
  // members out.
  const EffectDef e = ptest::read_ok<EffectDef>(R"({"kind":"flou","image":null,"id":null})");
  EXPECT_EQ(e, (EffectDef{"flou", true, {}, {}, {}, {}}));
  EXPECT_EQ(json::to_text(e), "{\n  \"kind\": \"flou\",\n  \"enabled\": true,\n  \"params\": {},\n  \"react\": []\n}");
  // The source word stays in the record as typed, plus sign included; only parse_source_word turns
  // it into a number.
  EXPECT_EQ(ptest::read_ok<FxReact>(R"({"src":"spec:+12","param":"p","amt":1})"),
            (FxReact{"spec:+12", "p", 1.0f, 0.5f, 0.0f}));
  // Positional forms.
  EXPECT_EQ(ptest::read_ok<StyleDef>(R"(["st3","y",[["k",false]]])").effects[0].enabled, false);
  // Four values are enough because floor has a default. Two are refused in the next test, since
  // amt has none.
  EXPECT_EQ(ptest::read_ok<FxReact>(R"(["beat","p",2,0.1])").smooth, 0.1f);
}

TEST(Style, Refusals) {
  ptest::read_fails<StyleDef>(R"({"name":"x"})", "missing field `id`");
  ptest::read_fails<StyleDef>(R"({"id":"st1","name":"x","effects":[{"kind":"a","react":[{"src":"bass","param":"p"}]}]})",
                              "missing field `amt`");
  ptest::read_fails<StyleDef>(R"({"id":"st1","name":"x","effects":[{}]})", "missing field `kind`");
  ptest::read_fails<StyleDef>(R"({"id":"st1","name":"x","effects":[{"kind":"a","enabled":null}]})",
                              "invalid type: null, expected a boolean");
  ptest::read_fails<StyleDef>("5", "invalid type: integer `5`, expected struct StyleDef");
  ptest::read_fails<EffectDef>("true", "invalid type: boolean `true`, expected struct EffectDef");
  ptest::read_fails<FxReact>(R"(["bass","p"])", "invalid length 2, expected struct FxReact with 5 elements");
  auto dup = StyleDef::from_json(R"({"id":"st1","name":"a","name":"b"})");
  // read_fails cannot serve here because the two paths differ: the text reader meets both names
  // and refuses the second, while the parsed tree has kept the last one.
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(ptest::strip_position(dup.error()), "duplicate field `name`");
  auto last = StyleDef::from_value(*json::parse(R"({"id":"st1","name":"a","name":"b"})"));
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->name, "b");
}

TEST(Style, SourceWords) {
  using K = SourceWord::Kind;
  struct Row {
    const char* word;
    SourceWord expected;
  };
  // An index above 63 is held at 63, so 99 gives 63. The largest unsigned 64-bit number still
  // reads and is clamped too, but one more overflows and gives the default word, like any
  // malformed text.
  const Row rows[] = {
      {"bass", {K::Bass, 0}},      {"mid", {K::Mid, 0}},       {"high", {K::High, 0}},
      {"beat", {K::Beat, 0}},      {"level", {K::Level, 0}},   {"Bass", {}},
      {"spec:12", {K::Spec, 12}},  {"spec:+12", {K::Spec, 12}}, {"spec:0", {K::Spec, 0}},
      {"spec:99", {K::Spec, 63}},  {"spec:007", {K::Spec, 7}},  {"spec:", {}},
      {"spec:+", {}},              {"spec:-3", {}},             {"spec:12a", {}},
      {"spec:++1", {}},            {"SPEC:12", {}},             {"spec: 1", {}},
      {"spec:18446744073709551615", {K::Spec, 63}},             {"spec:18446744073709551616", {}},
      {"", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(parse_source_word(r.word), r.expected) << r.word;
}

}  // namespace

namespace {

// A very long chain reads, writes and reads back on both paths; an error in
// its last effect still fails the whole style.
TEST(Style, HundredThousandEffects) {
  // The array is left open so that the same prefix can be closed as a good style or take one more,
  // faulty effect.
  std::string text = R"({"id":"st1","name":"long","effects":[)";
  for (int i = 0; i < 100000; ++i) {
    if (i) text += ',';
    // Every tenth effect carries values and a reaction (kept light so the
    // test stays quick under the sanitizers).
    if (i % 10 == 0)
      text += R"({"kind":"k)" + std::to_string(i % 117) +
              R"(","params":{"a":0.5},"react":[{"src":"bass","param":"a","amt":1}]})";
    else
      text += R"({"kind":"k)" + std::to_string(i % 117) + R"("})";
  }
  const std::string good = text + "]}";
  const StyleDef s = ptest::read_ok<StyleDef>(good);
  ASSERT_EQ(s.effects.size(), 100000u);
  // The last index is 99999, and 99999 - 854 * 117 = 81.
  EXPECT_EQ(s.effects.back().kind, "k81");
  EXPECT_EQ(s.effects[99990].react.size(), 1u);
  std::string out;
  s.to_json(out);
  auto back = StyleDef::from_json(out);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(*back == s);
  auto bad = StyleDef::from_json(text + R"(,{"kind":"k","react":[{"src":"bass","param":"a"}]}]})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(ptest::strip_position(bad.error()), "missing field `amt`");
}

}  // namespace
