// Parameters of the scene kind "feu".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives five settings their limits and starting values. Only vent has a signed range, from -2 to
// 2, and it starts at the midpoint, 0.
const ParamSpec FEU[] = {
    {"n", "Nombre d'éléments", {}, 0, 300.0f, 6000.0f, 3000.0f, 0, true},
    {"hauteur", "Hauteur", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"largeur", "Largeur du foyer", {}, 2, 0.3f, 5.0f, 3.0f, 0, false},
    {"etincelles", "Étincelles", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"vent", "Vent", {}, 2, -2.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
