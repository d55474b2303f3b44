// Parameters of the scene kind "sphere-pulsante".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a table of five rows, with label lists for "forme" and "pics".
constexpr std::string_view kSpherePulsanteForme[] = {"Sphère", "Cube arrondi", "Tore"};
constexpr std::string_view kSpherePulsantePics[] = {"Doux", "Pointus"};
}  // namespace

// The bounds follow the list lengths: three labels give "forme" 0 to 2 and two labels give "pics"
// 0 to 1.
const ParamSpec SPHERE_PULSANTE[] = {
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"forme", "Forme", kSpherePulsanteForme, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"pics", "Pics", kSpherePulsantePics, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"facettes", "Facettes", {}, 0, 0.0f, 1.0f, 1.0f, 0, true},
};

}  // namespace web::catalogue
