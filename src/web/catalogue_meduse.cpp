// Parameters of the scene kind "meduse".
#include "web/catalogue.h"

namespace web::catalogue {

// Splits eight bounded settings over two tables. Here n counts tentacles, and the number of
// jellyfish has its own key, meduses.
const ParamSpec MEDUSE[] = {
    {"n", "Nombre de tentacules", {}, 0, 6.0f, 60.0f, 28.0f, 0, true},
    {"longueur", "Longueur des tentacules", {}, 2, 0.3f, 2.5f, 1.0f, 0, false},
    {"ondulation", "Ondulation", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"poussieres", "Poussières", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};
// The count in meduses starts at its floor of 1. The limit of 0.9 on transparence keeps it short
// of 1.
const ParamSpec MEDUSE_2[] = {
    {"meduses", "Nombre de méduses", {}, 0, 1.0f, 10.0f, 1.0f, 0, true},
    {"espacement", "Espacement des méduses", {}, 2, 0.5f, 3.0f, 1.0f, 0, true},
    {"transparence", "Transparence", {}, 2, 0.0f, 0.9f, 0.0f, 0, false},
    {"battement", "Battement", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
