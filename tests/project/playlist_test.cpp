/*
 * Checks how playlists and show settings are written as JSON and read back. Golden texts fix the
 * member order, the defaults and what is left out, while the readers are tried with missing keys,
 * nulls, positional arrays and wrong types. Settings are more lenient than playlists: an unknown
 * choice name falls back to a default, and three older keys are still read but no longer written.
 */
#include "project/playlist.h"

#include <gtest/gtest.h>

#include "support.h"

namespace json = core::json;
using namespace project;

namespace {

// An unset style is written as null, whereas an unset habillage and an empty habillages list
// disappear.
TEST(Playlist, GoldenAndOmissions) {
  PlaylistDef p{"p1", "Soirée", {"s1", "s2"}, {"st1"}, std::nullopt, {}, std::nullopt};
  EXPECT_EQ(json::to_text(p),
            "{\n  \"id\": \"p1\",\n  \"name\": \"Soirée\",\n  \"scenes\": [\n    \"s1\",\n    \"s2\"\n  ],\n"
            "  \"styles\": [\n    \"st1\"\n  ],\n  \"style\": null\n}");
  p.style = "st1";
  p.habillages = {"h1"};
  p.habillage = "h1";
  EXPECT_EQ(json::to_text(p),
            "{\n  \"id\": \"p1\",\n  \"name\": \"Soirée\",\n  \"scenes\": [\n    \"s1\",\n    \"s2\"\n  ],\n"
            "  \"styles\": [\n    \"st1\"\n  ],\n  \"style\": \"st1\",\n  \"habillages\": [\n    \"h1\"\n  ],\n"
            "  \"habillage\": \"h1\"\n}");
  // Done while every member is filled, so that a member lost by either the writer or the reader
  // shows up.
  ptest::round_trips(p);
  // Only the name is required; the id falls back to an empty string.
  EXPECT_EQ(ptest::read_ok<PlaylistDef>(R"({"name":"x"})"), (PlaylistDef{"", "x", {}, {}, {}, {}, {}}));
  // "style": null and the key left out both read as none; none is written
  // as null, while a dressing of none leaves "habillage" out.
  const PlaylistDef nulls =
      ptest::read_ok<PlaylistDef>(R"({"name":"x","style":null,"habillage":null,"habillages":[]})");
  EXPECT_EQ(nulls, (PlaylistDef{"", "x", {}, {}, {}, {}, {}}));
  EXPECT_EQ(json::to_text(nulls),
            "{\n  \"id\": \"\",\n  \"name\": \"x\",\n  \"scenes\": [],\n  \"styles\": [],\n  \"style\": null\n}");
  // The tree must follow the same omission rules as the text: a null node for style, no node at
  // all for the other two.
  const core::json::Value tree = nulls.to_value();
  ASSERT_NE(tree.find("style"), nullptr);
  EXPECT_TRUE(tree.find("style")->is_null());
  EXPECT_EQ(tree.find("habillage"), nullptr);
  EXPECT_EQ(tree.find("habillages"), nullptr);
  // A positional record may stop early: this one ends after the scenes and the remaining members
  // take their defaults.
  EXPECT_EQ(ptest::read_ok<PlaylistDef>(R"(["p2","y",["s1"]])").scenes, std::vector<std::string>{"s1"});
  ptest::read_fails<PlaylistDef>(R"({"id":"p1"})", "missing field `name`");
  ptest::read_fails<PlaylistDef>(R"({"name":"x","scenes":[1]})", "invalid type: integer `1`, expected a string");
  ptest::read_fails<PlaylistDef>(R"({"name":"x","style":2})", "invalid type: integer `2`, expected a string");
  // An empty array does not reach the name, so the error speaks of length instead of a missing
  // field.
  ptest::read_fails<PlaylistDef>("[]", "invalid length 0, expected struct PlaylistDef with 7 elements");
}

TEST(ShowSettings, DefaultsAndGolden) {
  const ShowSettings d = ptest::read_ok<ShowSettings>("{}");
  EXPECT_EQ(d, ShowSettings{});
  // Checked apart from the comparison with ShowSettings{}, which would still hold if a default
  // changed on both sides.
  EXPECT_EQ(d.sens, 1.2f);
  EXPECT_EQ(d.reactivite, 1);
  EXPECT_EQ(d.ordre, Ordre::Aleatoire);
  EXPECT_EQ(json::to_text(d),
            "{\n  \"sens\": 1.2,\n  \"smooth\": 0.55,\n  \"amp\": 1.0,\n  \"auto\": false,\n"
            "  \"comparaison\": 2.0,\n  \"caler_beat\": false,\n  \"reactivite\": 1,\n  \"duree_auto\": true,\n"
            "  \"details\": false,\n  \"silence\": \"garder\",\n  \"min_gap\": 8.0,\n  \"max_gap\": 40.0,\n"
            "  \"minuterie\": true,\n  \"ordre\": \"aleatoire\",\n  \"fade\": 0.8,\n  \"transition\": \"fondu\",\n"
            "  \"effets_auto\": \"non\",\n  \"effets_ordre\": \"aleatoire\",\n  \"effets_aucun\": false,\n"
            "  \"effets_ecart\": 8.0\n}");
  // Matches the twenty members of the text above; bloom, exposure and lamps are absent from the
  // tree too.
  EXPECT_EQ(json::to_tree(d).if_object()->size(), 20u);
}

TEST(ShowSettings, TolerantNamesAndOlderKeys) {
  struct Row {
    const char* in;
    std::function<bool(const ShowSettings&)> check;
    const char* written;  // member expected in the output
  };
  // Each row gives an input, a test on the value read and the member expected when it is written
  // again. Names match by exact case: "NOIR" is unknown, so it reads as Fondu and is saved as
  // "fondu", and the original spelling is lost.
  const Row rows[] = {
      {R"({"transition":"noir"})", [](auto& s) { return s.transition == Transition::Noir; }, "\"transition\": \"noir\""},
      {R"({"transition":"NOIR"})", [](auto& s) { return s.transition == Transition::Fondu; }, "\"transition\": \"fondu\""},
      {R"({"ordre":"hasard"})", [](auto& s) { return s.ordre == Ordre::Aleatoire; }, "\"ordre\": \"aleatoire\""},
      {R"({"ordre":""})", [](auto& s) { return s.ordre == Ordre::Aleatoire; }, "\"ordre\": \"aleatoire\""},
      {R"({"ordre":"ordre"})", [](auto& s) { return s.ordre == Ordre::Ordre; }, "\"ordre\": \"ordre\""},
      {R"({"effets_ordre":"ordre"})", [](auto& s) { return s.effets_ordre == Ordre::Ordre; }, "\"effets_ordre\": \"ordre\""},
      {R"({"silence":"noir"})", [](auto& s) { return s.silence == Silence::Noir; }, "\"silence\": \"noir\""},
      {R"({"silence":"assombrir"})", [](auto& s) { return s.silence == Silence::Assombrir; }, "\"silence\": \"assombrir\""},
      {R"({"silence":"sombre"})", [](auto& s) { return s.silence == Silence::Garder; }, "\"silence\": \"garder\""},
      {R"({"effets_auto":"seul"})", [](auto& s) { return s.effets_auto == EffetsAuto::Seul; }, "\"effets_auto\": \"seul\""},
      {R"({"effets_auto":"Scene"})", [](auto& s) { return s.effets_auto == EffetsAuto::Non; }, "\"effets_auto\": \"non\""},
      {R"({"reactivite":5})", [](auto& s) { return s.reactivite == 5; }, "\"reactivite\": 5"},
      {R"({"bloom":0.5,"exposure":1,"lamps":2,"sens":2})",
       [](auto& s) { return s.bloom == 0.5f && s.exposure == 1.0f && s.lamps == 2.0f && s.sens == 2.0f; },
       "\"sens\": 2.0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    const ShowSettings s = ptest::read_ok<ShowSettings>(r.in);
    EXPECT_TRUE(r.check(s));
    const std::string out = json::to_text(s);
    EXPECT_NE(out.find(r.written), std::string::npos) << out;
    // The older keys must not come back in the output, even in the row that set them.
    for (const char* old : {"bloom", "exposure", "lamps"}) EXPECT_EQ(out.find(old), std::string::npos);
  }
  ptest::read_fails<ShowSettings>(R"({"sens":"x"})", R"(invalid type: string "x", expected f32)");
  // Leniency covers unknown names only; a value of the wrong JSON type still fails the read.
  ptest::read_fails<ShowSettings>(R"({"transition":1})", "invalid type: integer `1`, expected a string");
  // 256 is one past the largest u8; it is refused, not wrapped to 0.
  ptest::read_fails<ShowSettings>(R"({"reactivite":256})", "invalid value: integer `256`, expected u8");
  ptest::read_fails<ShowSettings>(R"({"reactivite":1.5})", "invalid type: floating point `1.5`, expected u8");
  ptest::read_fails<ShowSettings>(R"({"auto":"oui"})", R"(invalid type: string "oui", expected a boolean)");
  // Positional: the older keys stand in the fourth to sixth places.
  const ShowSettings p = ptest::read_ok<ShowSettings>("[1, 0.5, 2, 9, 9, 9, true]");
  EXPECT_EQ(p.amp, 2.0f);
  EXPECT_EQ(p.lamps, 9.0f);
  EXPECT_TRUE(p.auto_);
}

}  // namespace
