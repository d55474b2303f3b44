// Parameters of the scene kind "constellation".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// The value of forme is an index here, so its default 0 means Sphère and its upper bound 2 means
// Cube.
constexpr std::string_view kConstellationForme2[] = {"Sphère", "Tore", "Cube"};
}  // namespace

// The bounds of liens, 0.5 and 2, are half and twice its default of 1.
const ParamSpec CONSTELLATION[] = {
    {"n", "Nombre de points", {}, 0, 200.0f, 2000.0f, 900.0f, 0, true},
    {"liens", "Longueur des liens", {}, 2, 0.5f, 2.0f, 1.0f, 0, true},
    {"taille", "Taille des points", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
};
// Both respiration and scintillement default to their lower bound, 0.
const ParamSpec CONSTELLATION_2[] = {
    {"forme", "Forme", kConstellationForme2, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"respiration", "Respiration", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
    {"scintillement", "Scintillement", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
