#pragma once
// The main menu of the top bar and its submenus. Entries never act: a click
// appends one ui::Action to the frame's queue, carried out by run_commands
// right after the bar. The submenus read a snapshot (MenuState) built only
// while the main menu is open, so a closed menu reads no settings.
//
//   ui::main_menu(ui, queue, [&] { return ui::menu_state(sources); });
//   ui::menu_item(ui, queue, i18n::tr("Quitter"), "Alt+F4", true, ui::Action::of(ui::Action::Quit));
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/engine.h"
#include "gfx/image.h"
#include "gui/ui.h"
#include "live/live.h"
#include "maj/maj.h"
#include "midi/input.h"
#include "model/view.h"
#include "project/config.h"
#include "project/project.h"
#include "record/record.h"
#include "ui/state/action.h"
#include "ui/state/ui_state.h"

namespace ui {

using ActionQueue = std::vector<Action>;

// What the submenus show, copied for one frame while the main menu is open.
struct MenuState {
  std::vector<std::pair<std::string, std::filesystem::path>> recent_projects;
  std::vector<std::pair<std::string, bool>> audio_inputs;  // (name, current source)
  std::vector<std::pair<std::string, bool>> midi_inputs;   // (name, listened)
  std::vector<std::string> gpu_adapters;
  std::string gpu_in_use;
  std::optional<std::string> undo_label;  // none: nothing to undo; "": a step without description
  std::optional<std::string> redo_label;
  std::optional<std::string> gpu_choice;
  std::uint8_t output_definition = 0;     // 0 full, 1 three quarters, 2 half
  std::uint32_t fps_cap = 60;
  bool scene_selected = false;
  bool clipboard_has_scene = false;
  bool auto_sequencing = false;
  bool habillage_shown = false;
  bool scenes_library_open = false, styles_library_open = false, habillages_library_open = false;
  bool recording = false;
  bool output_fullscreen = false;
  bool source_is_demo = false, source_is_pc_sound = false;
  bool send_statistics = true;
  bool light_crossfade = false;
};

// Where the snapshot is read from; a missing resource reads as its empty state.
struct MenuSources {
  const UiState& state;
  const project::Project& project;
  const model::Edit& edit;
  const live::Live* live = nullptr;
  const audio::AudioEngine* audio = nullptr;
  const record::Recorder* recorder = nullptr;
  const midi::Midi* midi = nullptr;
};

// Builds the snapshot; `settings` is the one settings read of the frame.
MenuState menu_state(const MenuSources& s, const project::Config& settings);

// The check-mark form of a label: the check glyph (or an em space when
// off, so labels stay aligned), two spaces, the text.
std::string checked_label(gui::Ui& ui, bool on, std::string_view text);

// One entry: a click (when enabled) appends `command`; the shortcut is a
// label only. True when clicked.
bool menu_item(gui::Ui& ui, ActionQueue& queue, std::string_view label, std::string_view shortcut, bool enabled,
               Action command, std::string_view hover = {});

void open_menu(gui::Ui& ui, ActionQueue& q, const std::vector<std::pair<std::string, std::filesystem::path>>& recent);
void files_menu(gui::Ui& ui, ActionQueue& q);
void edit_menu(gui::Ui& ui, ActionQueue& q, bool scene_selected, bool clipboard_has_scene);
void create_menu(gui::Ui& ui, ActionQueue& q);
void live_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m);
void audio_source_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m);
void view_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m);
void language_menu(gui::Ui& ui, ActionQueue& q);
void performance_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m);
void output_definition_menu(gui::Ui& ui, ActionQueue& q, std::uint8_t definition);
void fps_menu(gui::Ui& ui, ActionQueue& q, std::uint32_t cap);
void gpu_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m);
void learn_menu(gui::Ui& ui, ActionQueue& q, const MenuState& m);
void midi_inputs_menu(gui::Ui& ui, ActionQueue& q, const std::vector<std::pair<std::string, bool>>& inputs);
void folders_menu(gui::Ui& ui, ActionQueue& q);

// The main menu's entries, top to bottom.
void main_menu_entries(gui::Ui& ui, ActionQueue& q, const MenuState& m);

// The logo, 24 points high (loaded from "logo-ui.png" on the first call),
// or the word "kelvaro" in "semi" at 17 when it cannot be read; then 14 points.
// `load` gives the straight-alpha picture (brand::load_image in the program).
void logo(gui::Ui& ui, UiState::Logo& slot, const std::function<std::optional<gfx::Image>()>& load);

// "Mise à jour <version>" in orange while a newer version is offered and
// not dismissed; a click opens the update window. Then 14 points in every case.
void update_notice(gui::Ui& ui, UiState& state, const maj::Maj* maj);

// The menu button (30 x 30, three dots) and its pop-up. Alt+M and F10
// (without modifiers) toggle it and are consumed. `snapshot` is called
// only while the pop-up is drawn. The chosen entries replace `queue`.
void main_menu(gui::Ui& ui, ActionQueue& queue, const std::function<MenuState()>& snapshot);

}  // namespace ui
