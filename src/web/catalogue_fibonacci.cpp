// Parameters of the scene kind "fibonacci".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, with forme holding the position of one of these three labels.
constexpr std::string_view kFibonacciForme[] = {"Sphère", "Disque", "Cône"};
}  // namespace

// The 137.5 start of angle is close to the golden angle, about 137.51 degrees, the turn between
// neighbours in a Fibonacci spiral.
const ParamSpec FIBONACCI[] = {
    {"n", "Nombre d'éléments", {}, 0, 200.0f, 3000.0f, 1200.0f, 0, true},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"ouverture", "Ouverture au beat", {}, 2, 0.0f, 3.0f, 0.8f, 0, false},
    {"forme", "Forme", kFibonacciForme, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"angle", "Angle (degrés)", {}, 2, 120.0f, 150.0f, 137.5f, 1, false},
    {"angle_basses", "Angle au hasard sur les basses", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
