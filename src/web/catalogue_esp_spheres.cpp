// Parameters of the scene kind "esp-spheres".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. The floor of ecart equals the ceiling of
// taille, 1.5, so the spacing value is never below the size value.
const ParamSpec ESP_SPHERES[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.3f, 1.5f, 1.0f, 0, false},
    {"ecart", "Écart", {}, 2, 1.5f, 5.0f, 2.5f, 0, false},
    {"reflets", "Reflets", {}, 2, 0.0f, 1.0f, 0.6f, 0, false},
};

}  // namespace web::catalogue
