// Parameters of the scene kind "aurore".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Three labels answer to the values 0 to 2 of couleur_bas; a fourth would need its upper bound
// raised to 3.
constexpr std::string_view kAuroreCouleurBas[] = {"Couleur A", "Couleur B", "Dégradé"};
}  // namespace

// The defaults of couleur_bas and reflet are both 0, which for couleur_bas picks the first label,
// Couleur A.
const ParamSpec AURORE[] = {
    {"n", "Nombre d'éléments", {}, 0, 1.0f, 6.0f, 3.0f, 0, true},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"etoiles", "Étoiles", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"hauteur", "Hauteur", {}, 2, 0.3f, 2.0f, 1.0f, 0, false},
    {"couleur_bas", "Couleur du bas", kAuroreCouleurBas, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"reflet", "Reflet", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
