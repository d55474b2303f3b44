// Damaged scene texts: every read ends in a value or a clean error, and the
// text and tree paths agree on what they accept.
#include <gtest/gtest.h>

#include <random>

#include "core/json/record.h"
#include "project/habillage.h"
#include "project/scene.h"

namespace json = core::json;

namespace {

// A valid scene that touches many member types: nested notes, a negative coordinate, keys
// differing only by case, an exponent, escapes and a null. In a raw string the escapes reach the
// JSON reader undecoded.
const char* const seed_text = R"({
  "id": "s2z", "name": "Écran", "notes": [1, {"a": null}],
  "source": {"nom": "DP-1", "x": -1920, "y": 0, "l": 1920, "h": 1080, "type": "ecran"},
  "reactions": {"Z": "scale bass 0.5", "a": "spin mid"},
  "style": "st4",
  "look": {"palette": ["#000000", "rouge", "#ffffff"], "speed": 0.4, "params": {"B": 3.0, "b": 1e-7},
           "texts": {"mots": "un\ndeux \u00e9 \ud83c\udfb5"}},
  "camera": [[1.5, 2.0, -3.25], [0.0, 0.70710677, 0.0, 0.70710677], [0.0, 1.0, 0.0]],
  "clip": {"on": true, "start": 1.5, "end": 12.0, "mode": 2, "speed": 0.25},
  "cadrage": {"entiere": true, "x": 0.5, "y": 0.25, "zoom": 1.5},
  "render": {"bloom": 0.5, "lamps": 2},
  "accent": "#ff9a1f", "hidden": ["b", "a"], "contenu": null
})";

TEST(DamagedText, NeverCrashesAndBothPathsAgree) {
  ASSERT_TRUE(project::SceneDef::from_json(seed_text).ok()) << project::SceneDef::from_json(seed_text).error();
  const std::string seed = seed_text;
  // Mostly characters with a meaning in JSON, plus a control byte and bytes that break UTF-8 when
  // they stand alone. The terminating zero is excluded by sizeof pool - 1.
  const char pool[] = "{}[]\",:\\0123456789.eE+-tfnul \n\x01\xff\xc3\xa9";
  // A fixed seed gives the same damaged texts on every run, so a failure can be replayed.
  std::mt19937 rng(7);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string t = seed;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = rng() % t.size();
      switch (rng() % 4) {
        case 0: t[at] = pool[rng() % (sizeof pool - 1)]; break;
        case 1: t.erase(at, 1 + rng() % 8); break;
        case 2: t.insert(at, 1, pool[rng() % (sizeof pool - 1)]); break;
        case 3: t.resize(at); break;
      }
      // Truncating at 0 or erasing can empty the text, and the next edit would then take a
      // remainder by zero.
      if (t.empty()) t = "{";
    }
    const auto text = project::SceneDef::from_json(t);
    const auto tree = json::parse(t);
    // Agreement is required one way: text accepted directly must also pass through the tree. A
    // refused text may still be valid JSON with a wrong member, and then the tree reader only has
    // to return.
    if (text.ok()) {
      ++accepted;
      ASSERT_TRUE(tree.ok()) << t;
      const auto from_tree = project::SceneDef::from_value(*tree);
      ASSERT_TRUE(from_tree.ok()) << t << "\n" << from_tree.error();
      ASSERT_EQ(*text, *from_tree) << t;
      // What was read writes and reads back to the same scene.
      std::string out;
      text->to_json(out);
      auto again = project::SceneDef::from_json(out);
      ASSERT_TRUE(again.ok()) << out;
      ASSERT_EQ(*again, *text);
    } else {
      ASSERT_NE(text.error().find(" at line "), std::string::npos) << text.error();
      if (tree.ok()) (void)project::SceneDef::from_value(*tree);
    }
    (void)json::from_text<project::Habillage>(t);
  }
  // Keeps the comparison above from passing merely because almost nothing was accepted.
  EXPECT_GT(accepted, 100);
}

}  // namespace
