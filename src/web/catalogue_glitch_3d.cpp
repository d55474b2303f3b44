// Parameters of the scene kind "glitch-3d".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines five bounded settings, three of which take their value from a label's position in one of
// these lists, so label order matters.
constexpr std::string_view kGlitch3dForme[] = {"Sphère", "Cube", "Tore"};
constexpr std::string_view kGlitch3dTranches[] = {"Couleur B", "Blanc", "Inversée"};
constexpr std::string_view kGlitch3dCubes[] = {"Gros", "Moyens", "Fins"};
}  // namespace

// The three labelled settings stop at 2, the last index. Only cubes starts in the middle, at 1 for
// Moyens; the other two start on their first label.
const ParamSpec GLITCH_3D[] = {
    {"forme", "Forme", kGlitch3dForme, 0, 0.0f, 2.0f, 0.0f, 0, true},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"frequence", "Fréquence des glitchs", {}, 2, 0.0f, 1.0f, 0.35f, 0, false},
    {"tranches", "Couleur des tranches", kGlitch3dTranches, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"cubes", "Taille des cubes", kGlitch3dCubes, 0, 0.0f, 2.0f, 1.0f, 0, true},
};

}  // namespace web::catalogue
