// Parameters of the procedural galaxy.
#include "web/catalogue.h"

namespace web::catalogue {

// Splits seven bounded settings over two tables. The label of n says it counts thousands, so its
// start of 30 means 30,000 stars and its limits mean 5,000 and 60,000.
const ParamSpec GALAXIE[] = {
    {"bras", "Nombre de bras", {}, 0, 1.0f, 8.0f, 4.0f, 0, true},
    {"n", "Étoiles (milliers)", {}, 0, 5.0f, 60.0f, 30.0f, 0, true},
    {"torsion", "Torsion des bras", {}, 2, 0.0f, 3.0f, 1.15f, 0, true},
    {"taille", "Taille des points", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
};
const ParamSpec GALAXIE_2[] = {
    {"bulbe", "Bulbe", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"poussiere", "Poussière", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
    {"collision", "Deuxième galaxie", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
