// Parameters of the scene kind "lucioles".
#include "web/catalogue.h"

namespace web::catalogue {

const ParamSpec LUCIOLES[] = {
    {"n", "Nombre d'éléments", {}, 0, 50.0f, 2000.0f, 800.0f, 0, true},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"synchro", "Synchronisation", {}, 2, 0.0f, 1.0f, 0.35f, 0, false},
    {"duree", "Durée du clignotement", {}, 2, 0.05f, 0.6f, 0.2f, 0, false},
};

}  // namespace web::catalogue
