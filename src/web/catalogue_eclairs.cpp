// Parameters of the scene kind "eclairs".
#include "web/catalogue.h"

namespace web::catalogue {

// The default of frequence is its upper bound, 1, so it can only be lowered, down to 0.2 and never
// to zero.
const ParamSpec ECLAIRS[] = {
    {"pluie", "Pluie", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"frequence", "Fréquence des éclairs", {}, 2, 0.2f, 1.0f, 1.0f, 0, false},
    {"ramification", "Ramification", {}, 2, 0.0f, 1.0f, 0.35f, 0, false},
    {"flash_fond", "Flash du ciel", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
