// Parameters of the scene kind "kaleidoscope".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines six bounded settings, with motif holding the position of one of these labels.
constexpr std::string_view kKaleidoscopeMotif[] = {"Nuages", "Rayures", "Points"};
}  // namespace

// The floor of faces is 3, and zoom and vitesse also stay above zero, while tour_beat can be
// lowered to 0.
const ParamSpec KALEIDOSCOPE[] = {
    {"faces", "Faces", {}, 0, 3.0f, 16.0f, 6.0f, 0, false},
    {"zoom", "Zoom", {}, 2, 0.3f, 3.0f, 1.0f, 0, false},
    {"vitesse", "Vitesse", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"motif", "Motif", kKaleidoscopeMotif, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"tour_beat", "Rotation au beat", {}, 2, 0.0f, 2.0f, 0.6f, 0, false},
    {"contraste", "Contraste", {}, 2, 0.5f, 3.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
