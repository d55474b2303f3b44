// Parameters of the scene kind "cordes".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// The value of orientation counts from 0, so 2 selects Rayons; a new label belongs at the end to
// keep existing values.
constexpr std::string_view kCordesOrientation[] = {"Verticales", "Horizontales", "Rayons"};
}  // namespace

// The default of epaisseur equals its minimum, 1, so it can only be raised.
const ParamSpec CORDES[] = {
    {"n", "Nombre d'éléments", {}, 0, 8.0f, 64.0f, 24.0f, 0, true},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"orientation", "Orientation", kCordesOrientation, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"tension", "Tension", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"epaisseur", "Épaisseur", {}, 0, 1.0f, 4.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
