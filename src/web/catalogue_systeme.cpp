// Parameters of the scene kind "systeme".
#include "web/catalogue.h"

namespace web::catalogue {

// Defines two tables for the same scene kind, with six ids that are distinct across them.
const ParamSpec SYSTEME[] = {
    {"n", "Nombre de planètes", {}, 0, 1.0f, 8.0f, 8.0f, 0, true},
    {"ceinture", "Ceinture d'astéroïdes", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"trainees", "Traînées", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};
// A const array at namespace scope stays local to its file unless an extern declaration comes
// first.
const ParamSpec SYSTEME_2[] = {
    {"soleil", "Taille du soleil", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"lunes", "Lunes", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"excentricite", "Excentricité", {}, 2, 0.0f, 0.6f, 0.0f, 0, false},
};

}  // namespace web::catalogue
