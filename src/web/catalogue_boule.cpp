// Parameters of the scene kind "boule".
#include "web/catalogue.h"

namespace web::catalogue {

// The id boule repeats the kind's name but is an ordinary entry, from 0.5 to 2. The count of spots
// goes under taches, not n.
const ParamSpec BOULE[] = {
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"taille", "Taille des étoiles", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"taches", "Nombre d'étoiles", {}, 0, 20.0f, 400.0f, 120.0f, 0, true},
    {"faisceaux", "Faisceaux visibles", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"boule", "Taille de la boule", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
