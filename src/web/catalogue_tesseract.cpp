// Parameters of the scene kind "tesseract".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
constexpr std::string_view kDimension[] = {"Cube 4D", "Hypersphère"};
constexpr std::string_view kPlans[] = {"Simple", "Double"};
}  // namespace

const ParamSpec TESSERACT[] = {
    {"n", "Nombre d'éléments", {}, 0, 1.0f, 4.0f, 2.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"dimension", "Forme", kDimension, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"plans", "Rotation", kPlans, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"sommets", "Sommets lumineux", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"epaisseur", "Épaisseur des arêtes", {}, 0, 1.0f, 12.0f, 2.0f, 0, false},
};

}  // namespace web::catalogue
