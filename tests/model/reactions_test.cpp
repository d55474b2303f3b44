/*
 * Checks the reaction grammar in both directions: text is parsed into a list, written back in one
 * canonical form and parsed again. A bad piece is left out without losing its neighbours, and a
 * warning is logged when it has at least two words but no valid source or target. Other tests
 * cover how floats are written, how colours are read and how the default accent is chosen from the
 * project's scenes.
 */
#include "model/reactions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/log_capture.h"
#include "project/project.h"

namespace {

using model::parse_reactions;
using model::Reaction;
using model::reactions_text;

struct Row {
  std::string text;
  std::string canonical;  // reactions_text of the parsed list
  std::string warning;    // the expected warning, "" for none
};

// The canonical form writes the amount even when it is 1, and leaves out a smoothing of 0.5 and a
// threshold of 0 or less. Numbers go by position, so "1 0.5 0.2" keeps its 0.5 in order to reach
// the threshold. For show, with fewer than three numbers the first is the threshold: "show 0.3"
// becomes "show 1 0.5 0.3". Single-word pieces are dropped without a warning, and the first valid
// colour wins.
TEST(ReactionText, GrammarAndCanonicalForm) {
  const Row rows[] = {
      {"", "", ""},
      {";;", "", ""},
      {"bass", "", ""},
      {"#f80", "", ""},
      {"bass wobble", "", "réaction ignorée : « bass wobble »"},
      {"BASS scale", "", "réaction ignorée : « BASS scale »"},
      {"  bass \t scale   2  ", "bass scale 2", ""},
      {"bass scale", "bass scale 1", ""},
      {"bass scale 2;;mid posy", "bass scale 2; mid posy 1", ""},
      {"mid posz 2 0.8", "mid posz 2 0.8", ""},
      {"spec:7 posz", "spec:7 posz 1", ""},
      {"spec:+7 posz", "spec:+7 posz 1", ""},
      {"spec:007 posz", "spec:007 posz 1", ""},
      {"spec:70 scale", "spec:70 scale 1", ""},
      {"spec:255 scale", "spec:255 scale 1", ""},
      {"spec:256 scale", "", "réaction ignorée : « spec:256 scale »"},
      {"spec:-1 scale", "", "réaction ignorée : « spec:-1 scale »"},
      {"spec: scale", "", "réaction ignorée : « spec: scale »"},
      {"spec:+ scale", "", "réaction ignorée : « spec:+ scale »"},
      {"spec:x scale", "", "réaction ignorée : « spec:x scale »"},
      {"bass show", "bass show 1 0.5 1", ""},
      {"bass show 0.3", "bass show 1 0.5 0.3", ""},
      {"bass show 2 0.6 0.3", "bass show 2 0.6 0.3", ""},
      {"bass show 0.3 0.5 x", "bass show 1 0.5 0.3", ""},
      {"#f80 mid color", "mid color 1 #f80", ""},
      {"mid #f80 color", "mid color 1 #f80", ""},
      {"high color 1 0.5 0 #f80", "high color 1 #f80", ""},
      {"mid color #zz 2", "mid color 2", ""},
      {"mid color #abcd #123456", "mid color 1 #abcd", ""},
      {"mid color #12345678", "mid color 1 #12345678", ""},
      {"bass scale abc", "bass scale 1", ""},
      {"bass scale 1 0.5 0 7 8", "bass scale 1", ""},
      {"bass scale .5", "bass scale 0.5", ""},
      {"bass scale 5.", "bass scale 5", ""},
      {"bass scale 1e1", "bass scale 10", ""},
      {"bass scale +2", "bass scale 2", ""},
      {"bass scale 0.1", "bass scale 0.1", ""},
      {"bass scale 0.0000001", "bass scale 0.0000001", ""},
      {"bass scale -0", "bass scale -0", ""},
      {"bass scale 1e30", "bass scale 1000000000000000000000000000000", ""},
      {"bass scale 1 0.25", "bass scale 1 0.25", ""},
      {"bass scale 1 0.5 -0.5", "bass scale 1", ""},
      {"bass scale 1 0.5 0.2", "bass scale 1 0.5 0.2", ""},
      {"bass morph:", "bass morph: 1", ""},
      {"bass morph:Sourire 0.8", "bass morph:Sourire 0.8", ""},
      {"beat spinz 3.1416", "beat spinz 3.1416", ""},
      {"level anim 1; high light 2; mid emissive", "level anim 1; high light 2; mid emissive 1", ""},
      // Non-finite numbers are kept as written so the text round-trips.
      {"bass scale nan", "bass scale NaN", ""},
      {"bass scale -INF", "bass scale -inf", ""},
      {"bass scale Infinity 0.5", "bass scale inf", ""},
      {"bass scale 1 nan", "bass scale 1 NaN", ""},
      {"bass scale 1e999", "bass scale inf", ""},
      {"bass scale 1e-999", "bass scale 0", ""},
      {"bass scale e5", "bass scale 1", ""},
      {"bass scale 1e", "bass scale 1", ""},
      {"bass scale 0x10", "bass scale 1", ""},
      // Unicode white space separates words (no-break space, ideographic space).
      {"bass\u00a0scale\u30002", "bass scale 2", ""},
  };
  for (const Row& row : rows) {
    testing_support::LogCapture log;
    const auto list = parse_reactions(row.text);
    EXPECT_EQ(reactions_text(list), row.canonical) << row.text;
    // The lines are taken before the canonical text is parsed below, so that second parse cannot
    // add to the count. A new capture for each row keeps rows apart.
    const auto lines = log.lines();
    if (row.warning.empty()) {
      EXPECT_TRUE(lines.empty()) << row.text << ": " << (lines.empty() ? "" : lines[0]);
    } else {
      ASSERT_EQ(lines.size(), 1u) << row.text;
      EXPECT_EQ(lines[0], row.warning);
    }
    // The canonical text reads back to the same list.
    EXPECT_EQ(reactions_text(parse_reactions(row.canonical)), row.canonical) << row.text;
  }
}

TEST(ReactionText, FieldsOfParsedPieces) {
  auto one = [](std::string_view text) {
    const auto l = parse_reactions(text);
    EXPECT_EQ(l.size(), 1u) << text;
    // An EXPECT does not stop the test, so an empty list must give a default Reaction here instead
    // of reading l[0] out of range.
    return l.empty() ? Reaction{} : l[0];
  };
  Reaction r = one(" bass\tscale  2 ");
  EXPECT_EQ(r.source, "bass");
  EXPECT_EQ(r.target, "scale");
  EXPECT_EQ(r.amount, 2.0f);
  EXPECT_EQ(r.smooth, 0.5f);
  EXPECT_EQ(r.threshold, 0.0f);
  EXPECT_FALSE(r.colour);

  r = one("bass show");
  EXPECT_EQ(r.amount, 1.0f);
  EXPECT_EQ(r.threshold, 1.0f);
  r = one("bass show 2 0.6 0.3");
  EXPECT_EQ(r.amount, 2.0f);
  EXPECT_EQ(r.smooth, 0.6f);
  EXPECT_EQ(r.threshold, 0.3f);

  r = one("mid color #zz 2 #abc");
  EXPECT_EQ(r.amount, 2.0f);
  EXPECT_EQ(r.colour, "#abc");

  r = one("bass morph:Sourire 0.8");
  EXPECT_EQ(r.target, "morph:Sourire");

  r = one("bass scale 1 0.5 -0.5");
  // The field keeps the negative number as written, but the text leaves it out because it acts
  // like 0. Reading that text back gives 0, so the behaviour survives the round trip and the
  // number does not.
  EXPECT_EQ(r.threshold, -0.5f);
  EXPECT_EQ(one(reactions_text({r})).threshold, 0.0f);

  r = one("bass scale nan inf -inf");
  EXPECT_TRUE(std::isnan(r.amount));
  EXPECT_TRUE(std::isinf(r.smooth));
  EXPECT_TRUE(std::isinf(r.threshold) && r.threshold < 0);
  // State and angle are running values and start at 0 whatever the text says.
  EXPECT_EQ(r.state, 0.0f);
  EXPECT_EQ(r.angle, 0.0f);
}

TEST(ReactionText, OtherPiecesSurviveBadOnes) {
  testing_support::LogCapture log;
  // Of the three dropped pieces two are logged; "high " is a single word and goes silently.
  const auto l = parse_reactions("bass scale 2; nope posz; mid posy; high ; spec:999 scale");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].source, "bass");
  EXPECT_EQ(l[1].source, "mid");
  EXPECT_EQ(log.count("réaction ignorée : « nope posz »"), 1u);
  EXPECT_EQ(log.count("réaction ignorée : « spec:999 scale »"), 1u);
}

