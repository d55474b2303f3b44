#include "project/habillage.h"

#include <gtest/gtest.h>

#include "support.h"

namespace json = core::json;
using namespace project;

namespace {

TEST(TextStyle, DefaultsGoldenAndRefusals) {
  const Style d = ptest::read_ok<Style>("{}");
  EXPECT_EQ(d, Style{});
  EXPECT_EQ(json::to_text(d),
            "{\n  \"police\": \"\",\n  \"gras\": false,\n  \"italique\": false,\n  \"couleur\": [\n    255,\n"
            "    255,\n    255\n  ],\n  \"alignement\": 1,\n  \"interligne\": 1.0,\n  \"interlettrage\": 0.0,\n"
            "  \"contour\": 0.0,\n  \"contour_couleur\": [\n    0,\n    0,\n    0\n  ],\n  \"ombre\": 0.0,\n"
            "  \"ombre_flou\": 0.0,\n  \"ombre_couleur\": [\n    0,\n    0,\n    0\n  ],\n  \"bandeau\": false,\n"
            "  \"bandeau_couleur\": [\n    0,\n    0,\n    0\n  ],\n  \"bandeau_opacite\": 0.6,\n"
            "  \"bandeau_marge\": 0.25\n}");
  Style gras;
  gras.gras = true;
  EXPECT_EQ(ptest::read_ok<Style>(R"({"gras":true,"inconnu":{"x":[1]}})"), gras);
  EXPECT_EQ(ptest::read_ok<Style>(R"({"interligne":2})").interligne, 2.0f);
  ptest::read_fails<Style>(R"({"alignement":1.0})", "invalid type: floating point `1.0`, expected u8");
  ptest::read_fails<Style>(R"({"alignement":300})", "invalid value: integer `300`, expected u8");
  ptest::read_fails<Style>(R"({"couleur":[1,2,3,4]})", "invalid length 4, expected an array of length 3");
  ptest::read_fails<Style>(R"({"couleur":[1,256,3]})", "invalid value: integer `256`, expected u8");
  ptest::read_fails<Style>(R"({"couleur":"#ffffff"})", R"(invalid type: string "#ffffff", expected an array of length 3)");
  EXPECT_EQ(Style::field_index("police"), 0);
  EXPECT_EQ(Style::field_index("bandeau_marge"), 15);
  EXPECT_EQ(Style::field_index("Police"), 16);
}

Habillage sample() {
  Habillage h;
  h.id = "h1";
  h.name = "Titres";
  h.calques.push_back(Calque{"c1", "Logo", true, sorte::Image{EffectDef{"image", true, {}, {}, "logo.png", {}}}});
  h.calques.push_back(Calque{"c2", "Titre", false, sorte::Texte{"Bonjour\nà tous", Style{}, EffectDef{"image"}}});
  return h;
}

TEST(Dressing, GoldenAndRoundTrip) {
  const std::string text = json::to_text(sample());
  EXPECT_EQ(text.rfind("{\n  \"id\": \"h1\",\n  \"name\": \"Titres\",\n  \"calques\": [\n    {\n      \"id\": \"c1\",\n"
            "      \"nom\": \"Logo\",\n      \"visible\": true,\n      \"sorte\": {\n        \"type\": \"Image\",\n"
            "        \"effet\": {\n", 0), 0u) << text;
  EXPECT_NE(text.find("\"sorte\": {\n        \"type\": \"Texte\",\n        \"texte\": \"Bonjour\\nà tous\",\n"
                      "        \"style\": {\n          \"police\": \"\","),
            std::string::npos);
  ptest::round_trips(sample());
  const Habillage empty = ptest::read_ok<Habillage>("{}");
  EXPECT_EQ(empty, Habillage{});
  EXPECT_EQ(json::to_text(empty), "{\n  \"calques\": []\n}");
  const Habillage anon = ptest::read_ok<Habillage>(R"({"calques":[{"nom":"n","sorte":{"type":"Image","effet":{"kind":"image"}}}]})");
  EXPECT_TRUE(anon.calques[0].visible);
  EXPECT_NE(json::to_text(anon).find("\"id\": \"\""), std::string::npos);
}

TEST(Dressing, LayerKinds) {
  // "type" after the other members reads like "type" first.
  const Calque late = ptest::read_ok<Calque>(
      R"({"nom":"t","sorte":{"texte":"x","style":{},"effet":{"kind":"image"},"type":"Texte"}})");
  ASSERT_TRUE(std::holds_alternative<sorte::Texte>(late.sorte));
  EXPECT_EQ(std::get<sorte::Texte>(late.sorte).style, Style{});
  // Unknown kinds keep their name and members and write them back after "type".
  for (const char* kind : {"Video", "image", "", "Inconnu"}) {
    SCOPED_TRACE(kind);
    const std::string in = std::string(R"({"id":"c9","nom":"n","visible":false,"sorte":{"z":1,"type":")") + kind +
                           R"(","a":{"b":[true]}}})";
    const Calque c = ptest::read_ok<Calque>(in);
    const auto* u = std::get_if<sorte::Inconnu>(&c.sorte);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type, kind);
    EXPECT_EQ(u->members.size(), 2u);
    EXPECT_FALSE(c.visible);
    EXPECT_NE(json::to_text(c).find(std::string("\"sorte\": {\n    \"type\": \"") + kind +
                                    "\",\n    \"a\": {\n      \"b\": [\n        true\n      ]\n    },\n    \"z\": 1\n  }"),
              std::string::npos)
        << json::to_text(c);
    ptest::round_trips(c);
  }
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"effet":{"kind":"image"}}})", "missing field `type`");
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"type":1}})", "invalid type: integer `1`, expected variant identifier");
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"type":"Image"}})", "missing field `effet`");
  ptest::read_fails<Calque>(R"({"nom":"n","sorte":{"type":"Texte","texte":"x","effet":{"kind":"image"}}})",
                            "missing field `style`");
  ptest::read_fails<Calque>(R"({"nom":"n"})", "missing field `sorte`");
  ptest::read_fails<Calque>(R"({"sorte":{"type":"Image","effet":{"kind":"i"}}})", "missing field `nom`");
  ptest::read_fails<Habillage>(R"({"calques":[{"nom":"n","sorte":{"type":"Texte","texte":"x","style":{"gras":1},"effet":{"kind":"i"}}}]})",
                               "invalid type: integer `1`, expected a boolean");
  auto dup = Calque::from_json(R"({"nom":"n","sorte":{"type":"Image","type":"Texte"}})");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(ptest::strip_position(dup.error()), "duplicate field `type`");
}

}  // namespace
