// Parameters of the scene kind "eclats".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines seven bounded settings in two tables, the first drawing its shape labels from this list.
// A label's position is its value, so 0 means Tétraèdre and 2 means Icosaèdre.
constexpr std::string_view kEclatsForme[] = {"Tétraèdre", "Cube", "Icosaèdre"};
}  // namespace

const ParamSpec ECLATS[] = {
    {"n", "Nombre d'éclats", {}, 0, 50.0f, 600.0f, 200.0f, 0, true},
    {"forme", "Forme", kEclatsForme, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"explosion", "Explosion", {}, 2, 0.0f, 2.5f, 1.0f, 0, false},
    {"taille", "Taille", {}, 2, 0.3f, 2.5f, 1.0f, 0, false},
};
// Neither setting here uses a label list; both start at 1 and can be lowered to 0.
const ParamSpec ECLATS_2[] = {
    {"rotation_noyau", "Vitesse de rotation du noyau", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"explosion_beat", "Explosion au beat", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
