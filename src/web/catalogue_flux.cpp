// Parameters of the scene kind "flux".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, with nuage holding the position of one of these labels.
constexpr std::string_view kFluxNuage[] = {"Sphère", "Plan", "Tore"};
}  // namespace

// Here trainees is a 0-to-1 switch that starts off, although tables such as HYPERESPACE use the
// same key for a length.
const ParamSpec FLUX[] = {
    {"n", "Nombre d'éléments", {}, 0, 500.0f, 6000.0f, 3000.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"echelle", "Échelle des courants", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"trainees", "Traînées", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"nuage", "Forme du nuage", kFluxNuage, 0, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
