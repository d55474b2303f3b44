/*
 * Pins the JSON form of controller bindings and palettes, the reading of colour texts and the
 * grammar of record ids. Records are written and compared with golden text, then sent through
 * ptest::round_trips; literals go to ptest::read_ok or ptest::read_fails, which are given the
 * expected message in full. Key order, indentation, number format, defaults and error wording are
 * therefore all fixed by these cases. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/commun.h"
#include "project/binding.h"
#include "project/palette.h"
#include "project/record_ids.h"
#include "support.h"

namespace json = core::json;
using namespace project;

namespace {

TEST(Binding, GoldenAndDefaults) {
  const Assoc a{ctl::Cc{1, 7, "Table de mixage"}, "son/sens", 0.25f, 0.75f, false, true};
  EXPECT_EQ(json::to_text(a),
            "{\n  \"ctl\": {\n    \"type\": \"Cc\",\n    \"canal\": 1,\n    \"num\": 7,\n"
            "    \"appareil\": \"Table de mixage\"\n  },\n  \"chemin\": \"son/sens\",\n  \"min\": 0.25,\n"
            "  \"max\": 0.75,\n  \"tenu\": false,\n  \"relatif\": true\n}");
  ptest::round_trips(a);
  const Assoc nameless{ctl::Note{2, 60, ""}, "live/auto"};
  // An empty device name is left out of the text altogether; the key must be absent, not present
  // with an empty value.
  EXPECT_EQ(json::to_text(nameless).find("appareil"), std::string::npos);
  ptest::round_trips(nameless);
  // Members that follow "chemin" may be missing: min reads as 0, max as 1, and both flags as
  // false.
  EXPECT_EQ(ptest::read_ok<Assoc>(R"({"ctl":{"type":"Touche","nom":"KeyA"},"chemin":"live/suivant"})"),
            (Assoc{ctl::Touche{"KeyA"}, "live/suivant", 0.0f, 1.0f, false, false}));
  // The tag may come last in its object, and reading does not clamp max to 1: 2 stays 2.
  EXPECT_EQ(ptest::read_ok<Assoc>(R"({"ctl":{"num":3,"canal":0,"type":"Note"},"chemin":"x","max":2})").max, 2.0f);
  // Records also read from arrays, values in member order and the tag first in the inner one. Two
  // values are enough here because the other four have defaults.
  EXPECT_EQ(ptest::read_ok<Assoc>(R"([["Touche","Space"],"x"])").ctl, Ctl(ctl::Touche{"Space"}));
}

TEST(Binding, Refusals) {
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Pad","num":1},"chemin":"x"})",
                           "unknown variant `Pad`, expected one of `Cc`, `Note`, `Touche`");
  // Variant names are compared with their case, so "cc" is as unknown as "Pad".
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"cc","canal":1,"num":1},"chemin":"x"})",
                           "unknown variant `cc`, expected one of `Cc`, `Note`, `Touche`");
  // Channel and number are read as unsigned 8-bit integers. 300 is refused; wrapping it would
  // silently give 44.
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Cc","canal":300,"num":1},"chemin":"x"})",
                           "invalid value: integer `300`, expected u8");
  // Unlike min or max, a variant's own members such as "canal" and "nom" have no default.
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Cc","num":1},"chemin":"x"})", "missing field `canal`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Touche"},"chemin":"x"})", "missing field `nom`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Touche","nom":"A"}})", "missing field `chemin`");
  ptest::read_fails<Assoc>(R"({"chemin":"x"})", "missing field `ctl`");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":2,"nom":"A"},"chemin":"x"})",
                           "invalid type: integer `2`, expected variant identifier");
  // One value is too short because "chemin" is required, although the message quotes the full
  // count of 6.
  ptest::read_fails<Assoc>(R"([["Touche","A"]])", "invalid length 1, expected struct Assoc with 6 elements");
}

TEST(Palette, FavouriteWrittenOnlyWhenTrue) {
  const PaletteDef fav{"defaut-0", "Nuit", {"#07071a", "#FF00aa", "rouge"}, true};
  EXPECT_EQ(json::to_text(fav),
            "{\n  \"id\": \"defaut-0\",\n  \"nom\": \"Nuit\",\n  \"couleurs\": [\n    \"#07071a\",\n"
            "    \"#FF00aa\",\n    \"rouge\"\n  ],\n  \"favori\": true\n}");
  PaletteDef plain = fav;
  plain.favori = false;
  // Text and tree are separate outputs, so the missing key is checked in both.
  EXPECT_EQ(json::to_text(plain).find("favori"), std::string::npos);
  EXPECT_EQ(json::to_tree(plain).find("favori"), nullptr);
  ptest::round_trips(fav);
  ptest::round_trips(plain);
  // A missing flag reads as false, which is what lets the writer drop it without losing anything.
  EXPECT_EQ(ptest::read_ok<PaletteDef>(R"(["p","n",["#1","#2","#3"]])").favori, false);
  // Exactly three colours are required; a shorter list is refused and not padded.
  ptest::read_fails<PaletteDef>(R"({"id":"p","nom":"n","couleurs":["#1","#2"]})",
                                "invalid length 2, expected an array of length 3");
  ptest::read_fails<PaletteDef>(R"({"id":"p","nom":"n","couleurs":["#1","#2",3]})",
                                "invalid type: integer `3`, expected a string");
  ptest::read_fails<PaletteDef>(R"({"id":"p","couleurs":["#1","#2","#3"]})", "missing field `nom`");
}

TEST(Binding, GoldenNoteAndKey) {
  // Whole floats keep a decimal in the text, 0.0 and 1.0, so they stay floating point when read
  // again.
  const Assoc note{ctl::Note{16, 127, "Clavier USB"}, "live/suivant", 0.0f, 1.0f, true, false};
  EXPECT_EQ(json::to_text(note),
            "{\n  \"ctl\": {\n    \"type\": \"Note\",\n    \"canal\": 16,\n    \"num\": 127,\n"
            "    \"appareil\": \"Clavier USB\"\n  },\n  \"chemin\": \"live/suivant\",\n  \"min\": 0.0,\n"
            "  \"max\": 1.0,\n  \"tenu\": true,\n  \"relatif\": false\n}");
  // Only the key and the path are given, yet the text carries the four defaulted members too.
  const Assoc key{ctl::Touche{"KeyA"}, "live/auto"};
  EXPECT_EQ(json::to_text(key),
            "{\n  \"ctl\": {\n    \"type\": \"Touche\",\n    \"nom\": \"KeyA\"\n  },\n"
            "  \"chemin\": \"live/auto\",\n  \"min\": 0.0,\n  \"max\": 1.0,\n  \"tenu\": false,\n"
            "  \"relatif\": false\n}");
  ptest::round_trips(note);
  ptest::round_trips(key);
  // A controller learnt from a nameless input: no "appareil", read back empty;
  // a named input keeps its name through text and tree.
  const Assoc cc = ptest::read_ok<Assoc>(R"({"ctl":{"type":"Cc","canal":1,"num":2},"chemin":"x"})");
  EXPECT_EQ(std::get<ctl::Cc>(cc.ctl).appareil, "");
  EXPECT_EQ(json::to_tree(cc).find("ctl")->find("appareil"), nullptr);
  // 255 is accepted as a number: the bound is that of 8 bits, not the 127 of MIDI.
  const Assoc named = ptest::read_ok<Assoc>(R"({"ctl":{"appareil":"nanoPAD","type":"Cc","canal":0,"num":255},"chemin":"x"})");
  EXPECT_EQ(named.ctl, Ctl(ctl::Cc{0, 255, "nanoPAD"}));
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Note","canal":1,"num":-1},"chemin":"x"})",
                           "invalid value: integer `-1`, expected u8");
  // A float is refused for an integer member even when its value is whole.
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Note","canal":1.0,"num":1},"chemin":"x"})",
                           "invalid type: floating point `1.0`, expected u8");
  ptest::read_fails<Assoc>(R"({"ctl":{"type":"Touche","nom":"A"},"chemin":"x","min":"0"})",
                           R"(invalid type: string "0", expected f32)");
  // The second "chemin" does not replace the first: a repeated member is an error. The ASSERT
  // stops the test before error() is asked of a successful result, and the position is stripped so
  // that only the wording is compared.
  auto dup = Assoc::from_json(R"({"ctl":{"type":"Touche","nom":"A"},"chemin":"x","chemin":"y"})");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(ptest::strip_position(dup.error()), "duplicate field `chemin`");
}

// Colour texts of palettes, as the palette code reads them.
TEST(Palette, ColourTexts) {
  using commun::Rgb8;
  struct Row {
    const char* text;
    Rgb8 rgb;
  };
  // Leading "#" signs are dropped and the rest is read as one hexadecimal number whose low 24 bits
  // are the colour. "#ff" is 0x0000ff, so blue is 255; "#1ff0000" loses the bit above the 24 and
  // leaves red 255. Eight digits still fit, nine overflow and give black, and so does text that is
  // no plain number: a word, an inner space, a minus sign, nothing at all.
  const Row rows[] = {
      {"#07071a", {0x07, 0x07, 0x1a}}, {"#FF00AA", {0xff, 0x00, 0xaa}}, {"#ff00aa", {0xff, 0x00, 0xaa}},
      {"##ff0000", {0xff, 0, 0}},      {"ff0000", {0xff, 0, 0}},        {"#ff", {0, 0, 0xff}},
      {"rouge", {0, 0, 0}},            {"", {0, 0, 0}},                 {"#", {0, 0, 0}},
      {"#ff 00 00", {0, 0, 0}},        {"#1ff0000", {0xff, 0, 0}},       {"#ffffffff", {0xff, 0xff, 0xff}},
      {"#1ffffffff", {0, 0, 0}},       {"#-ff", {0, 0, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(commun::parse_hex_colour(r.text), r.rgb) << r.text;
  // Whatever the texts hold, the record keeps them as they are.
  const PaletteDef p = ptest::read_ok<PaletteDef>(R"({"id":"p","nom":"n","couleurs":["##ff0000","#ff","rouge"]})");
  EXPECT_EQ(p.couleurs, (std::array<std::string, 3>{"##ff0000", "#ff", "rouge"}));
}

// One "+" may stand before the digits ("+ff" is a blue of 255).
TEST(Palette, ColourTextWithPlusSign) {
  EXPECT_EQ(commun::parse_hex_colour("+ff"), (commun::Rgb8{0, 0, 0xff}));
  EXPECT_EQ(commun::parse_hex_colour("#+ff"), (commun::Rgb8{0, 0, 0xff}));
  // A second plus sign makes the text unreadable as a number, hence black.
  EXPECT_EQ(commun::parse_hex_colour("#++ff"), (commun::Rgb8{0, 0, 0}));
}

TEST(RecordIds, Grammar) {
  struct Row {
    const char* id;
    const char* prefix;
    bool ok;
  };
  // After the prefix comes at least one lower-case letter or digit, so "stm" alone fails, as does
  // the capital in "stm1Z". Dots, slashes, backslashes and dashes are refused, which keeps an
  // accepted id to a single path component. Length is bounded too: fourteen characters after "stm"
  // are too many.
  const Row rows[] = {
      {"stm1z", "stm", true}, {"s0", "s", true},         {"h10", "h", true},
      {"stm", "stm", false},  {"stm1Z", "stm", false},   {"stm../x", "stm", false},
      {"stm1/", "stm", false}, {"st1", "stm", false},    {"", "s", false},
      {"stm1\\x", "stm", false}, {"stm12345678901234", "stm", false}, {"c-1", "c", false},
  };
  for (const Row& r : rows) EXPECT_EQ(id_matches(r.id, r.prefix), r.ok) << r.id;
}

}  // namespace
