// Parameters of the scene kind "pixels".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines four bounded settings, all but vitesse chosen by label position.
constexpr std::string_view kPixelsPixels[] = {"Gros", "Moyens", "Fins"};
constexpr std::string_view kPixelsDecor[] = {"Montagnes", "Ville", "Mer"};
constexpr std::string_view kPixelsAstre[] = {"Soleil", "Lune"};
}  // namespace

// Limits follow list length: astre stops at 1 for two labels, pixels and decor at 2 for three. The
// start of 1 for pixels means Moyens.
const ParamSpec PIXELS[] = {
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"pixels", "Taille des pixels", kPixelsPixels, 0, 0.0f, 2.0f, 1.0f, 0, true},
    {"decor", "Décor", kPixelsDecor, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"astre", "Astre", kPixelsAstre, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
