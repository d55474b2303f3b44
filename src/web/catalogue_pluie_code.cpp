// Parameters of the scene kind "pluie-code".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines five bounded settings, with caracteres holding the position of one of these labels.
constexpr std::string_view kPluieCodeCaracteres[] = {"Points", "Binaire", "Blocs"};
}  // namespace

// A 0-to-1 switch, tete starts on; caracteres starts at 0, which is Points.
const ParamSpec PLUIE_CODE[] = {
    {"n", "Nombre d'éléments", {}, 0, 20.0f, 120.0f, 60.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"caracteres", "Caractères", kPluieCodeCaracteres, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"longueur", "Longueur des colonnes", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"tete", "Tête brillante", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
