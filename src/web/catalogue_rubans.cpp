// Parameters of the scene kind "rubans".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a constant table of six rows and the labels that its "trajectoire" row refers to.
constexpr std::string_view kRubansTrajectoire[] = {"Calme", "Nerveuse", "Spirale"};
}  // namespace

// The bounds 0 and 2 of "trajectoire" are the first and last label positions, Calme and Spirale.
const ParamSpec RUBANS[] = {
    {"n", "Nombre d'éléments", {}, 0, 1.0f, 8.0f, 4.0f, 0, true},
    {"torsion", "Torsion", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"longueur", "Longueur", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"trajectoire", "Trajectoire", kRubansTrajectoire, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"bords", "Bords lumineux", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
