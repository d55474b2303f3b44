// Parameters of the scene kind "ocean".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits six bounded settings over two tables; the two sun lists serve OCEAN and the third serves
// OCEAN_2.
constexpr std::string_view kOceanSoleil[] = {"Rayé", "Plein", "Caché"};
constexpr std::string_view kOceanFormeSoleil[] = {"Rond", "Dodécagone", "Cœur"};
constexpr std::string_view kOceanHeure2[] = {"Coucher", "Nuit", "Jour"};
}  // namespace

// Hiding the sun is value 2 of soleil, Caché, and not a separate switch, so that label must keep
// its position.
const ParamSpec OCEAN[] = {
    {"vagues", "Hauteur des vagues", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"soleil", "Soleil", kOceanSoleil, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"forme_soleil", "Forme du soleil", kOceanFormeSoleil, 0, 0.0f, 2.0f, 0.0f, 0, false},
};
const ParamSpec OCEAN_2[] = {
    {"houle", "Houle", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"heure", "Heure", kOceanHeure2, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"etoiles", "Étoiles", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
