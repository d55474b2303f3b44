// Parameters of the scene kind "essaim".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits seven bounded settings over two tables. Both label lists serve the second one, where a
// setting's value is the position of its label.
constexpr std::string_view kEssaimIndividus2[] = {"Cône", "Point", "Ligne"};
constexpr std::string_view kEssaimForme2[] = {"Sphère", "Anneau", "Huit"};
}  // namespace

const ParamSpec ESSAIM[] = {
    {"n", "Nombre d'individus", {}, 0, 500.0f, 5000.0f, 2200.0f, 0, true},
    {"agitation", "Agitation", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"rayon", "Taille de l'essaim", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"taille", "Taille des individus", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
};
// Both individus and forme run from 0 to 2 over three labels and start at Cône and Sphère. A list
// that changes length needs its upper limit changed too.
const ParamSpec ESSAIM_2[] = {
    {"individus", "Forme des individus", kEssaimIndividus2, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"cohesion", "Cohésion", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"forme", "Forme de l'essaim", kEssaimForme2, 0, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
