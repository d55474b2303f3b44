#pragma once
// The level history of a live source: the last 20 seconds of the wave's
// 20 ms samples as vertical bars coloured by their bands, with the scene
// changes marked over them.
#include <string>

#include "gui/ui.h"

namespace wave {
struct Wave;
}

namespace ui::panneau_live {

inline constexpr float kHistorySeconds = 20.0f;

// The level the bars are scaled against: the wave's reference level when
// above 0, else the largest sample level and at least 0.05.
float history_reference(const wave::Wave& w);
// A sample's colour from its bass, mid and high shares (non-finite values
// read as 0; a sum under 1e-6 is taken as 1e-6).
gui::Colour band_colour(float low, float mid, float high);
// A sample's half height for a level against the reference (20 points full).
float bar_half_height(float level, float reference);

// Draws the history in `h`; while `strip` is hovered, sets `tooltip` to the
// scene change under the pointer (the last in log order within 5 points).
void level_history(gui::Ui& ui, gui::Rect h, const wave::Wave& w, const gui::Response& strip,
                   std::string& tooltip);

}  // namespace ui::panneau_live
