// Parameters of the scene kind "petales".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines four bounded settings, one chosen from these labels.
constexpr std::string_view kPetalesForme[] = {"Pétale", "Feuille", "Confetti"};
}  // namespace

// The range of forme ends at 2, Confetti, and starts at 0, Pétale.
const ParamSpec PETALES[] = {
    {"n", "Nombre d'éléments", {}, 0, 30.0f, 400.0f, 150.0f, 0, true},
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"forme", "Forme", kPetalesForme, 0, 0.0f, 2.0f, 0.0f, 0, true},
};

}  // namespace web::catalogue
