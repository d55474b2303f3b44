// Parameters of the scene kind "mur".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits six bounded settings over two tables; the first label list serves MUR and the other two
// serve MUR_2.
constexpr std::string_view kMurGrille[] = {"Grosse", "Normale", "Fine"};
constexpr std::string_view kMurForme2[] = {"Carré", "Hexagone", "Triangle"};
constexpr std::string_view kMurOrigine2[] = {"Centre", "Gauche", "Hasard"};
}  // namespace

// The start of 1 for grille is the middle label, Normale.
const ParamSpec MUR[] = {
    {"grille", "Grille", kMurGrille, 0, 0.0f, 2.0f, 1.0f, 0, true},
    {"profondeur", "Profondeur", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"ondulation", "Ondulation", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"onde", "Onde des beats", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
};
// Three labels each give both settings an upper limit of 2, and they start at Carré and Centre.
const ParamSpec MUR_2[] = {
    {"forme", "Forme des pavés", kMurForme2, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"origine", "Origine de l'onde", kMurOrigine2, 0, 0.0f, 2.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
