// Parameters of the scene kind "hyperespace".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits eight bounded settings over two tables, with the star shape chosen by label position.
constexpr std::string_view kHyperespaceForme[] = {"Traits", "Points", "Cubes", "Pyramides"};
}  // namespace

// Four labels give forme an upper limit of 3, so 0 is Traits and 3 is Pyramides.
const ParamSpec HYPERESPACE[] = {
    {"n", "Nombre d'étoiles", {}, 0, 300.0f, 4000.0f, 1600.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"trainees", "Longueur des traînées", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"taille", "Taille des étoiles", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"forme", "Forme des étoiles", kHyperespaceForme, 0, 0.0f, 3.0f, 0.0f, 0, true},
    {"nebuleuse", "Nébuleuse", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
};
// Both settings start at 0, the floor of their range, whereas vitesse, trainees, taille and
// nebuleuse start at 1.
const ParamSpec HYPERESPACE_2[] = {
    {"courbure", "Courbure", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
    {"saut", "Saut au beat", {}, 2, 0.0f, 3.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
