#include <gtest/gtest.h>

#include "project/binding.h"
#include "project/palette.h"
#include "project/record_ids.h"
#include "support.h"

namespace json = core::json;
using namespace project;

namespace {

TEST(Binding, GoldenAndDefaults) {
  const Assoc a{ctl::Cc{1, 7, "nanoKONTROL2"}, "son/sens", 0.25f, 0.75f, false, true};
  EXPECT_EQ(json::to_text(a),
            "{\n  \"ctl\": {\n    \"type\": \"Cc\",\n    \"canal\": 1,\n    \"num\": 7,\n"
            "    \"appareil\": \"nanoKONTROL2\"\n  },\n  \"chemin\": \"son/sens\",\n  \"min\": 0.25,\n"
            "  \"max\": 0.75,\n  \"tenu\": false,\n  \"relatif\": true\n}");
  ptest::round_trips(a);
  const Assoc nameless{ctl::Note{2, 60, ""}, "live/auto"};
  EXPECT_EQ(json::to_text(nameless).find("appareil"), std::string::npos);
  ptest::round_trips(nameless);
  EXPECT_EQ(ptest::read_ok<Assoc>(R"({"ctl":{"type":"Touche","nom":"KeyA"},"chemin":"live/suivant"})"),
            (Assoc{ctl::Touche{"KeyA"}, "live/suivant", 0.0f, 1.0f, false, false}));
  EXPECT_EQ(ptest::read_ok<Assoc>(R"({"ctl":{"num":3,"canal":0,"type":"Note"},"chemin":"x","max":2})").max, 2.0f);
  EXPECT_EQ(ptest::read_ok<Assoc>(R"([["Touche","Space"],"x"])").ctl, Ctl(ctl::Touche{"Space"}));
}

TEST(Binding, Refusals) {
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Pad","num":1},"chemin":"x"})",
                           "unknown variant `Pad`, expected one of `Cc`, `Note`, `Touche`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"cc","canal":1,"num":1},"chemin":"x"})",
                           "unknown variant `cc`, expected one of `Cc`, `Note`, `Touche`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Cc","canal":300,"num":1},"chemin":"x"})",
                           "invalid value: integer `300`, expected u8");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Cc","num":1},"chemin":"x"})", "missing field `canal`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Touche"},"chemin":"x"})", "missing field `nom`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Touche","nom":"A"}})", "missing field `chemin`");
  ptest::read_fails<Assoc>(R"({"chemin":"x"})", "missing field `ctl`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":2,"nom":"A"},"chemin":"x"})",
                           "invalid type: integer `2`, expected variant identifier");
  ptest::read_fails<Assoc>(R"([["Touche","A"]])", "invalid length 1, expected struct Assoc with 6 elements");
}

TEST(Palette, FavouriteWrittenOnlyWhenTrue) {
  const PaletteDef fav{"defaut-0", "Nuit", {"#07071a", "#FF00aa", "rouge"}, true};
  EXPECT_EQ(json::to_text(fav),
            "{\n  \"id\": \"defaut-0\",\n  \"nom\": \"Nuit\",\n  \"couleurs\": [\n    \"#07071a\",\n"
            "    \"#FF00aa\",\n    \"rouge\"\n  ],\n  \"favori\": true\n}");
  PaletteDef plain = fav;
  plain.favori = false;
  EXPECT_EQ(json::to_text(plain).find("favori"), std::string::npos);
  EXPECT_EQ(json::to_tree(plain).find("favori"), nullptr);
  ptest::round_trips(fav);
  ptest::round_trips(plain);
  EXPECT_EQ(ptest::read_ok<PaletteDef>(R"(["p","n",["#1","#2","#3"]])").favori, false);
  ptest::read_fails<PaletteDef>(R"({"id":"p","nom":"n","couleurs":["#1","#2"]})",
                                "invalid length 2, expected an array of length 3");
  ptest::read_fails<PaletteDef>(R"({"id":"p","nom":"n","couleurs":["#1","#2",3]})",
                                "invalid type: integer `3`, expected a string");
  ptest::read_fails<PaletteDef>(R"({"id":"p","couleurs":["#1","#2","#3"]})", "missing field `nom`");
}

TEST(RecordIds, Grammar) {
  struct Row {
    const char* id;
    const char* prefix;
    bool ok;
  };
  const Row rows[] = {
      {"stm1z", "stm", true}, {"s0", "s", true},         {"h10", "h", true},
      {"stm", "stm", false},  {"stm1Z", "stm", false},   {"stm../x", "stm", false},
      {"stm1/", "stm", false}, {"st1", "stm", false},    {"", "s", false},
      {"stm1\\x", "stm", false}, {"stm12345678901234", "stm", false}, {"c-1", "c", false},
  };
  for (const Row& r : rows) EXPECT_EQ(id_matches(r.id, r.prefix), r.ok) << r.id;
}

}  // namespace
