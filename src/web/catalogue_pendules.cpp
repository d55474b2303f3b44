// Parameters of the scene kind "pendules".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, where disposition is 0 for Ligne and 1 for Cercle.
constexpr std::string_view kPendulesDisposition[] = {"Ligne", "Cercle"};
}  // namespace

// The rows trainees and disposition hold the same numbers; only the label list makes one a named
// choice and the other a plain switch.
const ParamSpec PENDULES[] = {
    {"n", "Nombre d'éléments", {}, 0, 8.0f, 40.0f, 20.0f, 0, true},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"longueur", "Longueur", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"trainees", "Traînées", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"disposition", "Disposition", kPendulesDisposition, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"epaisseur", "Épaisseur des traits", {}, 0, 1.0f, 12.0f, 2.0f, 0, false},
};

}  // namespace web::catalogue
