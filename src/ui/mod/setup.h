#pragma once
// The interface's once-only set-up and the start-up switches (demonstrations
// and scripted captures open the interface where they need it).
//
//   if (!state.setup_done) ui::setup_interface(ui, {state, project, overlay, midi}, ui::process_env);
//   ui::select_named_object(state, shown_scene, ui::process_env);     // every frame
//
// The set-up runs in the first ui::ui run that draws: the font book (baked
// when the GUI started) is checked there, the interface's style applied,
// the library choices and favourites read from the settings once, then the
// switches TIRLUNE_MIDI, TIRLUNE_VOLET, TIRLUNE_HABILLAGE, TIRLUNE_ATELIER,
// TIRLUNE_TL_VIEW and TIRLUNE_MODE, each once. Values are compared exactly;
// an unset variable, or one that is not UTF-8, changes nothing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gui/ui.h"
#include "model/view.h"
#include "ui/state/ui_state.h"

namespace midi {
struct Midi;
}
namespace overlay {
struct Overlay;
}
namespace project {
struct Config;
struct Project;
}  // namespace project

namespace ui {

// An environment variable's value when it is set and valid UTF-8.
using EnvReader = std::function<std::optional<std::string>(const char*)>;
std::optional<std::string> process_env(const char* name);

struct SetupTargets {
  UiState& state;
  const project::Project& project;
  overlay::Overlay& overlay;
  midi::Midi* midi = nullptr;  // learn mode; none: TIRLUNE_MIDI is not read
};

// The once-only set-up (does nothing once `setup_done` is set).
void setup_interface(gui::Ui& ui, const SetupTargets& t, const EnvReader& env);

// The settings read once: library filter (at most 4), origins (at most 2
// and 3), the favourites mirror (the settings' global favourites without
// keys of the prefixes "scn:", "fxs:", "hab:" and "prf:", plus the project's).
void read_settings_once(UiState& state, const project::Config& settings, const project::Project& project);

// The start-up switches, in their order.
void apply_startup_switches(const SetupTargets& t, const EnvReader& env);

// TIRLUNE_TL_VIEW: split at the first comma; both parts finite decimal
// numbers (as f32) give the view, else no view; without a comma the view
// is left as it is.
void apply_clip_view(std::string_view value, std::optional<std::pair<float, float>>& view);

// TIRLUNE_SELECT, every frame while nothing is selected: the first named
// object of the shown scene whose name is the value.
void select_named_object(UiState& state, const model::ModelState& shown, const EnvReader& env);

// TIRLUNE_DEBUG_PANELS: "panneaux : " and the two side panels' widths
// (0 for a panel not drawn), once a frame while it is set.
std::string panel_widths_line(float left, float right);

}  // namespace ui
