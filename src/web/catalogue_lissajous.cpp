// Parameters of the scene kind "lissajous".
#include "web/catalogue.h"

namespace web::catalogue {

// Gives six settings their limits and starting values. Both figure_beat and points are 0-to-1
// switches, but the first starts on and the second off.
const ParamSpec LISSAJOUS[] = {
    {"n", "Nombre d'éléments", {}, 0, 1.0f, 6.0f, 3.0f, 0, true},
    {"trainees", "Longueur des traînées", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"complexite", "Complexité", {}, 2, 0.5f, 3.0f, 1.0f, 0, false},
    {"figure_beat", "Changer de figure au beat", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"points", "Points au lieu de traits", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
