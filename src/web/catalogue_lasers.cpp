// Parameters of the scene kind "lasers".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, with motifs holding the position of one of these labels.
constexpr std::string_view kLasersMotifs[] = {"Tous", "Éventail", "Croisement", "Tunnel", "Balayage"};
}  // namespace

// The range of motifs ends at 4, Balayage, and starts at 0, Tous. A label inserted earlier in the
// list would shift what the later numbers select.
const ParamSpec LASERS[] = {
    {"n", "Nombre d'éléments", {}, 0, 4.0f, 32.0f, 14.0f, 0, true},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"brume", "Brume", {}, 2, 0.0f, 2.0f, 1.0f, 0, false},
    {"motifs", "Motifs", kLasersMotifs, 0, 0.0f, 4.0f, 0.0f, 0, false},
    {"epaisseur", "Épaisseur", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"strobe", "Stroboscope", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
