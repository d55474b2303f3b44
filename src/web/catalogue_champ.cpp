// Parameters of the scene kind "champ".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Ordered from low to high; the default 1 of densite lands on Normale.
constexpr std::string_view kChampDensite[] = {"Faible", "Normale", "Forte"};
// Indexed by motif: 0 Cercles, 1 Lignes, 2 Spirale.
constexpr std::string_view kChampMotif2[] = {"Cercles", "Lignes", "Spirale"};
}  // namespace

// Both ondes and hauteur in CHAMP_2 may be 0, whereas taille stops at 0.3.
const ParamSpec CHAMP[] = {
    {"densite", "Densité", kChampDensite, 0, 0.0f, 2.0f, 1.0f, 0, true},
    {"ondes", "Ondes", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"taille", "Taille des points", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
};
const ParamSpec CHAMP_2[] = {
    {"motif", "Motif des ondes", kChampMotif2, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"hauteur", "Hauteur", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
