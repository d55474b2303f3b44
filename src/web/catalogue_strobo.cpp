// Parameters of the scene kind "strobo".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a table of five rows, three of them choices between the labels listed here.
constexpr std::string_view kStroboForme[] = {"Cercle", "Carré", "Triangle", "Mélange"};
constexpr std::string_view kStroboRemplissage[] = {"Contour", "Plein"};
constexpr std::string_view kStroboFrequence[] = {"Chaque beat", "Un sur deux", "Un sur quatre"};
}  // namespace

// The two 3.0f of "forme" are its upper bound and its preset, both the position of Mélange, so
// inserting a label before it means changing both.
const ParamSpec STROBO[] = {
    {"forme", "Forme", kStroboForme, 0, 0.0f, 3.0f, 3.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"remplissage", "Remplissage", kStroboRemplissage, 0, 0.0f, 1.0f, 0.0f, 0, true},
    {"tourne", "Rotation des formes", {}, 2, 0.0f, 2.0f, 0.2f, 0, false},
    {"frequence", "Fréquence", kStroboFrequence, 0, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
