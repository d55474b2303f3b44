// Parameters of the scene kind "tentacules".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a table of six rows, one of which chooses between these labels by position, counted from
// 0.
constexpr std::string_view kTentaculesOrigine[] = {"Sol", "Plafond", "Centre"};
}  // namespace

// Reordering the labels changes what the preset 0 of "origine" selects, Sol at present.
const ParamSpec TENTACULES[] = {
    {"n", "Nombre d'éléments", {}, 0, 3.0f, 16.0f, 8.0f, 0, true},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"longueur", "Longueur", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"ventouses", "Ventouses", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"origine", "Origine", kTentaculesOrigine, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"epaisseur", "Épaisseur des traits", {}, 0, 1.0f, 12.0f, 2.0f, 0, false},
};

}  // namespace web::catalogue
