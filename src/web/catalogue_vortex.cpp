// Parameters of the scene kind "vortex".
#include "web/catalogue.h"

namespace web::catalogue {

// Defines a table of six rows without label lists; "inverse" has the bounds 0 and 1, and "bras"
// may go down to 0, which is also its preset.
const ParamSpec VORTEX[] = {
    {"n", "Nombre d'éléments", {}, 0, 500.0f, 6000.0f, 3000.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"profondeur", "Profondeur", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"inverse", "Sens inverse", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"bras", "Bras", {}, 0, 0.0f, 6.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
