// Parameters of the scene kind "esp-rubans".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. Both epaisseur and densite keep positive
// floors, 0.05 and 0.5, whereas eclats can go down to 0 from its start of 1.
const ParamSpec ESP_RUBANS[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.05f, 0.4f, 0.15f, 0, false},
    {"densite", "Densité", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"eclats", "Éclats", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
