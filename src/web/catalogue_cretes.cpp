// Parameters of the scene kind "cretes".
#include "web/catalogue.h"

namespace web::catalogue {

// The range of inclinaison is not symmetric: it runs from -0.5 to 0.8 around a default of 0, so
// code using it must accept both signs.
const ParamSpec CRETES[] = {
    {"n", "Nombre d'éléments", {}, 0, 20.0f, 80.0f, 40.0f, 0, true},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"largeur", "Largeur du relief", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"cache", "Lignes cachées", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"inclinaison", "Inclinaison", {}, 2, -0.5f, 0.8f, 0.0f, 0, false},
};

}  // namespace web::catalogue
