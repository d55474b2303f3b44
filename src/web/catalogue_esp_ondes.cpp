// Parameters of the scene kind "esp-ondes".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. An on/off choice, filaire is written as a
// whole-number range from 0 to 1 without labels, and its start of 0 means off.
const ParamSpec ESP_ONDES[] = {
    {"avance", "Avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"vagues", "Hauteur des vagues", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"ecart", "Écart", {}, 2, 0.6f, 3.0f, 1.4f, 0, false},
    {"filaire", "Fil de fer", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
