// Parameters of the scene kind "bulles".
#include "web/catalogue.h"

namespace web::catalogue {

// The range of eclatement is wider than its neighbours', 0 to 10 with a default of 3, and its
// lower end 0 is a legal value.
const ParamSpec BULLES[] = {
    {"n", "Nombre d'éléments", {}, 0, 20.0f, 300.0f, 120.0f, 0, true},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"eclatement", "Éclatement au beat", {}, 0, 0.0f, 10.0f, 3.0f, 0, false},
    {"irisation", "Irisation", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"remplies", "Remplies", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
