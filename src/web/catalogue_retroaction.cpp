// Parameters of the scene kind "retroaction".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a constant table of five rows, two of which take their labels from the lists here.
constexpr std::string_view kRetroactionSens[] = {"Vers l'extérieur", "Vers l'intérieur"};
constexpr std::string_view kRetroactionBase[] = {"Cercle", "Carré", "Étoile"};
}  // namespace

// The row "base" runs from 0 to 2 over three labels, so a fourth label needs a 3 there.
const ParamSpec RETROACTION[] = {
    {"n", "Nombre d'éléments", {}, 0, 8.0f, 60.0f, 30.0f, 0, true},
    {"torsion", "Torsion", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"sens", "Zoom", kRetroactionSens, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"base", "Forme de base", kRetroactionBase, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"persistance", "Persistance", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
