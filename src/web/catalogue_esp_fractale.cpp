// Parameters of the scene kind "esp-fractale".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. A count of detail levels, niveaux runs from
// 2 to 5 and starts at 4, leaving one level above the start and two below.
const ParamSpec ESP_FRACTALE[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"niveaux", "Niveaux de détail", {}, 0, 2.0f, 5.0f, 4.0f, 0, false},
    {"echelle", "Échelle", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"creux", "Creux", {}, 2, 0.5f, 1.5f, 1.0f, 0, false},
};

}  // namespace web::catalogue
