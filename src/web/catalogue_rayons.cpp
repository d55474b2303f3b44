// Parameters of the scene kind "rayons".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, where sens is 0 for Horaire and 1 for Antihoraire.
constexpr std::string_view kRayonsSens[] = {"Horaire", "Antihoraire"};
}  // namespace

// The centre row starts halfway through its range of 0 to 8 and is the only one with 2 in its
// next-to-last field.
const ParamSpec RAYONS[] = {
    {"branches", "Branches", {}, 0, 4.0f, 32.0f, 16.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"centre", "Centre", {}, 0, 0.0f, 8.0f, 4.0f, 2, false},
    {"sens", "Sens de rotation", kRayonsSens, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"degrade", "Dégradé", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"acceleration", "Accélération au beat", {}, 2, 0.0f, 4.0f, 2.0f, 0, false},
};

}  // namespace web::catalogue
