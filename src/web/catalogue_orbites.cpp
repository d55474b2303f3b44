// Parameters of the scene kind "orbites".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits six bounded settings over two tables, with these six labels serving the second.
constexpr std::string_view kOrbitesForme2[] = {"Cercle", "Ellipse", "Polygone", "Triangle", "Étoile", "Cœur"};
}  // namespace

const ParamSpec ORBITES[] = {
    {"n", "Nombre d'anneaux", {}, 0, 5.0f, 60.0f, 30.0f, 0, true},
    {"ecart", "Écart entre anneaux", {}, 2, 0.03f, 0.2f, 0.1f, 0, true},
    {"epaisseur", "Épaisseur", {}, 2, 0.3f, 4.0f, 1.0f, 0, true},
    {"balance", "Balancement", {}, 2, 0.0f, 2.5f, 1.0f, 0, false},
};
// The range of forme ends at 5, Cœur, and starts at 0, Cercle; a seventh label would need a limit
// of 6.
const ParamSpec ORBITES_2[] = {
    {"inclinaison", "Inclinaison", {}, 2, 0.0f, 1.5f, 0.0f, 0, false},
    {"forme", "Forme", kOrbitesForme2, 0, 0.0f, 5.0f, 0.0f, 0, true},
};

}  // namespace web::catalogue
