// Parameters of the scene kind "meteores".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines seven bounded settings, with direction holding the position of one of these six labels.
constexpr std::string_view kMeteoresDirection[] = {"Bas droite", "Bas gauche", "Haut droite", "Haut gauche", "Croisées", "Toutes"};
}  // namespace

// The range of direction ends at 5, Toutes, and starts at 0, Bas droite. With angle held between
// 10 and 80 degrees, neither 0 nor 90 can be chosen.
const ParamSpec METEORES[] = {
    {"n", "Nombre d'éléments", {}, 0, 20.0f, 300.0f, 80.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"trainees", "Longueur des traînées", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"direction", "Direction", kMeteoresDirection, 0, 0.0f, 5.0f, 0.0f, 0, false},
    {"angle", "Angle (degrés)", {}, 0, 10.0f, 80.0f, 30.0f, 0, false},
    {"pluie", "Pluie au beat", {}, 0, 0.0f, 20.0f, 6.0f, 0, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
