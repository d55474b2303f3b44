// Parameters of the scene kind "typo".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines a table of five rows and the labels for "animation" and "police".
constexpr std::string_view kTypoAnimation[] = {"Saut", "Rotation", "Vague", "Frappe", "Zoom", "Glitch"};
constexpr std::string_view kTypoPolice[] = {"Blocs", "Points"};
}  // namespace

// Six labels give "animation" the bounds 0 to 5. "texte" has a 3 in its next-to-last field, where
// the other four rows have 0.
const ParamSpec TYPO[] = {
    {"taille", "Taille", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"texte", "Texte (mots séparés par des espaces)", {}, 2, 0.0f, 1.0f, 0.0f, 3, false},
    {"animation", "Animation", kTypoAnimation, 0, 0.0f, 5.0f, 0.0f, 0, false},
    {"police", "Police", kTypoPolice, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
