// Parameters of the scene kind "mandala".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines five bounded settings, with petale holding the position of one of these labels.
constexpr std::string_view kMandalaPetale[] = {"Goutte", "Pointe", "Boucle"};
}  // namespace

// A 0-to-1 switch without labels, contre starts on; petale starts at 0, which is Goutte.
const ParamSpec MANDALA[] = {
    {"branches", "Branches", {}, 0, 4.0f, 16.0f, 8.0f, 0, true},
    {"n", "Nombre d'éléments", {}, 0, 2.0f, 8.0f, 5.0f, 0, true},
    {"petale", "Forme des pétales", kMandalaPetale, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"ouverture", "Ouverture au beat", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"contre", "Contre-rotation", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
