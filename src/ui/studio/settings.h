#pragma once
// The right panel's scene settings: in the Live view the LIVE section; in
// the Studio, for a procedural scene, "Animation" (speed, intensity,
// rotation, pulse, wireframe) and "Réglages de la scène" (every parameter
// of its kind, "Valeurs d'origine"); a video scene nothing; any other
// source its selected object's sound reactions.
//
//   ui::studio::SettingsInputs in{project, edit, state, reactive};
//   in.studio = !state.live_shown;
//   ui::studio::scene_settings(ui, in, report);   // raises report.changed / report.rebuild
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "model/view.h"
#include "project/project.h"
#include "ui/state/ui_state.h"
#include "ui/studio/objects.h"
#include "ui/studio/reactions.h"
#include "web/params.h"

namespace ui::studio {

struct PanelReport;

struct SettingsInputs {
  project::Project& project;
  model::Edit* edit;  // null in the Live view
  UiState& state;
  ReactiveLookup reactive;
  bool studio = false;
  // The objects' reaction components for editing, and the way to give one.
  ReactiveEdit reactive_edit;
  GiveReactive give_reactive;
  // The Live view's LIVE section (drawn by the live panel's code).
  std::function<void(gui::Ui&)> live_section;
};

void scene_settings(gui::Ui& ui, SettingsInputs& in, PanelReport& report);

// --- pieces, for the panel and its tests --------------------------------------------------
// The "Vitesse" slider's upper end: 0.4 for "cordes", else 3.
float speed_max(std::string_view kind);
// "Rotation" is shown for "galaxie" and for kinds whose spin axis is not none.
bool has_rotation(std::string_view kind);
// "Fil de fer" is shown for "ocean", "systeme", "relief", "eclats" and "constellation".
bool has_wire(std::string_view kind);
// The position picker's current cell: the value rounded, negative and NaN as 0.
int centre_index(float value);
// One row (0 to 2) of the 3 × 3 position picker; a click writes the cell's index.
void centre_row(gui::Ui& ui, int row, int current, float& value, bool& changed);
// One image parameter's row: label, "Choisir…" and "×"; `dialog` the picker's result id.
void image_choice(gui::Ui& ui, const web::ParamSpec& spec, project::Look& look, bool& changed, bool& rebuild,
                  gui::Id dialog);
// The result id of an image parameter's dialog: the scene id and the key.
gui::Id image_dialog_id(std::string_view scene_id, std::string_view key);
// An image the dialog brought back, made a project path: into "medias"
// (unchanged inside the project folder), with "/" separators; on a failed
// copy the chosen path itself, the failure logged.
std::string picked_image_path(const std::filesystem::path& project_folder, const std::string& chosen);

}  // namespace ui::studio
