/*
 * Checks how a control path resolves to a typed target, either a pointer to a value with its range
 * or count, or a command with its id. shape flattens a target to a short text, and the tables pair
 * paths with the text expected, "-" standing for no target. The table of valid paths is used
 * twice, once as it stands and once with each word misspelt in turn. Targets point into the World,
 * so they hold only while it lives and its containers do not move their items.
 */
#include "midi/paths.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fixture.h"
#include "midi/labels.h"

namespace midi {
namespace {

using testing::World;

// A short text of a target's kind and range, for tables.
std::string shape(const std::optional<Target>& t) {
  // No target becomes "-", which no kind of target produces, so tables can list valid and refused
  // paths side by side.
  if (!t) return "-";
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The branch is picked at compile time from the type held. The last else takes whatever is
        // left, so a new kind of target needs its own branch here or it would be reported as
        // RawOutput. fmt prints floats in their shortest form, 3.0f as "3", and the tables rely on
        // that.
        if constexpr (std::is_same_v<T, Range>) return fmt::format("Range {} {}", v.min, v.max);
        else if constexpr (std::is_same_v<T, Flag>) return "Flag";
        else if constexpr (std::is_same_v<T, ByteChoice>) return fmt::format("ByteChoice {}", v.count);
        else if constexpr (std::is_same_v<T, NumberChoice>) return fmt::format("NumberChoice {}", v.count);
        else if constexpr (std::is_same_v<T, Palette>) return "Palette";
        else if constexpr (std::is_same_v<T, Enumeration>) return fmt::format("Enumeration {}", v.count);
        else if constexpr (std::is_same_v<T, LaunchScene>) return "LaunchScene " + v.id;
        else if constexpr (std::is_same_v<T, ActivateStyle>) return "ActivateStyle " + v.id;
        else if constexpr (std::is_same_v<T, ActivateDressing>) return "ActivateDressing " + v.id;
        else if constexpr (std::is_same_v<T, ChoosePlaylist>) return "ChoosePlaylist " + v.id;
        else if constexpr (std::is_same_v<T, Next>) return "Next";
        else if constexpr (std::is_same_v<T, Previous>) return "Previous";
        else if constexpr (std::is_same_v<T, RandomScene>) return "RandomScene";
        else if constexpr (std::is_same_v<T, RandomStyle>) return "RandomStyle";
        else if constexpr (std::is_same_v<T, RandomBoth>) return "RandomBoth";
        else if constexpr (std::is_same_v<T, Fullscreen>) return "Fullscreen";
        else if constexpr (std::is_same_v<T, Record>) return "Record";
        else return "RawOutput";
      },
      *t);
}

struct Row {
  const char* path;
  const char* shape;
};

