// Parameters of the scene kind "esp-anneaux".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. Since taille starts at 0.85, it can grow by
// only 0.15 to its ceiling but shrink by 0.35 to its floor.
const ParamSpec ESP_ANNEAUX[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.5f, 1.0f, 0.85f, 0, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.03f, 0.3f, 0.1f, 0, false},
    {"rotation", "Rotation", {}, 2, 0.0f, 2.0f, 0.5f, 0, false},
};

}  // namespace web::catalogue
