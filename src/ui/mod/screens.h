#pragma once
// How the main window changes screens: Live, the Studio on a scene, the
// styles workshop and the dressing workshop. Plain functions over the
// resources they change, called by ui::ui at fixed points of its frame
// (frame.h) and tested apart from drawing.
//
//   ui::take_workshop_requests(ws);                 // step 2: requests of earlier frames
//   ui::apply_studio_request(state, overlay, edit, back);     // step 9
//   ui::back_step(bs, back);                        // step 11, then
//   ui::Leaving l = ui::leave_studio(ls, back);     // the switch, two frames after a thumbnail
//
// The Live screen shows the live view (model::ModelState); every other
// screen shows the studio's view (model::Edit), a workshop filling the
// bottom panel. A workshop entered from the Live screen loads the studio
// first, with the live scene, the active playlist's first scene, or a random
// procedural source.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/view.h"
#include "overlay/overlay.h"
#include "project/library.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

// The scene id kept only while a scene of the project has exactly that id.
std::optional<std::string> existing_scene_id(const std::optional<std::string>& id, const project::Project& project);

// What the workshop requests read and change.
struct WorkshopInputs {
  UiState& state;
  overlay::Overlay& overlay;
  const project::Project& project;
  // The id of the project scene the live view holds, if any.
  const std::optional<std::string>& live_scene_id;
  model::Edit& edit;
  const project::Library* library = nullptr;  // none: no procedural source to pick (one drawn by ui::hasard)
};

// Step 2: the styles workshop's request, then the dressing workshop's (the
// later one wins: opening one workshop closes the other). A request naming
// an unknown id opens on the first style or dressing, or on none.
void take_workshop_requests(WorkshopInputs in);

// Step 9: the studio request of the frame is taken. Going Live asks for the
// back step when the Studio is shown; opening a scene shows it in the Studio.
void apply_studio_request(UiState& state, overlay::Overlay& overlay, model::Edit& edit, bool& back_requested);

// The thumbnail capture of the studio scene on leaving the studio: the
// scene id and the frames counted since it was asked (the thumbnail
// resource's pending studio capture).
struct PendingShot {
  std::optional<std::string>& scene_id;
  std::uint32_t& frames;
};

// Stores the scene id as the pending studio capture and raises CAPTURE_PENDING.
void set_pending_text(PendingShot shot, const std::string& scene_id);

struct BackInputs {
  UiState& state;
  const overlay::Overlay& overlay;
  const model::Edit& edit;
  const project::Project& project;
  PendingShot shot;
};

// Step 11's back step, when `back_requested`: a styles workshop entered
// from a studio scene closes (the request is consumed); otherwise the
// studio is left, and a thumbnail of its scene is asked for when the scene
// is ready, did not fail, is no live source, is a scene of a project that
// has a file, and no workshop is open.
void back_step(BackInputs in, bool& back_requested);

struct LeaveInputs {
  UiState& state;
  overlay::Overlay& overlay;
  model::Edit& edit;
  model::LoadRequest& live_request;
  // The live scene id captured at the start of the run.
  const std::optional<std::string>& live_scene_id;
  PendingShot shot;
  // Stores the studio's unsaved object edits (called only when it has some).
  std::function<void()> save_edits;
};

struct Leaving {
  bool screenshot = false;  // take the studio camera's picture this frame
  bool switched = false;    // the Live screen is shown from this frame on
};

// Step 11, every frame: while a capture is pending, its frames are counted
// (the picture taken on the second frame, the switch on the third); then,
// when a back request holds, the studio is left for the Live screen.
Leaving leave_studio(LeaveInputs in, bool& back_requested);

// Step 14: the own-camera flag the viewport overlay leaves. Stored in the
// studio's view when it changed; once set, the scene's saved camera is
// cleared so the scene goes back to the camera it brings (the project is
// then modified). True when the project changed.
bool store_own_camera(bool own_camera, model::Edit& edit, project::Project& project);

// What the side panels reported this frame and the pointer's state.
struct RebuildInputs {
  bool changed = false;  // the right panel changed the scene
  bool rebuild = false;  // a panel asked for the scene to be rebuilt
  bool button_held = false;
  float dt = 0.0f;       // the GUI's time step
};
// Step 14: the studio scene is rebuilt once, 0.25 s after the last change
// and never while a pointer button is held. True when the project changed.
bool rebuild_after_changes(const RebuildInputs& in, UiState& state, model::Edit& edit, project::Project& project);

}  // namespace ui
