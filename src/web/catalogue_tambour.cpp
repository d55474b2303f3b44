// Parameters of the scene kind "tambour".
#include "web/catalogue.h"

namespace web::catalogue {

// Defines three rows here and three in TAMBOUR_2, with distinct ids and no label lists.
const ParamSpec TAMBOUR[] = {
    {"n", "Barres par anneau", {}, 0, 12.0f, 80.0f, 40.0f, 0, true},
    {"rayon", "Rayon", {}, 2, 1.5f, 5.0f, 3.2f, 0, false},
    {"longueur", "Longueur des barres", {}, 2, 0.3f, 2.5f, 0.4f, 0, false},
};
// The counts "anneaux" and "n" have lower bounds of 1 and 12, so their ranges leave out 0.
const ParamSpec TAMBOUR_2[] = {
    {"anneaux", "Nombre d'anneaux", {}, 0, 1.0f, 3.0f, 1.0f, 0, true},
    {"symetrie", "Symétrie", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"profondeur", "Profondeur", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
