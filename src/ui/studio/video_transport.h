#pragma once
// The transport row over the clip timeline of a video scene: play/pause,
// the time, the timeline's zoom, then (for a scene of the project) the
// direction, the speed, the looped extract and the framing.
//
//   ui::studio::TransportInputs in{shown, video.position, video.duration, scene != nullptr,
//                                  view, &scene->clip, &scene->cadrage};
//   bool changed = false;
//   ui::studio::video_transport(ui, state, edit.paused, in, changed);   // in the timeline's row
//   if (changed) project.modified = true;
//
// The row keeps nothing between frames but the speed field's typing.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gui/ui.h"
#include "project/scene.h"
#include "ui/state/ui_state.h"

namespace ui::studio {

struct TransportInputs {
  float shown = 0.0f;     // the scrub position while dragging on the timeline, else the video's time
  float position = 0.0f;  // the video's time
  float duration = 0.0f;  // not finite or not above 0: unknown
  bool in_project = false;
  std::pair<float, float> view{0.0f, 1.0f};  // the timeline's visible part in use
  // The scene's records (placeholders when the scene is not in the project:
  // nothing is written to them then).
  std::optional<project::Clip>* clip = nullptr;
  std::optional<project::Cadrage>* cadrage = nullptr;
};

// "m:ss", from one hour "h:mm:ss", whole seconds, negative as 0.
std::string transport_time(float seconds);
// The view start A - (A - S) * f, width (E - S) * f, A the position clamped
// to the view; then made valid as clamp_view does.
std::pair<float, float> zoom_view(std::pair<float, float> view, float position, float factor, float duration);
// Width limited to 1..max(D, 1), start to 0..max(D' - width, 0) (an unknown
// duration counts as 0).
std::pair<float, float> clamp_view(double start, double width, float duration);
// The extract with a margin of 15 % of its length plus 0.5 s on each side.
std::pair<float, float> extract_view(const project::Clip& clip, float duration);
// The extract a new clip starts with: 10 s from the position (up to the
// duration when known), at least 0.5 s, not before 0.
std::pair<float, float> default_extract(float position, float duration);
// The speed as shown: 1 when not finite, else within 0.25..3.
float shown_speed(const std::optional<project::Clip>& clip);
// The speed field's text: "× 1,50" ("× 1.50" in English).
std::string speed_text(float speed);

// "Choisir un extrait" clicked: a new back-and-forth loop, on; an off loop
// turned on (moved to the position when it lies outside); an on loop off.
void toggle_extract(std::optional<project::Clip>& clip, float position, float duration);

// The speed field: dragged (0.05 per point), double-clicked (1), clicked to
// type (read when Enter is pressed or the field is left). True when the
// value changed or was reset; `speed` holds the new value.
bool speed_field(gui::Ui& ui, gui::Id id, float& speed);

void video_transport(gui::Ui& ui, UiState& state, bool& paused, const TransportInputs& in, bool& changed);

}  // namespace ui::studio
