// Parameters of the scene kind "op-art".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines five bounded settings, with motif holding the position of one of these labels.
constexpr std::string_view kOpArtMotif[] = {"Damier", "Rayures", "Cercles"};
}  // namespace

// The count in bulles starts at its floor of 1 and cannot reach 0, whereas amplitude can.
const ParamSpec OP_ART[] = {
    {"echelle", "Échelle du motif", {}, 2, 0.5f, 2.0f, 1.0f, 0, false},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 1.0f, 0, false},
    {"motif", "Motif", kOpArtMotif, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"bulles", "Nombre de bulles", {}, 0, 1.0f, 4.0f, 1.0f, 0, false},
    {"inverser", "Inverser les couleurs", {}, 0, 0.0f, 1.0f, 0.0f, 0, false},
};

}  // namespace web::catalogue
