#pragma once
// ui::ui: the whole interface of the main window, one system run once a
// frame inside the GUI frame (PostUpdate). Each run it applies the requests
// left by earlier frames, draws the top bar, switches screens, lays out the
// panels of the current screen and ends with the end-of-frame work; the
// steps are in frame.cpp, one call each, in their fixed order.
//
//   app.add_systems(ecs::Schedule::PostUpdate, ecs::system(ui::kUiSystem, ui::ui));
//
// It needs ui::UiState, project::Project, model::ModelState, model::Edit,
// model::LoadRequest and overlay::Overlay (a run without one of them does
// nothing), and an open GUI frame to draw (without it, only the requests of
// earlier frames are applied). The other resources are read when present.
#include "ecs/app.h"
#include "gui/ui.h"

namespace ui {

void ui(ecs::SystemContext& ctx);
inline constexpr const char* kUiSystem = "ui::ui";

// Runs of the real program by tests that judge the live picture itself set
// KELVARO_TEST_IMAGE_SEULE: the interface then draws nothing and leaves the
// cameras alone, so the live camera's picture fills the window as before
// the panels existed. Read once.
bool picture_only();

// Fixed panel ids (the toolkit remembers a size per id).
inline constexpr const char* kTopBarId = "barre_haut";
inline constexpr const char* kLivePanelId = "panneau_live";
inline constexpr const char* kStylesWorkshopId = "navigation_atelier";
inline constexpr const char* kDressingWorkshopId = "navigation_habillages";
inline constexpr const char* kClipTimelineId = "frise_video";
inline constexpr const char* kStyleStripId = "bande_style";
inline constexpr const char* kLeftPanelId = "panneau_gauche";
inline constexpr const char* kRightPanelId = "panneau_droit";
inline constexpr const char* kRightWorkshopPanelId = "panneau_droit_atelier";

// The sizes the frame gave its panels (for the end-of-frame work and tests).
struct PanelLayout {
  gui::Rect screen;                      // the window, rounded to 1/32 point
  gui::Rect top, bottom, left, right;    // empty when not drawn
  gui::Rect free;                        // what the panels leave free
  gui::Rect picture;                     // the picture fitted into it (the cameras' viewport)
};
// The layout of this frame's run, kept in the toolkit's temporary memory
// (null before the first run drew).
const PanelLayout* last_layout(gui::Ui& ui);

}  // namespace ui
