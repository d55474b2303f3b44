/*
 * Checks the readable text made for a control path: names looked up in the project by id, and
 * captions for the fixed words, joined by " › ". A path that names nothing gives nullopt. The
 * expected texts are French except where a test switches i18n::LANGUE, a global that it has to put
 * back.
 */
#include "midi/labels.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "i18n/i18n.h"

namespace midi {
namespace {

using testing::World;

TEST(Label, PiecesJoinedBySeparators) {
  World w;
  struct Row {
    const char* path;
    std::optional<std::string> want;
  } rows[] = {
      {"son/sens", "Réaction au son › Sensibilité"},
      {"hab/on", "Habillage › Afficher l'habillage (H)"},
      {"live/fx_aucun", "Enchaînement › Inclure « Aucun style »"},
      {"action/suivante", "Scène suivante"},
      {"scene/s1/lancer", "Scène › Ville › Afficher à l'écran"},
      {"scene/s1/palette", "Scène › Ville › Couleurs"},
      {"scene/s1/look/pulsation", "Scène › Ville › Pulsation sur les beats"},
      {"scene/s1/rendu/lampes", "Scène › Ville › Intensité des lampes"},
      {"scene/s1/param/forme", "Scène › Ville › Forme des anneaux"},
      {"scene/s1/fx/e1/segments", "Scène › Ville › Kaléidoscope › Segments"},
      {"style/st1/activer", "Style › Nuit › Activer"},
      {"style/st1/fx/e1/segments", "Style › Nuit › Kaléidoscope › Segments"},
      {"style/st1/fx/e1/actif", "Style › Nuit › Kaléidoscope › Actif"},
      {"style/st1/fx/e1/react/0/quantite", "Style › Nuit › Kaléidoscope › Réaction au son 1 · Quantité"},
      {"style/st1/fx/e1/react/0/seuil", "Style › Nuit › Kaléidoscope › Réaction au son 1 · Ignorer les sons faibles"},
      {"style/st1/fx/e1/react/x/lissage", "Style › Nuit › Kaléidoscope › Réaction au son 1 · Lissage"},
      {"playlist/p1/choisir", "Playlist › Principale › Choisir"},
      {"hab/h1/activer", "Habillage › Logo › Afficher"},
      {"hab/h1/c1/visible", "Habillage › Logo › Marque › Afficher"},
      {"hab/h1/c1/p/opacite", "Habillage › Logo › Marque › Opacité"},
      {"hab/h1/c2/texte/ombre_flou", "Habillage › Logo › Titre › Flou de l'ombre"},
      {"hab/h1/c1/react/2/quantite", "Habillage › Logo › Marque › Réaction au son 3 · Quantité"},
      // Nothing to name.
      {"playlist/p9/choisir", std::nullopt},
      {"scene/s9/lancer", std::nullopt},
      {"scene/s2/param/forme", std::nullopt},
      {"scene/s2/fx/e1/actif", std::nullopt},
      {"style/st1/fx/e4/actif", std::nullopt},  // unknown kind
      {"style/st1/fx/e1/inconnu", std::nullopt},
      {"hab/h1/c9/visible", std::nullopt},
      {"hab/h1/c3/p/opacite", std::nullopt},
      {"son/sens/", std::nullopt},
      {"", std::nullopt},
      {"action/inconnue", std::nullopt},
  };
  // Reactions count from 0 in a path and from 1 in its label, so react/0 reads "Réaction au son
  // 1". The label does not check that the reaction exists: react/2 on c1, which has a single one,
  // still reads 3, and react/x reads 1. resolve is stricter and refuses style/st1/fx/e1/react/2.
  for (const auto& r : rows) EXPECT_EQ(label(r.path, w.project), r.want) << r.path;
}

TEST(Label, BuiltFromTheProjectAsItIsNow) {
  World w;
  // Names are read from the project at each call, so a rename shows in the next label without any
  // refresh.
  w.project.scenes[0].name = "Plage";
  EXPECT_EQ(label("scene/s1/look/vitesse", w.project), "Scène › Plage › Vitesse");
  w.project.playlists.clear();
  EXPECT_FALSE(label("playlist/p1/choisir", w.project));
}

TEST(Label, TranslatedPieceByPieceWithTheSameSeparator) {
  World w;
  // The language is shared by other tests, so both labels are made while English is set and the
  // old value is back before anything is checked. "Ville" stays as it is, being a name from the
  // project and not a caption.
  const auto saved = i18n::LANGUE.load();
  i18n::LANGUE = i18n::EN;
  auto sens = label("son/sens", w.project);
  auto speed = label("scene/s1/look/vitesse", w.project);
  i18n::LANGUE = saved;
  EXPECT_EQ(sens, "Sound reaction › Sensitivity");
  EXPECT_EQ(speed, "Scene › Ville › Speed");
}

}  // namespace
}  // namespace midi
