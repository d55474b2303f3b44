#pragma once
// The studio's panel contents, drawn by the main window inside the frames it
// lays out (the left and right panels of every screen but a video scene in
// the Studio, the style strip above a video scene, the overlay at the top of
// the studio's picture).
//
//   ui::studio::PanelReport left = ui::studio::left_panel(ui, state);
//   ui::studio::PanelReport right = ui::studio::right_panel(ui, state);
//   bool own = ui::studio::viewport_overlay(ui, edit, edit.follow_file_camera, state);
//
// The contents are empty so far: each panel reports no change and asks for
// no rebuild, and the overlay hands the own-camera flag back unchanged.
#include "gui/ui.h"
#include "model/view.h"
#include "ui/state/ui_state.h"

namespace ui::studio {

// What a side panel tells the main window about its frame.
struct PanelReport {
  bool changed = false;  // the scene was changed (the project becomes modified)
  bool rebuild = false;  // the studio scene must be rebuilt
};

PanelReport left_panel(gui::Ui& ui, UiState& state);
PanelReport right_panel(gui::Ui& ui, UiState& state);
void style_column(gui::Ui& ui, UiState& state);
// `own_camera`: the view follows the camera the scene brings itself; the
// value the overlay's chips leave is returned.
bool viewport_overlay(gui::Ui& ui, const model::Edit& edit, bool own_camera, UiState& state);

}  // namespace ui::studio
