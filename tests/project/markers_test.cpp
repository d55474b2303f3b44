// Song markers: omissions, the three meanings of a change's style, and the
// readers' refusals.
#include <gtest/gtest.h>

#include <regex>

#include "core/json/record.h"
#include "project/markers.h"
#include "support.h"

namespace json = core::json;
using project::Declencheur;
using project::Morceau;

namespace {

using ptest::strip_position;

// Pins the exact text, then reads it back through text and tree.
TEST(Markers, GoldenText) {
  project::Reperes r;
  // Inserted before "a" but written after it: songs come out in key order, not in insertion order.
  r["b0c1"] = Morceau{"chanson.mp3", {12.5f, 30.0f}, {61.25f},
                      {Declencheur{12.5f, "s3", std::nullopt}, Declencheur{40.0f, std::nullopt, ""},
                       Declencheur{41.0f, "s4", "st2"}}};
  r["a"] = Morceau{"vide.mp3", {}, {}, {}};
  // Empty lists and unset members leave no trace: "a" keeps only its name, and the change at 12.5
  // has no style. The change at 40.0 does write its empty style, because an empty string and an
  // absent style mean different things.
  EXPECT_EQ(json::to_text(r),
            "{\n"
            "  \"a\": {\n"
            "    \"nom\": \"vide.mp3\"\n"
            "  },\n"
            "  \"b0c1\": {\n"
            "    \"nom\": \"chanson.mp3\",\n"
            "    \"ajouts\": [\n"
            "      12.5,\n"
            "      30.0\n"
            "    ],\n"
            "    \"retraits\": [\n"
            "      61.25\n"
            "    ],\n"
            "    \"declencheurs\": [\n"
            "      {\n"
            "        \"t\": 12.5,\n"
            "        \"scene\": \"s3\"\n"
            "      },\n"
            "      {\n"
            "        \"t\": 40.0,\n"
            "        \"style\": \"\"\n"
            "      },\n"
            "      {\n"
            "        \"t\": 41.0,\n"
            "        \"scene\": \"s4\",\n"
            "        \"style\": \"st2\"\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
  // The direct writer and the tree writer must both give text that reads back to the same songs.
  for (const std::string& text : {json::to_text(r), json::to_text(json::to_tree(r))}) {
    auto back = json::from_text<project::Reperes>(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, r);
  }
  auto tree = json::from_tree<project::Reperes>(json::to_tree(r));
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(*tree, r);
}

TEST(Markers, ReadingTable) {
  struct Row {
    const char* in;
    Morceau expected;
  };
  // Rows cover absent keys, explicit nulls, unknown keys and the positional form. In an array the
  // members follow in the order t, scene, style and may stop early: [2,"s1"] has no style, while
  // [3,null,"st1"] needs the null to skip the scene.
  const Row rows[] = {
      {"{}", Morceau{}},
      {R"({"declencheurs":[{"t":12.5}]})", Morceau{"", {}, {}, {Declencheur{12.5f, {}, {}}}}},
      {R"({"declencheurs":[{"t":30,"style":null,"scene":null}]})", Morceau{"", {}, {}, {Declencheur{30.0f, {}, {}}}}},
      {R"({"declencheurs":[{"style":"","t":1}]})", Morceau{"", {}, {}, {Declencheur{1.0f, {}, ""}}}},
      {R"({"declencheurs":[[2,"s1"],[3,null,"st1"]]})",
       Morceau{"", {}, {}, {Declencheur{2.0f, "s1", {}}, Declencheur{3.0f, {}, "st1"}}}},
      {R"({"nom":"x","ajouts":[1,2.5],"retraits":[-0.5],"autre":{"a":[]}})", Morceau{"x", {1.0f, 2.5f}, {-0.5f}, {}}},
      {R"(["x",[1]])", Morceau{"x", {1.0f}, {}, {}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    auto t = Morceau::from_json(r.in);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(*t, r.expected);
    // The same input goes through the tree reader, so that the two readers cannot drift apart on
    // what they accept.
    auto v = Morceau::from_value(*json::parse(r.in));
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(*v, r.expected);
  }
  // Written back: a style set to "" stays, an absent one is left out.
  std::string out;
  Morceau{"", {}, {}, {Declencheur{1.0f, {}, ""}, Declencheur{2.0f, {}, {}}}}.to_json(out);
  EXPECT_NE(out.find("\"style\": \"\""), std::string::npos);
  // The search restarts one character past the first hit. Finding nothing more proves that the
  // second change, which has no style, wrote none.
  EXPECT_EQ(out.find("\"style\"", out.find("\"style\"") + 1), std::string::npos);
  // Repeated song keys in a tree keep the last entry.
  auto last = json::from_tree<project::Reperes>(*json::parse(R"({"k":{"nom":"a"},"k":{"nom":"b"}})"));
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->at("k").nom, "b");
}

TEST(Markers, Refusals) {
  struct Row {
    const char* in;
    const char* message;
  };
  // Wording is part of the contract here: each message is compared whole, apart from the position.
  const Row rows[] = {
      {R"({"declencheurs":[{"scene":"s1"}]})", "missing field `t`"},
      {R"({"declencheurs":[{"t":"1"}]})", R"(invalid type: string "1", expected f32)"},
      {R"({"declencheurs":[{"t":1,"scene":3}]})", "invalid type: integer `3`, expected a string"},
      {R"({"declencheurs":[[]]})", "invalid length 0, expected struct Declencheur with 3 elements"},
      {R"({"ajouts":[1,"2"]})", R"(invalid type: string "2", expected f32)"},
      {R"({"retraits":{}})", "invalid type: map, expected a sequence"},
      {R"({"nom":null})", "invalid type: null, expected a string"},
      {"3", "invalid type: integer `3`, expected struct Morceau"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    auto t = Morceau::from_json(r.in);
    ASSERT_FALSE(t.ok());
    // The text reader adds a position to its message, which is removed before comparing; the tree
    // reader has none to give, so its message is compared as it is.
    EXPECT_EQ(strip_position(t.error()), r.message);
    auto v = Morceau::from_value(*json::parse(r.in));
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error(), r.message);
  }
  // Four members fill the record, so a fifth element is refused instead of ignored.
  EXPECT_EQ(strip_position(Morceau::from_json(R"(["x",[],[],[],1])").error()), "trailing characters");
}

}  // namespace

namespace {

// Many markers: one song with ten thousand of each, and ten thousand songs.
TEST(Markers, TenThousand) {
  // The text is put together by hand, so the reader faces input that its own writer did not
  // format.
  std::string text = R"({"nom":"long.mp3","ajouts":[)";
  for (int i = 0; i < 10000; ++i) text += (i ? "," : "") + std::to_string(i) + ".5";
  text += R"(],"retraits":[)";
  for (int i = 0; i < 10000; ++i) text += (i ? "," : "") + std::to_string(i);
  text += R"(],"declencheurs":[)";
  for (int i = 0; i < 10000; ++i)
    text += (i ? std::string(",") : std::string()) + R"({"t":)" + std::to_string(i) + R"(,"scene":"s)" +
            std::to_string(i) + R"(","style":""})";
  text += "]}";
  auto m = Morceau::from_json(text);
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->ajouts.size(), 10000u);
  // Every value up to 9999.5 is exact in a 32-bit float, so plain equality holds.
  EXPECT_EQ(m->ajouts.back(), 9999.5f);
  EXPECT_EQ(m->retraits.size(), 10000u);
  ASSERT_EQ(m->declencheurs.size(), 10000u);
  EXPECT_EQ(m->declencheurs.back().scene, "s9999");
  EXPECT_EQ(m->declencheurs.back().style, "");
  auto v = Morceau::from_value(*json::parse(text));
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, *m);
  std::string out;
  m->to_json(out);
  auto back = Morceau::from_json(out);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, *m);
  // One change without its time fails the whole entry.
  const std::string broken = text.substr(0, text.size() - 2) + R"(,{"scene":"s1"}]})";
  auto bad = Morceau::from_json(broken);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(strip_position(bad.error()), "missing field `t`");

  // The same size spread the other way: many keys, each with a single marker.
  project::Reperes songs;
  for (int i = 0; i < 10000; ++i) songs["k" + std::to_string(i)] = Morceau{"m", {1.0f}, {}, {}};
  const std::string all = json::to_text(songs);
  auto read = json::from_text<project::Reperes>(all);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, songs);
  // The tree route must carry all the songs as well.
  auto tree = json::from_tree<project::Reperes>(json::to_tree(songs));
  ASSERT_TRUE(tree.ok());
  EXPECT_EQ(*tree, songs);
}

}  // namespace
