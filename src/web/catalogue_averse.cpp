// Parameters of the scene kind "averse".
#include "web/catalogue.h"

namespace web::catalogue {

// No id here may return in AVERSE_2, since the two are joined into one list.
const ParamSpec AVERSE[] = {
    {"n", "Densité de pluie", {}, 0, 300.0f, 4000.0f, 1400.0f, 0, true},
    {"chute", "Vitesse de chute", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"eclaboussures", "Éclaboussures", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
};
// The range is signed and symmetric, so the default 0 sits midway.
const ParamSpec AVERSE_2[] = {
    {"vent", "Vent", {}, 2, -1.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
