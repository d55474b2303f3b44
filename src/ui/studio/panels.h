#pragma once
// The studio's panel contents, drawn by the main window inside the frames it
// lays out (the left and right panels of every screen but a video scene in
// the Studio, the style strip above a video scene, the overlay at the top of
// the studio's picture).
//
//   ui::studio::PanelInputs in{state, project, shown, library, overlay, reactive_of};
//   in.studio = !state.live_shown; ...
//   ui::studio::PanelReport left = ui::studio::left_panel(ui, in);
//   ui::studio::PanelReport right = ui::studio::right_panel(ui, in);
//   bool own = ui::studio::viewport_overlay(ui, edit, edit.follow_file_camera, state);
//
// Which sections a panel holds follows the screen: the Live view's left
// panel the sound section, its right panel the LIVE section; the Studio's
// left panel the scene's style, then its colours (procedural and media
// sources) or its objects and render settings (3D models), its right panel
// the scene settings; with a workshop open, the workshop's list on the left
// and demo scenes to try the style or dressing on at the right. The panels
// change the project in place or leave requests in the UiState.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "gui/ui.h"
#include "live/live.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/library.h"
#include "project/project.h"
#include "ui/state/ui_state.h"
#include "ui/habillage/dressing_list.h"
#include "ui/studio/objects.h"
#include "ui/studio/reactions.h"
#include "ui/studio/style_picker.h"
#include "ui/styles/list_requests.h"

namespace ui::studio {

// What a side panel tells the main window about its frame.
struct PanelReport {
  bool changed = false;  // the scene was changed (the project becomes modified)
  bool rebuild = false;  // the studio scene must be rebuilt
  bool edited = false;   // an object's reactions were retouched (model::Edit::edited raised)
};

// What the main window hands both panels each frame.
struct PanelInputs {
  UiState& state;
  project::Project& project;
  const model::ModelState& shown;    // the studio's Edit, or the live view in the Live screen
  const project::Library* library;   // null: no demo scenes
  overlay::Overlay& overlay;
  ReactiveLookup reactive;           // the objects' reaction components
  ReactiveEdit reactive_edit;        // the same for editing (the right panel's reactions)
  GiveReactive give_reactive;        // gives an object its first component (command queue)
  model::Edit* edit = nullptr;       // the studio's view (the scene settings write its speed and intensity)
  bool studio = false;               // outside the Live screen
  bool styles_workshop = false;
  bool dressing_workshop = false;
  bool colours_changed = false;      // handed to the colours section
  // The Live view's sound section (each may be missing: nothing is drawn of it).
  audio::AudioEngine* engine = nullptr;
  const analysis::Bands* bands = nullptr;
  const live::Live* live = nullptr;
  analysis::Settings* sound_settings = nullptr;
  // The Live view's LIVE section (the live panel draws it).
  std::function<void(gui::Ui&)> live_section;
};

PanelReport left_panel(gui::Ui& ui, PanelInputs& in);
PanelReport right_panel(gui::Ui& ui, PanelInputs& in);
// The row over the top of the 3D view (overlay.cpp): the pause button
// (writes edit.paused), "EN PAUSE", the scene camera's toggle and a failed
// save. `own_camera`: the view follows the camera the scene brings itself;
// the value the toggle leaves is returned (the caller applies it).
bool viewport_overlay(gui::Ui& ui, model::Edit& edit, bool own_camera, UiState& state);

// --- the left panel's objects frame ------------------------------------------------------
// The filter emptied when a picked object's name (lower case) lacks it.
void follow_pick(const std::vector<model::ObjectEntry>& objects, const UiState& state, std::string& filter);
// Whether two hidden-name sets differ (count, or a name at one position).
bool hidden_changed(const std::set<std::string>& before, const std::set<std::string>& after);
// The objects frame's scroll height: the larger of 80 and room − 169.
inline float objects_scroll_height(float room) { return std::fmax(80.0f, room - 169.0f); }

// --- the workshop lists' requests, carried out after the list is drawn ------------------
// New, template copy, duplicate, select, rename, save as template, delete,
// delete template, favourite, in that order; a created style is selected.
void carry_out_style_requests(project::Project& p, UiState& state, const styles::StyleListRequests& r);
// What the dressing list's requests left: the edited dressing, the list's
// origin, the prompts, the removals to confirm and the favourite.
void apply_dressing_outcome(const habillage::ListOutcome& out, project::Project& p, UiState& state,
                            overlay::Overlay& overlay);

// --- the right panel's demo scenes -------------------------------------------------------
// The chip (1 procedural, 2 3D, 3 videos, 4 live sources) of a library kind.
unsigned source_chip(project::SourceKind kind);
// The card's small word ("3d" is kept as it is, the others are translated).
std::string_view source_word(project::SourceKind kind);
// The file path of a source (a model's or a video's), else "".
std::string_view source_file(const project::SourceItem& s);
// The library's entries but the generic "window:" one.
std::vector<const project::SourceItem*> demo_entries(const project::Library& library);
// Whether an entry passes the chip and the folded filter.
bool demo_entry_shown(const project::SourceItem& s, unsigned chip, std::string_view folded_filter);
// "Tout", "Procédurales", "3D", "Vidéos", "En direct" with their counts.
std::vector<std::string> chip_labels(const std::vector<const project::SourceItem*>& entries);

void demo_scenes_header(gui::Ui& ui, std::string& filter);
void source_filter_chips(gui::Ui& ui, const std::vector<const project::SourceItem*>& entries, unsigned& chip);
void source_cards(gui::Ui& ui, const std::vector<const project::SourceItem*>& entries, unsigned chip,
                  std::string_view folded_filter, UiState& state);

// TIRLUNE_RIGHT_SCROLL read as a finite decimal (none otherwise).
std::optional<float> right_scroll_offset(const char* text);

}  // namespace ui::studio
