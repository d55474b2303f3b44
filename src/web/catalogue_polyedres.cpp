// Parameters of the scene kind "polyedres".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, where rendu is 0 for Filaire and 1 for Plein.
constexpr std::string_view kPolyedresRendu[] = {"Filaire", "Plein"};
}  // namespace

// The switches inverse and deplier share the range of rendu but have no labels; deplier is the one
// that starts on.
const ParamSpec POLYEDRES[] = {
    {"n", "Nombre d'éléments", {}, 0, 1.0f, 5.0f, 4.0f, 0, true},
    {"ecart", "Écart", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"rendu", "Rendu", kPolyedresRendu, 0, 0.0f, 1.0f, 0.0f, 0, true},
    {"inverse", "Ordre inversé", {}, 0, 0.0f, 1.0f, 0.0f, 0, true},
    {"deplier", "Déplier au beat", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