// Every path of the grammar on the fixture: its kind and range, and a label.
const Row kEveryPath[] = {
    {"son/sens", "Range 0 3"},
    {"son/lissage", "Range 0 0.95"},
    {"son/amplitude", "Range 0 2.5"},
    {"hab/on", "Flag"},
    {"live/auto", "Flag"},
    {"live/reactivite", "ByteChoice 3"},
    {"live/duree_auto", "Flag"},
    {"live/min_gap", "Range 0.5 60"},
    {"live/max_gap", "Range 5 300"},
    {"live/limiter", "Flag"},
    {"live/silence", "Enumeration 3"},
    {"live/ordre", "Enumeration 2"},
    {"live/fondu", "Range 0 4"},
    {"live/transition", "Enumeration 2"},
    {"live/fx_auto", "Enumeration 3"},
    {"live/fx_ordre", "Enumeration 2"},
    {"live/fx_aucun", "Flag"},
    {"live/fx_gap", "Range 1 60"},
    {"live/details", "Flag"},
    {"action/suivante", "Next"},
    {"action/precedente", "Previous"},
    {"action/hasard", "RandomScene"},
    {"action/effets", "RandomStyle"},
    {"action/les_deux", "RandomBoth"},
    {"action/brut", "RawOutput"},
    {"action/plein_ecran", "Fullscreen"},
    {"action/enregistrer", "Record"},
    {"scene/s1/lancer", "LaunchScene s1"},
    {"scene/s1/palette", "Palette"},
    {"scene/s1/look/vitesse", "Range 0 3"},
    {"scene/s1/look/intensite", "Range 0 2"},
    {"scene/s1/look/rotation", "Range -1 1"},
    {"scene/s1/look/pulsation", "Range 0 2"},
    {"scene/s1/look/fil", "Flag"},
    {"scene/s1/rendu/halo", "Range 0 1"},
    {"scene/s1/rendu/lampes", "Range 0 4"},
    {"scene/s1/param/torsion", "Range 0 0.6"},
    {"scene/s1/param/forme", "NumberChoice 6"},
    {"scene/s1/fx/e1/actif", "Flag"},
    {"scene/s1/fx/e1/segments", "Range 2 16"},
    {"scene/s1/fx/e1/react/0/quantite", "Range -14 14"},
    {"style/st1/activer", "ActivateStyle st1"},
    {"style/st1/fx/e1/actif", "Flag"},
    {"style/st1/fx/e1/segments", "Range 2 16"},
    {"style/st1/fx/e2/intensite", "NumberChoice 2"},
    {"style/st1/fx/e2/mode", "NumberChoice 3"},
    {"style/st1/fx/e1/react/0/quantite", "Range -14 14"},
    {"style/st1/fx/e1/react/1/quantite", "Range -1 1"},
    {"style/st1/fx/e1/react/+1/lissage", "Range 0 0.95"},
    {"style/st1/fx/e1/react/0/seuil", "Range 0 0.95"},
    {"playlist/p1/choisir", "ChoosePlaylist p1"},
    {"hab/h1/activer", "ActivateDressing h1"},
    {"hab/h1/c1/visible", "Flag"},
    {"hab/h1/c1/p/opacite", "Range 0 1"},
    {"hab/h1/c1/p/fusion", "NumberChoice 5"},
    {"hab/h1/c2/p/taille", "Range 0.05 1"},
    {"hab/h1/c1/react/0/quantite", "Range -0.95 0.95"},
    {"hab/h1/c2/texte/interligne", "Range 0.6 2.5"},
    {"hab/h1/c2/texte/interlettrage", "Range -0.1 0.5"},
    {"hab/h1/c2/texte/contour", "Range 0 0.15"},
    {"hab/h1/c2/texte/ombre", "Range 0 0.2"},
    {"hab/h1/c2/texte/ombre_flou", "Range 0 0.3"},
    {"hab/h1/c2/texte/bandeau_opacite", "Range 0 1"},
    {"hab/h1/c2/texte/bandeau_marge", "Range 0 1"},
    {"hab/h1/c2/texte/gras", "Flag"},
    {"hab/h1/c2/texte/italique", "Flag"},
    {"hab/h1/c2/texte/bandeau", "Flag"},
    {"hab/h1/c2/texte/alignement", "ByteChoice 3"},
};

TEST(Resolve, EveryPathHasItsKindRangeAndALabel) {
  // One World serves the whole table, although resolving a parameter without a scratch slot stores
  // its default in the project. The scene and style rows for e1/segments reach the same effect, so
  // the second finds the value already stored and must still give the same range.
  World w;
  for (const Row& r : kEveryPath) {
    // The range of a reaction's quantity is the span of the parameter it drives, in both
    // directions. Segments go from 2 to 16, which gives -14 to 14, and taille from 0.05 to 1,
    // which gives -0.95 to 0.95. The second reaction of e1 names no real parameter and gets -1 to
    // 1.
    EXPECT_EQ(shape(resolve(r.path, w.ctx())), r.shape) << r.path;
    // A path that can be driven must also have a name to show, so each row is put to label as
    // well.
    EXPECT_TRUE(label(r.path, w.project)) << r.path;
  }
}

