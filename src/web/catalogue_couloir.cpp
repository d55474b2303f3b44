// Parameters of the scene kind "couloir".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Toutes must stay first because formes defaults to 0; the single shapes follow as 1 to 3.
constexpr std::string_view kCouloirFormes[] = {"Toutes", "Rectangle", "Arche", "Triangle"};
}  // namespace

// With four labels, formes ends at 3, not 2. The epaisseur range, 1 to 12, is wider than the 1 to
// 4 of CORDES.
const ParamSpec COULOIR[] = {
    {"n", "Nombre d'éléments", {}, 0, 10.0f, 60.0f, 30.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"formes", "Formes", kCouloirFormes, 0, 0.0f, 3.0f, 0.0f, 0, false},
    {"virages", "Virages", {}, 2, 0.0f, 2.0f, 0.0f, 0, false},
    {"change_beat", "Changer aux basses", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"epaisseur", "Épaisseur", {}, 0, 1.0f, 12.0f, 2.0f, 0, false},
};

}  // namespace web::catalogue
