// Parameters of the scene kind "cellules".
#include "web/catalogue.h"

namespace web::catalogue {

// The default of respiration is its lower bound, 0, while bords cannot go below 0.3 and so never
// reaches zero.
const ParamSpec CELLULES[] = {
    {"n", "Nombre d'éléments", {}, 0, 6.0f, 60.0f, 24.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"bords", "Épaisseur des bords", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"plein", "Remplissage", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"respiration", "Respiration", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
