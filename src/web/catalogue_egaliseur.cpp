// Parameters of the scene kind "egaliseur".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, one of which picks its shape from these labels by position.
constexpr std::string_view kEgaliseurForme[] = {"Barres", "Cylindres", "Points"};
}  // namespace

// The range of forme ends at 2, the last index of its three labels, so a fourth label would stay
// out of reach until that limit became 3.
const ParamSpec EGALISEUR[] = {
    {"n", "Nombre d'éléments", {}, 0, 16.0f, 64.0f, 32.0f, 0, true},
    {"hauteur", "Hauteur", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"profondeur", "Profondeur", {}, 0, 8.0f, 60.0f, 28.0f, 0, true},
    {"forme", "Forme", kEgaliseurForme, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"miroir", "Miroir", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
