// Parameters of the scene kind "esp-alveoles".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. The first three rows are separate copies of
// the ones in the other esp- tables, so editing them here changes this kind alone.
const ParamSpec ESP_ALVEOLES[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"alveoles", "Taille des alvéoles", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.1f, 0.6f, 0.3f, 0, false},
    {"ondulation", "Ondulation", {}, 2, 0.0f, 2.0f, 0.5f, 0, false},
};

}  // namespace web::catalogue
