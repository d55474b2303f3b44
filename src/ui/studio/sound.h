#pragma once
// The Live view's sound section (the left panel): where the sound comes
// from and the sound-card input, the 64 analysis bands as a spectrum on a
// logarithmic frequency scale, the tempo, the bass, mid and high levels,
// then "Réaction au son" with three bindable sliders writing
// analysis::Settings directly (the project synchronisation stores them).
//
//   ui::studio::SoundInputs in{engine, state, bands, live, settings};
//   ui::studio::sound_section(ui, in);
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "gui/colour.h"
#include "gui/ui.h"
#include "live/live.h"
#include "ui/state/ui_state.h"

namespace ui::studio {

struct SoundInputs {
  audio::AudioEngine* engine = nullptr;  // null: no engine (no source row, no input choice)
  UiState& state;
  const analysis::Bands& bands;
  const live::Live* live = nullptr;
  analysis::Settings& settings;
};

void sound_section(gui::Ui& ui, SoundInputs& in);

// The pop-up list of the input choice: one row per name, the current one
// selected; the clicked name, if any.
std::optional<std::string> input_choice_list(gui::Ui& ui, float width, const std::vector<std::string>& names,
                                             std::string_view current);
// "Réaction au son"'s header row: the glyph in 17-point orange, the title in semi 15.5.
void section_header(gui::Ui& ui, std::string_view glyph, std::string_view title);

// --- the spectrum's geometry ---------------------------------------------------------------
// Where a frequency sits on the scale: ln(f / 20) / ln(1000), limited to 0 … 1.
float frequency_fraction(float hz);
// Band i's edges in hertz: 30 × 466.6667^(i/64) and 30 × 466.6667^((i+1)/64).
std::array<float, 2> band_edges(int band);
// A band value as drawn: negative and non-finite values as 0, at most 1.
float bar_value(float v);
// The bar's premultiplied fill: orange at the opacity 0.35 + 0.65 × v.
gui::Colour bar_colour(float v);

// The scale's labels and their fractions.
inline constexpr std::array<std::string_view, 10> kScaleLabels{"20", "50", "100", "200", "500",
                                                               "1k", "2k", "5k", "10k", "20k"};
inline constexpr std::array<float, 10> kScaleFractions{0.0f,       0.13264666f, 0.23299f,   0.33333334f, 0.46598f,
                                                       0.56632334f, 0.6666667f, 0.79931337f, 0.89965665f, 1.0f};

// The sliders' ranges.
inline constexpr float kSensMax = 3.0f;
inline constexpr float kSmoothMax = 0.95f;
inline constexpr float kAmpMax = 2.5f;

}  // namespace ui::studio
