// Parameters of the scene kind "gyroide".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits six bounded settings over two tables, with this label list used by motif in the second.
constexpr std::string_view kGyroideMotif2[] = {"Gyroïde", "Schwarz", "Diamant"};
}  // namespace

const ParamSpec GYROIDE[] = {
    {"avance", "Vitesse d'avance", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"parois", "Épaisseur des parois", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"passage", "Largeur du passage", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
};
// The ranges are not those of the esp- tables: virages starts at 1.0 instead of 0.6, and lumiere
// goes up to 3.0 instead of 2.0.
const ParamSpec GYROIDE_2[] = {
    {"motif", "Motif", kGyroideMotif2, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"lumiere", "Lumière", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
