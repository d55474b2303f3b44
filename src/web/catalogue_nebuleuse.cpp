// Parameters of the scene kind "nebuleuse".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives five settings their limits and starting values. While etoiles is a fractional amount up to
// 2, brillantes is a count from 0 to 40.
const ParamSpec NEBULEUSE[] = {
    {"etoiles", "Étoiles", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"densite", "Densité", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"echelle", "Échelle", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"brillantes", "Étoiles brillantes", {}, 0, 0.0f, 40.0f, 8.0f, 0, false},
};

}  // namespace web::catalogue
