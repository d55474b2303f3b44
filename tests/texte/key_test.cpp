// Image keys: the compact style text, the number form, text keys of known
// texts and the path comparison of keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "texte/key.h"

namespace {

using project::Style;

// The whole text is compared, so a moved field, an added space or another float form fails here.
// Image keys are made from this text, and such a change would alter them too.
TEST(StyleJson, DefaultStyleIsWrittenCompactInDeclaredOrder) {
  EXPECT_EQ(texte::style_json(Style{}),
            R"({"police":"","gras":false,"italique":false,"couleur":[255,255,255],"alignement":1,)"
            R"("interligne":1.0,"interlettrage":0.0,"contour":0.0,"contour_couleur":[0,0,0],"ombre":0.0,)"
            R"("ombre_flou":0.0,"ombre_couleur":[0,0,0],"bandeau":false,"bandeau_couleur":[0,0,0],)"
            R"("bandeau_opacite":0.6,"bandeau_marge":0.25})");
  // The default is what an empty object reads to.
  auto read = Style::from_json("{}");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(texte::style_json(read.value()), texte::style_json(Style{}));
}

TEST(StyleJson, FamilyNamesAreEscaped) {
  struct Case {
    std::string police;
    const char* want;
  } cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"Fête €", "\"Fête €\""},
      {"\x7f", "\"\x7f\""},
  };
  for (const Case& c : cases) {
    Style s;
    s.police = c.police;
    const std::string json = texte::style_json(s);
    // The value starts at index 10, just after {"police": which is ten characters, and runs to the
    // comma before "gras". For the family \x7f the comma is found at 13, so three characters are
    // cut out: the byte between its two quotes.
    EXPECT_EQ(json.substr(10, json.find(",\"gras\"") - 10), c.want) << c.police;
  }
}

// Plain decimals are used from 1e-6 up to just under 1e13, and an exponent outside that range:
// 9.999999e12 is written out in full while 1e13 is not. A whole number gets ".0" in plain form but
// not in exponent form. NaN and both infinities become null, as JSON has no text for them.
TEST(KeyNumber, ShortestTextWithTheKeysExponentThresholds) {
  struct Case {
    float v;
    const char* want;
  } cases[] = {
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.25f, "0.25"},
      {0.6f, "0.6"},
      {0.05f, "0.05"},
      {1e13f, "1e13"},
      {1.5e-7f, "1.5e-7"},
      {9.999999e12f, "9999999000000.0"},
      {1e-6f, "0.000001"},
      {1.25e-6f, "0.00000125"},
      {-2.5e20f, "-2.5e20"},
      {123456.0f, "123456.0"},
      {3.4028235e38f, "3.4028235e38"},
      {1e-45f, "1e-45"},
      {std::nanf(""), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(texte::key_number(c.v), c.want) << c.want;
}

// These keys are pinned values: any change to the style text or to the hashing shows up here, even
// one that leaves keys distinct. The empty text has a key of its own like any other.
TEST(ImageKey, KnownTextsInTheDefaultStyle) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"Bonjour", "texte:2f6d02866e98baca"},
      {"Votre texte", "texte:d001c47a369e539b"},
      {"", "texte:d0e36664e7bb5055"},
      {"Fête de la musique", "texte:94ef8317b67d9590"},
  };
  for (const Case& c : cases) EXPECT_EQ(texte::image_key(c.text, Style{}), c.want) << c.text;
}

TEST(ImageKey, EveryStyleValueTakesPart) {
  Style spaced;
  spaced.interlettrage = 0.05f;
  EXPECT_EQ(texte::image_key("Bonjour", spaced), "texte:9752dea146dc5bf1");

  const std::string base = texte::image_key("Bonjour", Style{});
  // Each entry is the default style with one field changed, so the index printed on failure tells
  // which field no longer reaches the key. Entry 6 differs because NaN is written null where the
  // default margin is written 0.25.
  std::vector<Style> changed(8);
  changed[0].police = "x";
  changed[1].gras = true;
  changed[2].couleur[1] = 254;
  changed[3].alignement = 3;
  changed[4].ombre_flou = 0.01f;
  changed[5].bandeau = true;
  changed[6].bandeau_marge = std::nanf("");
  changed[7].contour_couleur[2] = 1;
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(texte::image_key("Bonjour", changed[i]), base) << i;
  // Text and style are kept apart in the hashed bytes.
  EXPECT_NE(texte::image_key("Bonjour ", Style{}), base);
  // Styles equal as numbers but written differently give different keys,
  // also one right after the other.
  Style zero, minus_zero;
  // -0.0f == 0.0f is true, yet the texts are "-0.0" and "0.0". Reusing the last key after
  // comparing floats with == would give one of these styles the other's key.
  minus_zero.contour = -0.0f;
  EXPECT_NE(texte::image_key("Bonjour", zero), texte::image_key("Bonjour", minus_zero));
  EXPECT_EQ(texte::image_key("Bonjour", zero), base);
  Style nan;
  // NaN never equals itself, but it is written null both times, so the key stays stable.
  nan.ombre = std::nanf("");
  EXPECT_EQ(texte::image_key("Bonjour", nan), texte::image_key("Bonjour", nan));
  // Pure: the same inputs, the same key.
  EXPECT_EQ(texte::image_key("Bonjour", Style{}), base);
}

TEST(ImageKey, IsATextKeyOfSixteenLowercaseHexDigits) {
  for (const char* t : {"a", "{heure}", "\xff\xfe broken", ""}) {
    const std::string k = texte::image_key(t, Style{});
    // Six characters for "texte:" and sixteen hex digits, also for text that is not valid UTF-8.
    ASSERT_EQ(k.size(), 22u);
    EXPECT_TRUE(texte::is_text_key(k));
    for (char c : k.substr(6)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << k;
  }
  EXPECT_FALSE(texte::is_text_key("text:0"));
  EXPECT_FALSE(texte::is_text_key("/img/texte:0"));
}

TEST(KeyComparison, PathsCompareComponentByComponent) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"a/b", "a\\b", true},
      {"a/b", "a//b", true},
      {"a\\\\b", "a/b", true},
      {"a/b/", "a/b", true},
      {"/x/y.png", "\\x\\y.png", true},
      {"//x", "/x", true},
      {"A/b", "a/b", false},
      {"/a", "a", false},
      {"a/b", "a/bc", false},
      {"ab", "a/b", false},
      {"", "", true},
      {"", "/", false},
      {"texte:00ff", "texte:00ff", true},
  };
  texte::KeyHash hash;
  for (const Case& c : cases) {
    EXPECT_EQ(texte::same_key(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(texte::same_key(c.b, c.a), c.same) << c.b << " " << c.a;
    if (c.same) {
      // Keys that compare equal must hash equal, or a hash set would look in the wrong bucket and
      // miss them. Unequal pairs are not checked, since two different keys may share a hash.
      EXPECT_EQ(hash(c.a), hash(c.b)) << c.a << " " << c.b;
      EXPECT_EQ(texte::canonical_key(c.a), texte::canonical_key(c.b));
    }
  }
  EXPECT_EQ(texte::canonical_key("a\\\\b//c/"), "a/b/c");
  EXPECT_EQ(texte::canonical_key("\\"), "/");

  std::unordered_set<std::string, texte::KeyHash, texte::KeyEq> keys;
  keys.insert("a/b");
  keys.insert("a\\b");
  keys.insert("a//b");
  keys.insert("A/b");
  // Three of the four inserts are spellings of a/b and collapse into one entry; A/b stays apart
  // because case counts.
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_NE(keys.find(std::string_view("a\\\\b")), keys.end());
}

}  // namespace
