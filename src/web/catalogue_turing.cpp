// Parameters of the scene kind "turing".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a table of five rows, of which "style" chooses among these three labels.
constexpr std::string_view kTuringStyle[] = {"Taches", "Labyrinthe", "Corail"};
}  // namespace

// The upper bound 2 of "style" is the position of Corail and has to grow with the list.
const ParamSpec TURING[] = {
    {"echelle", "Échelle du motif", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"style", "Style", kTuringStyle, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"gouttes", "Gouttes au beat", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"contraste", "Contraste", {}, 2, 0.5f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
