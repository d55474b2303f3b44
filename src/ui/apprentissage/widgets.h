#pragma once
// The learnable widgets: a panel names the control it is about to draw,
// then draws it through a wrapper, which outlines it in learn mode (in the
// mode's colour, with the badge of its binding) and turns a press on it
// into the choice of that control instead of moving it.
//
//   namespace ap = ui::apprentissage;
//   ap::set_current_str("son/sens");
//   if (ap::learnable_slider(ui, i18n::tr("Sensibilité"), value, {0.0f, 3.0f}, 2)) changed();
//   ap::set_current(fmt::format("style/{}/activer", id));
//   if (ap::learnable_switch(ui, i18n::tr("Actif"), std::nullopt, on)) ...
//   ap::mark(ui, card_rect, fmt::format("scene/{}/lancer", id));   // a control drawn by hand
//
// The main window, once a pass before any panel, empties the current path
// and publishes the frame's LearnView (window.h `publish_view`); after the
// panels it takes the picked path (`take_chosen`) into midi::Midi::chosen.
// The plain widgets (slider_widget, switch_row, button_row) are the learn
// window's and the wrappers' drawing, without any marking.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "midi/input.h"
#include "project/project.h"
#include "ui/apprentissage/rules.h"

namespace ui::apprentissage {

// Mode colours: MIDI (77, 163, 255), keyboard (92, 214, 122).
gui::Colour mode_colour(midi::Learn mode);

// Outlines a control in learn mode and records a press on it as the pick
// of the frame (the later pick wins). Nothing without a path, without a
// view or in off mode.
void mark(gui::Ui& ui, gui::Rect rect, std::optional<std::string_view> path);

// A slider's range; min above max is kept as given (values end at max).
struct Bounds {
  float min = 0.0f;
  float max = 1.0f;
};

// --- plain widgets -----------------------------------------------------------------------
// The labelled slider: the label at 12.5 and, flush right, a number field
// (64 x 18, 10^-decimals per point) when editable or the value text (mono
// 11.5, grey, the decimals then the suffix); below it the slider, 14 high, its
// rail (52, 52, 58), the knob of radius H / 2.5 + 0.5. True when the value changed.
bool slider_widget(gui::Ui& ui, std::string_view label, float& value, Bounds range, unsigned decimals,
                   std::string_view suffix = {}, bool editable = false);
// The text of the value: `decimals` decimals (at most 12), then the suffix.
std::string value_text(float value, unsigned decimals, std::string_view suffix);
// The knob's position 0..1 on the rail (min = max and NaN at 0).
float knob_fraction(float value, Bounds range);
// One row: the label (12.5, with its hover text) and the switch at the right edge.
bool switch_row(gui::Ui& ui, std::string_view label, std::optional<std::string_view> hover, bool& value);
// A grid of equal buttons, `columns` a row (0 reads as 1), each
// floor((width - 6 (columns - 1)) / columns) x 30, 6 apart; the clicked index.
std::optional<std::size_t> button_row(gui::Ui& ui, std::string_view salt, std::span<const std::string> labels,
                                      std::size_t selected, unsigned columns);
float button_width(float available, unsigned columns);

// --- learnable wrappers (each takes the current path) ----------------------------------
bool learnable_slider(gui::Ui& ui, std::string_view label, float& value, Bounds range, unsigned decimals);
bool learnable_switch(gui::Ui& ui, std::string_view label, std::optional<std::string_view> hover, bool& value);
// A pill toggle (12.5, radius 16, at least 30 high): on, accent with ink
// text; off, (9, 9, 10, 217) with light text; not enabled, the style's
// non-interactive look, no response.
gui::Response learnable_toggle(gui::Ui& ui, std::string_view text, bool on, bool enabled);
// A tile of that size, marked, its fill and frame painted; the caller paints its content.
gui::Response learnable_choice(gui::Ui& ui, float width, float height, bool selected);
std::optional<std::size_t> learnable_row(gui::Ui& ui, std::string_view salt, std::span<const std::string> labels,
                                         std::size_t selected, unsigned columns);

}  // namespace ui::apprentissage