TEST(Resolve, EveryPathWithOneWordMisspeltNamesNothing) {
  World w;
  for (const Row& r : kEveryPath) {
    const std::string path = r.path;
    // Each word in turn gains an "x" (ids too, so items are not found).
    for (std::size_t start = 0; start <= path.size();) {
      // For "son/sens", start 0 finds the slash at 3 and gives "sonx/sens". Start 4 finds none, so
      // end is 8 and the path becomes "son/sensx". Start is then 9, past the size, and the loop
      // ends.
      std::size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      std::string bad = path;
      bad.insert(end, "x");
      const std::string got = shape(resolve(bad, w.ctx()));
      // Ids of commands are taken as they are.
      const bool takes_any_id = (path.starts_with("scene/") && path.ends_with("/lancer") && start == 6) ||
                                (path.starts_with("style/") && path.ends_with("/activer") && start == 6);
      // Position 6 is where the id begins after "scene/" or "style/". "scene/s1x/lancer" thus
      // passes as a launch of s1x, while a misspelling of the other words in the same path is
      // still checked. Playlists and dressings get no exemption because their ids are looked up.
      if (!takes_any_id) {
        EXPECT_EQ(got, "-") << bad;
      }
      start = end + 1;
    }
  }
}

TEST(Resolve, TheEdgesOfTheGrammar) {
  World w;
  const Row rows[] = {
      {"son/sens/", "-"},
      {"Son/sens", "-"},
      {"son//sens", "-"},
      {"", "-"},
      {"/", "-"},
      {"son", "-"},
      {"scene/inconnue/lancer", "LaunchScene inconnue"},
      {"style/inconnu/activer", "ActivateStyle inconnu"},
      {"hab/inconnu/activer", "-"},
      {"playlist/inconnue/choisir", "-"},
      {"scene/s1", "-"},
      {"style/st1", "-"},
      {"playlist/p1", "-"},
      {"hab/h1", "-"},
      {"style/st1/fx/e1/react/-1/quantite", "-"},
      {"style/st1/fx/e1/react//quantite", "-"},
      {"style/st1/fx/e1/react/+/quantite", "-"},
      {"style/st1/fx/e1/react/1x/quantite", "-"},
      {"style/st1/fx/e1/react/2/quantite", "-"},
      {"style/st1/fx/e1/react/99999999999999999999999/quantite", "-"},
      {"style/st1/fx/e1/react/0/autre", "-"},
      {"style/st1/fx/e4/actif", "Flag"},     // an unknown kind still has its switch
      {"style/st1/fx/e4/intensite", "-"},    // but no parameters
      {"style/st1/fx/e5/react/0/quantite", "-"},
      {"style/st1/fx/e1/inconnu", "-"},
      {"style/st1/fx/e1/segments/plus", "-"},
      {"hab/h1/c1/texte/gras", "-"},         // an image layer has no text style
      {"hab/h1/c3/p/opacite", "-"},          // an unknown layer kind has no effect
      {"hab/h1/c3/visible", "Flag"},
      {"scene/s2/param/torsion", "-"},       // a glTF scene has no catalogue
      {"scene/s2/fx/e1/actif", "-"},         // a scene without a style
      {"scene/s1/param/inconnu", "-"},
      {"scene/s1/look/vitesse/encore", "-"},
      {"a/b/c/d/e/f/g/h", "-"},
      {"style/st1/fx/e1/react/0/quantite/x", "-"},
  };
  // Empty pieces count as words, so a doubled or trailing slash makes a different path, and case
  // matters. Index 2 is one past the two reactions of e1, and e5 has none, so even 0 is out of
  // range there. An index too large for an integer is refused, not wrapped.
  for (const Row& r : rows) EXPECT_EQ(shape(resolve(r.path, w.ctx())), r.shape) << r.path;
}

TEST(Resolve, AnEffectWithoutAnIdIsNeverReached) {
  World w;
  // This is the effect built without an id. An empty id would equal the empty word between the
  // slashes of "fx//actif" in a plain comparison, so it has to count as no id.
  w.project.styles[0].effects[2].id = "";
  EXPECT_FALSE(resolve("style/st1/fx//actif", w.ctx()));
}

