// Parameters of the scene kind "grille".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines five bounded settings, two of them chosen from label lists of different lengths.
constexpr std::string_view kGrilleCases[] = {"Grosses", "Normales", "Fines"};
constexpr std::string_view kGrilleOndes[] = {"Cercles", "Lignes"};
}  // namespace

// Each limit follows its own list: cases stops at 2 for three labels, ondes at 1 for two. The
// start of 1 for cases means Normales.
const ParamSpec GRILLE[] = {
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"cases", "Taille des cases", kGrilleCases, 0, 0.0f, 2.0f, 1.0f, 0, true},
    {"ondes", "Ondes", kGrilleOndes, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"horizon", "Soleil à l'horizon", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
