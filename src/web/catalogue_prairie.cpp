// Parameters of the scene kind "prairie".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits nine bounded settings over two tables, the first using the firefly shapes and the second
// the hours.
constexpr std::string_view kPrairieLuciolesForme[] = {"Rond", "Carré", "Étoile"};
constexpr std::string_view kPrairieHeure2[] = {"Crépuscule", "Nuit"};
}  // namespace

// The lucioles switch starts on; size and shape are rows of their own, with ranges that do not
// depend on it.
const ParamSpec PRAIRIE[] = {
    {"n", "Densité d'herbe", {}, 0, 1000.0f, 15000.0f, 6000.0f, 0, true},
    {"hauteur", "Hauteur de l'herbe", {}, 2, 0.3f, 2.5f, 1.0f, 0, false},
    {"vent", "Force du vent", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"lucioles", "Lucioles", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"lucioles_taille", "Taille des lucioles", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"lucioles_forme", "Forme des lucioles", kPrairieLuciolesForme, 0, 0.0f, 2.0f, 0.0f, 0, false},
};
// Two labels limit heure to 1 here, while OCEAN_2 has three labels under the same key and a limit
// of 2.
const ParamSpec PRAIRIE_2[] = {
    {"fleurs", "Fleurs", {}, 2, 0.0f, 1.0f, 0.0f, 0, false},
    {"rafale", "Rafale au beat", {}, 2, 0.0f, 3.0f, 0.0f, 0, false},
    {"heure", "Heure", kPrairieHeure2, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