TEST(ReactionText, HostileTexts) {
  // 64 KiB of garbage, bytes that are not UTF-8 included: no crash, and the
  // list holds only what the grammar accepts.
  std::string garbage;
  // The seed is fixed, so the same bytes come out on each run and a failure can be repeated. It
  // must not be 0, since shifts and xors of 0 give 0 for ever.
  std::uint32_t x = 0x2545f491;
  for (int i = 0; i < 64 * 1024; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    garbage.push_back(static_cast<char>(x & 0xff));
  }
  testing_support::LogCapture log;
  const auto l = parse_reactions(garbage);
  for (const Reaction& r : l) {
    EXPECT_TRUE(model::valid_source(r.source));
    EXPECT_TRUE(model::valid_target(r.target));
  }
  // 10,000 reactions on one node.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "bass scale 0.001;";
  const auto big = parse_reactions(many);
  EXPECT_EQ(big.size(), 10000u);
  // Writing and reading again must not merge equal reactions or lose the last one.
  EXPECT_EQ(parse_reactions(reactions_text(big)).size(), 10000u);
}

// Numbers are written with the fewest digits that read back to the same float and without an
// exponent: 0.1f gives "0.1", not the longer decimal value it really holds. The sign of -0 is
// kept.
TEST(ReactionText, NumberText) {
  struct N {
    float v;
    const char* text;
  };
  const N rows[] = {{1.0f, "1"},          {0.5f, "0.5"},       {0.1f, "0.1"},    {-2.0f, "-2"},
                    {1e-7f, "0.0000001"}, {-0.0f, "-0"},       {0.0f, "0"},      {100.0f, "100"},
                    {123.456f, "123.456"}, {1.5e-10f, "0.00000000015"},
                    {std::numeric_limits<float>::quiet_NaN(), "NaN"},
                    {std::numeric_limits<float>::infinity(), "inf"},
                    {-std::numeric_limits<float>::infinity(), "-inf"}};
  for (const N& n : rows) EXPECT_EQ(model::number_text(n.v), n.text) << n.text;
  // Every written number reads back to the same float.
  for (float v : {3.4028235e38f, 1.4e-45f, 0.3f, 2.7182817f, -1234567.9f}) {
    const auto back = model::parse_number(model::number_text(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v) << model::number_text(v);
  }
}

TEST(Accent, DefaultAccentAndHexColours) {
  project::Project p;
  model::ModelState view;
  // No scene is selected yet, so this is the fallback colour. The cases below return to it when
  // the scene has no accent, an unreadable one, or an id that matches no scene.
  const glm::vec4 def = model::default_accent(p, view);
  EXPECT_NEAR(def.r, 1.0f, 1e-4);
  EXPECT_NEAR(def.g, 0.0742f, 1e-4);
  EXPECT_NEAR(def.b, 0.0273f, 1e-4);
  EXPECT_EQ(def.a, 1.0f);

  project::SceneDef s;
  s.id = "s1";
  p.scenes.push_back(s);
  view.scene_id = "s1";
  EXPECT_EQ(model::default_accent(p, view), def);  // scene without accent
  for (const char* bad : {"#12345", "orange", ""}) {
    p.scenes[0].accent = bad;
    EXPECT_EQ(model::default_accent(p, view), def) << bad;
  }
  // An accent is read with or without the leading "#".
  p.scenes[0].accent = "0f0";
  EXPECT_EQ(model::default_accent(p, view), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
  // 128/255 divided by itself is 1, so a dim accent comes out at full strength with its hue kept.
  p.scenes[0].accent = "#800000";  // divided by its largest channel
  EXPECT_EQ(model::default_accent(p, view), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  view.scene_id = "other";
  EXPECT_EQ(model::default_accent(p, view), def);

  // In the short form each digit is doubled: 8 becomes 0x88 = 136. With eight digits the last two
  // are the alpha, 0x80 = 128; otherwise the alpha is 1.
  EXPECT_EQ(model::parse_hex_rgba("#f80"), glm::vec4(1.0f, 136.0f / 255.0f, 0.0f, 1.0f));
  EXPECT_EQ(model::parse_hex_rgba("#ff880080"), glm::vec4(1.0f, 136.0f / 255.0f, 0.0f, 128.0f / 255.0f));
  EXPECT_FALSE(model::parse_hex_rgba("##f80"));
  EXPECT_FALSE(model::parse_hex_rgba("#f8"));
  // The reactions' colour reader: black stays black over a floor divisor.
  EXPECT_EQ(model::normalised_colour("#000"), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  // A text that is not a colour gives the default accent, not black.
  EXPECT_EQ(model::normalised_colour("#zzz"), def);
}

}  // namespace
