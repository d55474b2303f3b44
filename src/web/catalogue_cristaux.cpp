// Parameters of the scene kind "cristaux".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Looked up by disposition: 0 Cercle, 1 Grille, 2 Hasard, with Cercle as the default.
constexpr std::string_view kCristauxDisposition[] = {"Cercle", "Grille", "Hasard"};
}  // namespace

// By its label seuil is a time in seconds, from 0.3 to 4, unlike the plain factors around it.
const ParamSpec CRISTAUX[] = {
    {"n", "Nombre d'éléments", {}, 0, 20.0f, 200.0f, 80.0f, 0, true},
    {"hauteur", "Hauteur", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"disposition", "Disposition", kCristauxDisposition, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"seuil", "Calme avant un drop (s)", {}, 2, 0.3f, 4.0f, 1.5f, 0, false},
    {"finesse", "Finesse", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
