// Parameters of the scene kind "lanternes".
#include "web/catalogue.h"

namespace web::catalogue {

// Splits six bounded settings over two tables. Here reflets is a 0-to-1 switch that starts on,
// whereas ESP_SPHERES uses the same key for a fractional amount.
const ParamSpec LANTERNES[] = {
    {"n", "Nombre de lanternes", {}, 0, 50.0f, 800.0f, 240.0f, 0, true},
    {"montee", "Vitesse de montée", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"reflets", "Reflets", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};
const ParamSpec LANTERNES_2[] = {
    {"derive", "Dérive", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"scintillement", "Scintillement", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
