// Parameters of the scene kind "lave".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives five settings their limits and starting values. A 0-to-1 switch, lampe starts off, and n
// stays small, between 3 and 10.
const ParamSpec LAVE[] = {
    {"n", "Nombre d'éléments", {}, 0, 3.0f, 10.0f, 6.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"viscosite", "Viscosité", {}, 2, 0.5f, 3.0f, 1.0f, 0, false},
    {"temperature", "Température", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"lampe", "Forme de lampe", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
