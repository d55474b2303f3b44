// Parameters of the scene kind "asteroides".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// The position is the value: 0 is Rocher, 2 is Cube, so reordering changes what a stored number
// selects.
constexpr std::string_view kAsteroidesForme2[] = {"Rocher", "Cristal", "Cube"};
}  // namespace

// Ids are read per kind: etoiles runs from 0 to 1 here but from 0 to 2 in AURORE.
const ParamSpec ASTEROIDES[] = {
    {"n", "Nombre de rochers", {}, 0, 100.0f, 1500.0f, 520.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"taille", "Taille des rochers", {}, 2, 0.3f, 2.5f, 1.0f, 0, false},
    {"etoiles", "Étoiles", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};
const ParamSpec ASTEROIDES_2[] = {
    {"forme", "Forme", kAsteroidesForme2, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"rotation", "Rotation des rochers", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
