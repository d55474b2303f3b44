// Parameters of the scene kind "verre".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a table of five rows, with "forme" choosing among these labels.
constexpr std::string_view kVerreForme[] = {"Prisme", "Cube", "Diamant"};
}  // namespace

// "transparence" stops at 0.9, short of 1, while "reflets" reaches 1 and is preset to 0.9.
const ParamSpec VERRE[] = {
    {"n", "Nombre d'éléments", {}, 0, 20.0f, 200.0f, 90.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"forme", "Forme", kVerreForme, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"transparence", "Transparence", {}, 2, 0.0f, 0.9f, 0.25f, 0, false},
    {"reflets", "Reflets", {}, 2, 0.0f, 1.0f, 0.9f, 0, false},
};

}  // namespace web::catalogue
