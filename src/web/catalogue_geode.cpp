// Parameters of the scene kind "geode".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits six bounded settings over two tables, the second of which uses this label list.
constexpr std::string_view kGeodeOuverture2[] = {"Entière", "Coupée"};
}  // namespace

const ParamSpec GEODE[] = {
    {"n", "Nombre de cristaux", {}, 0, 300.0f, 3000.0f, 1500.0f, 0, true},
    {"longueur", "Longueur des cristaux", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"epaisseur", "Épaisseur des cristaux", {}, 2, 0.3f, 2.5f, 1.0f, 0, false},
};
// With two labels, ouverture stops at 1 and starts at 0, Entière. FIBONACCI and MANDALA use the
// same key for a fractional amount.
const ParamSpec GEODE_2[] = {
    {"eclat", "Éclat", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"croissance", "Croissance au beat", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"ouverture", "Ouverture", kGeodeOuverture2, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
