// Parameters of the scene kind "glitch-3d".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
constexpr std::string_view kForme[] = {"Sphère", "Cube", "Tore"};
constexpr std::string_view kTranches[] = {"Couleur B", "Blanc", "Inversée"};
constexpr std::string_view kCubes[] = {"Gros", "Moyens", "Fins"};
}  // namespace

const ParamSpec GLITCH_3D[] = {
    {"forme", "Forme", kForme, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"frequence", "Fréquence des glitchs", {}, 2, 0.0f, 1.0f, 0.35f, 0, false},
    {"tranches", "Couleur des tranches", kTranches, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"cubes", "Taille des cubes", kCubes, 0, 0.0f, 2.0f, 1.0f, 0, true},
};

}  // namespace web::catalogue
