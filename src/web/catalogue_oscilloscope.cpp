// Parameters of the scene kind "oscilloscope".
#include "web/catalogue.h"

namespace web::catalogue {

namespace {
// Defines four bounded settings, with mode holding the position of one of these labels.
constexpr std::string_view kOscilloscopeMode[] = {"XY", "Temporel", "Polaire"};
}  // namespace

// The start of 0.25 for amplitude sits low in its range of 0 to 3.
const ParamSpec OSCILLOSCOPE[] = {
    {"trainees", "Longueur des traînées", {}, 2, 0.2f, 3.0f, 1.0f, 0, false},
    {"amplitude", "Amplitude", {}, 2, 0.0f, 3.0f, 0.25f, 0, false},
    {"mode", "Mode", kOscilloscopeMode, 0, 0.0f, 2.0f, 0.0f, 0, false},
    {"epaisseur", "Épaisseur", {}, 0, 1.0f, 4.0f, 1.0f, 0, false},
};

}  // namespace web::catalogue
