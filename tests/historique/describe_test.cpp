/*
 * Checks the sentence that names a step for the user. Each row edits a fresh small project, takes
 * the difference between the snapshots before and after, and compares the text describe() makes of
 * it. When a step holds several changes, only one is named, chosen by rank. The expected texts are
 * French, except in the last test, which switches the global interface language and puts it back.
 */
#include "historique/describe.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "historique/snapshot.h"
#include "i18n/i18n.h"

namespace historique {
namespace {

using testing::small_project;

// Every call starts from a new small_project(), so rows cannot affect one another. The result is
// empty when the step has nothing to describe.
template <class F>
std::optional<std::string> described(F edit) {
  project::Project p = small_project();
  Snapshot before = snapshot(p);
  edit(p);
  return describe(diff(before, snapshot(p), true));
}

TEST(Describe, NamesTheChangeOfHighestRank) {
  using P = project::Project;
  struct Row {
    const char* what;
    std::function<void(P&)> edit;
    std::optional<std::string> want;
  };
  std::vector<Row> rows = {
      {"scene added", [](P& p) { p.scenes.push_back(testing::scene("s9", "Ville")); }, "ajout de la scène « Ville »"},
      {"scene removed", [](P& p) { p.scenes.erase(p.scenes.begin() + 1); }, "suppression de la scène « Forêt »"},
      {"scene camera", [](P& p) { p.scenes[0].camera = project::CamPose{}; }, "réglages de la scène « Ville »"},
      {"scene before playlist",
       [](P& p) {
         // Two changes in one step: the added scene outranks the playlist's new dressing.
         p.scenes.push_back(testing::scene("s9", "Plage"));
         p.playlists[0].habillages.push_back("h1");
       },
       "ajout de la scène « Plage »"},
      {"dressing before scene",
       [](P& p) {
         // The dressing outranks the scene even though the scene comes first in the project. The
         // name given is the one after the edit, "Marque", not "Logo".
         p.scenes[0].look.speed = 2;
         p.habillages[0].name = "Marque";
       },
       "habillage « Marque »"},
      {"dressing added", [](P& p) { p.habillages.push_back(testing::dressing("h2", "Titres", 0)); },
       "ajout de l'habillage « Titres »"},
      {"dressing removed", [](P& p) { p.habillages.clear(); }, "suppression de l'habillage « Logo »"},
      {"layer order", [](P& p) { std::swap(p.habillages[0].calques[0], p.habillages[0].calques[1]); },
       "ordre des calques"},
      {"layer changed", [](P& p) { p.habillages[0].calques[1].visible = false; }, "calque « Image 1 »"},
      {"layer added", [](P& p) { p.habillages[0].calques.insert(p.habillages[0].calques.begin(), testing::image_layer("c9", "Neuf")); },
       "ajout du calque « Neuf »"},
      {"layer removed", [](P& p) { p.habillages[0].calques.pop_back(); }, "suppression du calque « Image 1 »"},
      {"text layer by its words",
       [](P& p) {
         project::Calque c;
         c.id = "c7";
         c.nom = "Votre texte";
         // A text layer is named by its first words and not by its nom, so "Votre texte" does not
         // appear. The double space is reduced to one, and only "Bonne nuit" is kept of the four
         // words.
         c.sorte = project::sorte::Texte{"Bonne  nuit à tous", {}, {}};
         p.habillages[0].calques.push_back(c);
       },
       "ajout du calque « Bonne nuit »"},
      {"effect parameter",
       [](P& p) {
         p.styles[0].effects.push_back(testing::effect("e3", "kaleidoscope"));
         // The style already has this name in the fixture, so the added effect is the only
         // difference.
         p.styles[0].name = "Nuit";
       },
       "effet Kaléidoscope du style « Nuit »"},
      {"effect changed", [](P& p) { p.styles[0].effects[1].params["intensite"] = 0.2f; }, "effet Glitch du style « Nuit »"},
      {"effect removed", [](P& p) { p.styles[0].effects.erase(p.styles[0].effects.begin()); }, "effet Zoom du style « Nuit »"},
      {"unknown kind", [](P& p) { p.styles[0].effects.push_back(testing::effect("e4", "inexistant")); },
       "effet inexistant du style « Nuit »"},
      {"effects swapped", [](P& p) { std::swap(p.styles[0].effects[0], p.styles[0].effects[1]); }, "style « Nuit »"},
      {"style renamed", [](P& p) { p.styles[0].name = "Jour"; }, "style « Jour »"},
      {"style added", [](P& p) { p.styles.push_back(testing::style("st2", "Aube")); }, "ajout du style « Aube »"},
      {"palette removed", [](P& p) { p.palettes.erase(p.palettes.begin()); },
       "suppression de la palette « " + small_project().palettes[0].nom + " »"},
      {"palette renamed", [](P& p) { p.palettes[1].nom = "Or"; }, "palette « Or »"},
      {"palettes reordered", [](P& p) { std::swap(p.palettes[0], p.palettes[1]); }, "ordre des palettes"},
      {"playlist renamed", [](P& p) { p.playlists[1].name = "Nuit"; }, "playlist « Nuit »"},
      {"playlist added", [](P& p) { p.playlists.push_back(testing::playlist("p3", "Trois")); },
       "ajout de la playlist « Trois »"},
      {"playlists reordered", [](P& p) { std::swap(p.playlists[0], p.playlists[1]); }, "ordre des playlists"},
      {"bindings",
       [](P& p) {
         project::Assoc a;
         a.chemin = "son/sens";
         p.midi.push_back(a);
       },
       "associations MIDI et clavier"},
      {"song markers", [](P& p) { p.reperes["k"].nom = "Intro"; }, "repères du morceau « Intro »"},
      {"two scenes removed: the first", [](P& p) { p.scenes.clear(); }, "suppression de la scène « Ville »"},
  };
  // The label r.what is printed on failure, as the expected texts alone do not always tell which
  // row failed.
  for (const Row& r : rows) EXPECT_EQ(described(r.edit), r.want) << r.what;
}

TEST(Describe, EmptyStepsAndSidelessChangesHaveNoDescription) {
  EXPECT_FALSE(describe(Step{}));
  // With neither a value before nor one after, the change is not an addition, a removal or an
  // edit, so there is no sentence to make.
  EXPECT_FALSE(describe(Step{{Change{"scene/s1", std::nullopt, std::nullopt}}, 0}));
  EXPECT_FALSE(describe(Step{{Change{"habillage/h1", std::nullopt, std::nullopt}}, 0}));
  // A side that is not an object names nothing.
  EXPECT_EQ(describe(Step{{Change{"scene/s1", core::json::Value(1), core::json::Value(2)}}, 0}),
            "réglages de la scène «  »");
}

TEST(Describe, NamesAreWrappedAsTheInterfaceLanguageWrapsThem) {
  // The language is global to the program, so it is saved here and restored below; otherwise tests
  // run later in the same process would get English texts.
  const auto saved = i18n::LANGUE.load();
  i18n::LANGUE = i18n::EN;
  // The sentence is built in the language set at the time of the call, quotation marks included.
  // The string can then be compared after the language is restored.
  auto d = described([](project::Project& p) { p.scenes.push_back(testing::scene("s9", "Ville")); });
  i18n::LANGUE = saved;
  EXPECT_EQ(d, "adding the scene “Ville”");
}

}  // namespace
}  // namespace historique
