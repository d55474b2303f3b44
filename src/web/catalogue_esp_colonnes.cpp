// Parameters of the scene kind "esp-colonnes".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. Only piliers is a count, with whole-number
// limits of 3 and 12 and a start of 6; the other rows take fractions.
const ParamSpec ESP_COLONNES[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"piliers", "Piliers", {}, 0, 3.0f, 12.0f, 6.0f, 0, false},
    {"torsion", "Torsion", {}, 2, 0.0f, 2.0f, 0.5f, 0, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.1f, 0.8f, 0.35f, 0, false},
};

}  // namespace web::catalogue
