// Parameters of the scene kind "relief".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Splits six bounded settings over two tables; the first two label lists serve RELIEF and the
// third serves RELIEF_2.
constexpr std::string_view kReliefRes[] = {"Grossière", "Normale", "Fine"};
constexpr std::string_view kReliefSens[] = {"Avant", "Arrière"};
constexpr std::string_view kReliefStyle2[] = {"Collines", "Montagnes", "Canyon"};
}  // namespace

// The start of 1 for res means Normale, and sens stops at 1 because it has two labels.
const ParamSpec RELIEF[] = {
    {"res", "Finesse du relief", kReliefRes, 0, 0.0f, 2.0f, 1.0f, 0, true},
    {"hauteur", "Hauteur des reliefs", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"sens", "Sens du défilement", kReliefSens, 0, 0.0f, 1.0f, 0.0f, 0, false},
};
// The fond switch starts on, while brouillard starts at 0, the floor of its range.
const ParamSpec RELIEF_2[] = {
    {"style", "Style", kReliefStyle2, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"brouillard", "Brouillard", {}, 2, 0.0f, 3.0f, 0.0f, 0, false},
    {"fond", "Fond animé", {}, 0, 0.0f, 1.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
