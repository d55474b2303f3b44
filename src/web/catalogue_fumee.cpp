// Parameters of the scene kind "fumee".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, with source holding the position of one of these labels.
constexpr std::string_view kFumeeSource[] = {"Point", "Ligne", "Cercle"};
}  // namespace

// Of the fractional settings only turbulence can reach 0; vitesse stops at 0.2, and densite and
// dissipation stop at 0.3.
const ParamSpec FUMEE[] = {
    {"n", "Nombre d'éléments", {}, 0, 200.0f, 2500.0f, 1200.0f, 0, true},
    {"turbulence", "Turbulence", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"source", "Source", kFumeeSource, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"densite", "Densité", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"dissipation", "Dissipation", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
