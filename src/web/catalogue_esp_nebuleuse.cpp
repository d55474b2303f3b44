// Parameters of the scene kind "esp-nebuleuse".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. The range of etoiles reaches 0, but densite
// stops at 0.2 and contraste at 0.5, so neither of those can be zeroed.
const ParamSpec ESP_NEBULEUSE[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"densite", "Densité", {}, 2, 0.2f, 2.0f, 1.0f, 0, false},
    {"contraste", "Contraste", {}, 2, 0.5f, 3.0f, 1.0f, 0, false},
    {"etoiles", "Étoiles", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
