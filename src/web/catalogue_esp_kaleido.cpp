// Parameters of the scene kind "esp-kaleido".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. While symetries starts at 5 and cannot drop
// below 2, rotation starts at 0.3 and can be brought down to 0.
const ParamSpec ESP_KALEIDO[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"symetries", "Symétries", {}, 0, 2.0f, 8.0f, 5.0f, 0, false},
    {"complexite", "Complexité", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"rotation", "Rotation", {}, 2, 0.0f, 2.0f, 0.3f, 0, false},
};

}  // namespace web::catalogue
