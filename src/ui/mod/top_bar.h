#pragma once
// The top bar after the main menu and the update notice: the header naming
// the screen shown (Studio, styles workshop, dressing workshop) with its
// back button, then, flush right, the two learn-mode buttons and in the
// Studio the one-line hint on the preview's mouse and keys. The Live screen
// has no header.
//
//   TopBarScreen s{state, project, edit, dressing_selection};
//   const bool back = ui::screen_header(ui, s);   // the back button clicked
//   ui::right_group(ui, s, midi);
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "midi/input.h"
#include "model/view.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui::commandes {

// "Clavier" (green) and "MIDI" (blue), in the caller's layout: the active
// one filled in its colour; a click turns its mode on, or off when it is on,
// and clears the chosen path. The MIDI button carries a dot while a message
// arrived less than 0.15 s ago.
void learn_buttons(gui::Ui& ui, midi::Midi& midi);

}  // namespace ui::commandes

namespace ui {

// What the bar needs to know of the screen shown.
struct TopBarScreen {
  const UiState& state;
  const project::Project& project;
  const model::Edit& edit;
  std::optional<std::string> dressing;  // the dressing workshop's selection
  bool studio_side() const { return !state.live_shown; }
  bool styles_workshop_open() const { return studio_side() && state.styles_workshop.has_value(); }
  bool dressing_workshop_open() const { return studio_side() && dressing.has_value(); }
  bool workshop_open() const { return styles_workshop_open() || dressing_workshop_open(); }
};

// The header of the screen shown; true when its back button was clicked
// (never in the Live screen, which has none).
bool screen_header(gui::Ui& ui, const TopBarScreen& s);

// The preview's hint in the Studio for that source key, translated: "" for none.
std::string_view studio_hint(std::string_view source);

// The right-hand group over the rest of the bar, laid out from the right.
// Without a MIDI state the learn buttons are left out.
void right_group(gui::Ui& ui, const TopBarScreen& s, midi::Midi* midi);

}  // namespace ui
