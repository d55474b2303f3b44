// Parameters of the scene kind "neurones".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines five bounded settings, with forme holding the position of one of these labels.
constexpr std::string_view kNeuronesForme[] = {"Sphère", "Plan"};
}  // namespace

// The ceiling of 6 for liens lies well under the floor of 30 for n, so links per element stay
// fewer than elements.
const ParamSpec NEURONES[] = {
    {"n", "Nombre d'éléments", {}, 0, 30.0f, 300.0f, 120.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"liens", "Liens par neurone", {}, 0, 1.0f, 6.0f, 3.0f, 0, true},
    {"impulsions", "Impulsions sur les basses", {}, 0, 0.0f, 40.0f, 12.0f, 0, false},
    {"forme", "Forme du réseau", kNeuronesForme, 0, 0.0f, 1.0f, 0.0f, 0, true},
};

}  // namespace web::catalogue