TEST(Resolve, TargetsPointAtTheValuesTheyDrive) {
  World w;
  auto t = resolve("son/sens", w.ctx());
  ASSERT_TRUE(t);
  // Addresses are compared, not values, because a target pointing at a copy would have the right
  // range and yet drive nothing.
  EXPECT_EQ(std::get<Range>(*t).value, &w.analysis.sens);
  t = resolve("live/ordre", w.ctx());
  // This two-way choice is stored as a bool, so the enumeration carries it in flag and not through
  // its byte pointer.
  EXPECT_EQ(std::get<Enumeration>(*t).flag, &w.live.random);
  t = resolve("hab/h1/c2/texte/alignement", w.ctx());
  EXPECT_EQ(std::get<ByteChoice>(*t).value, &std::get<project::sorte::Texte>(w.project.habillages[0].calques[1].sorte).style.alignement);
  // The first item of a repeated id is the one driven, and a miss below it
  // does not look for the next one.
  w.project.scenes.push_back(w.project.scenes[0]);
  // Resolved after the push_back, which may move the scenes in memory and would leave an earlier
  // target dangling.
  t = resolve("scene/s1/look/vitesse", w.ctx());
  EXPECT_EQ(std::get<Range>(*t).value, &w.project.scenes[0].look.speed);
}

TEST(Resolve, AParameterNeverStoredGoesToTheScratchSlotOrIsAdded) {
  World w;
  // -1 is the default of neither parameter tried here, so it shows whether the slot was written.
  float scratch = -1.0f;
  auto t = resolve("style/st1/fx/e1/segments", w.ctx(), &scratch);
  ASSERT_TRUE(t);
  // With a scratch slot, the default of 6 goes there and params stays empty, so a path can be
  // examined without changing the project.
  EXPECT_EQ(std::get<Range>(*t).value, &scratch);
  EXPECT_EQ(scratch, 6.0f);
  EXPECT_TRUE(w.project.styles[0].effects[0].params.empty());
  // Without the slot, the default is inserted into params and the target points at the stored
  // entry.
  t = resolve("style/st1/fx/e1/segments", w.ctx());
  EXPECT_EQ(w.project.styles[0].effects[0].params.at("segments"), 6.0f);
  EXPECT_EQ(std::get<Range>(*t).value, &w.project.styles[0].effects[0].params.at("segments"));
  // Stored already: the scratch slot is not used.
  scratch = -1.0f;
  t = resolve("style/st1/fx/e1/segments", w.ctx(), &scratch);
  EXPECT_EQ(scratch, -1.0f);
  // Scene-library parameters alike.
  t = resolve("scene/s1/param/n", w.ctx(), &scratch);
  // 44 is the default of n, written over the -1 that the previous call left alone.
  EXPECT_EQ(scratch, 44.0f);
  EXPECT_FALSE(w.project.scenes[0].look.params.contains("n"));
}

TEST(Resolve, MissingResourcesResolveTheirPathsToNothing) {
  World w;
  TargetContext none;
  EXPECT_FALSE(resolve("son/sens", none));
  EXPECT_FALSE(resolve("live/auto", none));
  EXPECT_FALSE(resolve("hab/on", none));
  EXPECT_FALSE(resolve("scene/s1/lancer", none));
  // This command points at no stored value and so needs no resource. Launching a scene does need
  // the project, even though its id is not checked against it.
  EXPECT_EQ(shape(resolve("action/suivante", none)), "Next");
}

TEST(Resolve, AHugePathIsJustAPathThatNamesNothing) {
  World w;
  // The id alone is 1,048,576 characters long, in a path otherwise well formed. The second path is
  // nothing but separators, which means over a million empty words.
  std::string huge = "scene/" + std::string(1 << 20, 'x') + "/look/vitesse";
  EXPECT_FALSE(resolve(huge, w.ctx()));
  EXPECT_FALSE(label(huge, w.project));
  std::string slashes(1 << 20, '/');
  EXPECT_FALSE(resolve(slashes, w.ctx()));
  EXPECT_FALSE(label(slashes, w.project));
}

TEST(ParseIndex, UnsignedDecimalsWithAnOptionalPlus) {
  EXPECT_EQ(parse_index("0"), 0u);
  EXPECT_EQ(parse_index("+1"), 1u);
  EXPECT_EQ(parse_index("007"), 7u);
  // The last text is 2 to the power 64, one more than a 64-bit unsigned integer holds, and must
  // fail instead of wrapping to 0. Spaces and a second sign are refused too.
  for (const char* bad : {"", "+", "-", "-1", "1x", " 1", "++1", "18446744073709551616"})
    EXPECT_FALSE(parse_index(bad)) << bad;
}

}  // namespace
}  // namespace midi
