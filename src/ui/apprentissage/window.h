#pragma once
// The learn window, drawn by the main window inside its learn area while a
// learn mode is on; and the slot where the learn widgets leave the control
// path the user picked, which the main window takes each frame.
//
//   gui::area(...learn area..., [&] { ui::apprentissage::window(ui, midi, project, live, overlay, state); });
//   if (auto p = ui::apprentissage::take_chosen(ui)) midi.chosen = *p;
//   ui::apprentissage::publish_view(ui, build_view(midi, project.midi));   // start of frame
//   const LearnView* v = ui::apprentissage::published_view(ui);           // in a learnable widget
//
// The window's drawing is not built yet: it draws nothing.
#include <optional>
#include <string>

#include "gui/ui.h"
#include "midi/input.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "ui/apprentissage/rules.h"
#include "ui/state/ui_state.h"

namespace ui::apprentissage {

void window(gui::Ui& ui, midi::Midi& midi, project::Project& project, const model::ModelState& live,
            overlay::Overlay& overlay, UiState& state);

// The learn-mode record of this frame (mode, chosen path, badges of the
// mode's kind), published by the main window before any panel is drawn and
// read by every learnable widget; null before the first publication.
gui::Id view_id();
void publish_view(gui::Ui& ui, LearnView view);
const LearnView* published_view(gui::Ui& ui);

// The path the learn widgets chose this frame (a temporary text in the
// toolkit's memory), taken out; none when nothing was chosen.
gui::Id chosen_path_id();
std::optional<std::string> take_chosen(gui::Ui& ui);

}  // namespace ui::apprentissage
