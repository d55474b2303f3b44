#pragma once
// The learn window, drawn by the main window inside its learn area while a
// learn mode is on; and the slot where the learn widgets leave the control
// path the user picked, which the main window takes each frame.
//
//   gui::scroll_area(ui, id, h, [&] { changed = ui::apprentissage::window_frame(ui, midi, project, live, overlay, state); });
//   if (auto p = ui::apprentissage::take_chosen(ui)) midi.chosen = *p;
//   ui::apprentissage::publish_view(ui, build_view(midi, project.midi));   // start of frame
//   const LearnView* v = ui::apprentissage::published_view(ui);           // in a learnable widget
//
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "analysis/analysis.h"
#include "gui/ui.h"
#include "live/live.h"
#include "midi/input.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "ui/apprentissage/rules.h"
#include "ui/state/ui_state.h"

namespace ui::apprentissage {

// The learn window: title row with "Terminé", the instructions, the chosen
// control, the MIDI inputs (MIDI mode) and one card per binding of the
// mode's kind with its options; a card's "×" and a click on its control's
// name are carried out once the list is drawn. `show` and `analysis` let
// the options see the show settings' targets (none: those paths offer none).
// True when the project changed (it is then marked modified).
bool window(gui::Ui& ui, midi::Midi& midi, project::Project& project, const model::ModelState& live,
            overlay::Overlay& overlay, UiState& state, live::Live* show = nullptr,
            analysis::Settings* analysis = nullptr);
// The learn column's content: nothing while the learn mode is off, else the
// window inside margins of 14, 14, 12 and 14.
bool window_frame(gui::Ui& ui, midi::Midi& midi, project::Project& project, const model::ModelState& live,
                  overlay::Overlay& overlay, UiState& state, live::Live* show = nullptr,
                  analysis::Settings* analysis = nullptr);

// The title row: the glyph, the title, "Terminé" at the right edge (turns the learn mode off).
void bar(gui::Ui& ui, std::string_view glyph, std::string_view title, midi::Midi& midi);
// A card's first row: the control's chip in the mode colour, "×" at the
// right edge (sets `remove` to the binding's index).
void assoc_row(gui::Ui& ui, gui::Colour colour, const project::Ctl& ctl, std::size_t index,
               std::optional<std::size_t>& remove);
// One switch row per input name, on while it is listened; a change goes to
// the muted list and the settings.
void input_rows(gui::Ui& ui, const std::vector<std::string>& names, midi::Midi& midi);
// Where the inputs section keeps whether it is open (persistent memory).
gui::Id inputs_open_id();

// The learn-mode record of this frame (mode, chosen path, badges of the
// mode's kind), published by the main window before any panel is drawn and
// read by every learnable widget; null before the first publication.
gui::Id view_id();
void publish_view(gui::Ui& ui, LearnView view);
const LearnView* published_view(gui::Ui& ui);
// Whether the view last published in this interface's memory on this thread
// is the off mode's: every learnable control asks, and then marks nothing
// without looking the view up.
bool published_off(gui::Ui& ui);

// The path the learn widgets chose this frame (a temporary text in the
// toolkit's memory), taken out; none when nothing was chosen.
gui::Id chosen_path_id();
std::optional<std::string> take_chosen(gui::Ui& ui);

}  // namespace ui::apprentissage
