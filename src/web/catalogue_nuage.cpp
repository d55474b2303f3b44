// Parameters of the scene kind "nuage".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings; four labels make 3, Spirale, the upper limit of forme.
constexpr std::string_view kNuageForme[] = {"Cœur", "Tore", "Cube", "Spirale"};
}  // namespace

// The image row is the only one with 4 in its next-to-last field, so it is a poor template for new
// rows.
const ParamSpec NUAGE[] = {
    {"forme", "Forme", kNuageForme, 0, 0.0f, 3.0f, 0.0f, 0, true},
    {"n", "Nombre d'éléments", {}, 0, 500.0f, 5000.0f, 2500.0f, 0, true},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"dispersion", "Dispersion aux basses", {}, 2, 0.0f, 3.0f, 0.15f, 0, false},
    {"retour", "Retour", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"image", "Image", {}, 2, 0.0f, 1.0f, 0.0f, 4, true},
};

}  // namespace web::catalogue
