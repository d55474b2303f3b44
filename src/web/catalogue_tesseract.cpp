// Parameters of the scene kind "tesseract".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a table of six rows and the two label lists it uses.
constexpr std::string_view kTesseractDimension[] = {"Cube 4D", "Hypersphère"};
constexpr std::string_view kTesseractPlans[] = {"Simple", "Double"};
}  // namespace

// "plans" is preset to 1, the second label Double, and "dimension" to 0, Cube 4D; swapping the
// labels in a list would change what is preset.
const ParamSpec TESSERACT[] = {
    {"n", "Nombre d'éléments", {}, 0, 1.0f, 4.0f, 2.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"dimension", "Forme", kTesseractDimension, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"plans", "Rotation", kTesseractPlans, 0, 0.0f, 1.0f, 1.0f, 0, false},
    {"sommets", "Sommets lumineux", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
    {"epaisseur", "Épaisseur des arêtes", {}, 0, 1.0f, 12.0f, 2.0f, 0, false},
};

}  // namespace web::catalogue
