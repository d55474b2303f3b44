// Parameters of the scene kind "esp-treillis".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. With epaisseur capped at 0.3 and mailles
// never under 1.0, the bar thickness value stays below the mesh size value at every setting.
const ParamSpec ESP_TREILLIS[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"epaisseur", "Épaisseur des barres", {}, 2, 0.02f, 0.3f, 0.08f, 0, false},
    {"mailles", "Taille des mailles", {}, 2, 1.0f, 4.0f, 2.0f, 0, false},
    {"lueur", "Lueur", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
