#pragma once
// Picking objects in the studio's 3D view: a click (a press and a release
// less than 5 points apart, begun outside the interface) casts a ray from
// the studio camera through the point; the nearest hit mesh of the studio
// scene selects the nearest enclosing object of the model's list
// (UiState::selected_object, UiState::picked raised). TIRLUNE_CLICK ("x,y"
// in points) injects one click, once the scene has loaded and 4 s have
// passed. Never in the Live view, nor for a procedural scene.
//
//   app.add_systems(ecs::Schedule::Update, ecs::system(ui::studio::kPickObject, ui::studio::pick_object)
//                                              .run_if(ui::studio::pick_can_run));
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "ecs/app.h"
#include "model/view.h"

namespace ui::studio {

inline constexpr const char* kPickObject = "ui::studio::pick_object";

// What the system keeps between frames.
struct PickState {
  bool pending = false;     // a press in the view waits for its release
  glm::vec2 press{0.0f};    // where, in points
  bool injected = false;    // TIRLUNE_CLICK's click is done
  glm::vec2 cursor{0.0f};   // the pointer in points, as the last messages left it
  bool cursor_known = false;
  bool cursor_in_window = true;  // false between leaving the window and moving in it again
};

// One frame as the decision needs it.
struct PickFrame {
  bool live = false;        // the Live view is shown
  bool procedural = false;  // the studio scene is a "proc:" one
  std::optional<std::string> click;  // TIRLUNE_CLICK
  bool loaded = false;      // the studio scene's loading has finished
  double elapsed = 0.0;     // seconds since start
  bool pointer_on_ui = false;
  bool inside = false;      // the pointer is inside the window
  glm::vec2 cursor{0.0f};   // points
  bool pressed = false, released = false;  // left button this frame
};

// TIRLUNE_CLICK's point: the value split at every ",", each piece trimmed
// and read with the finite decimal grammar (pieces that do not read are
// skipped); exactly two numbers, or none.
std::optional<glm::vec2> click_point(std::string_view value);

// Where to cast this frame, if anywhere; updates the press state.
std::optional<glm::vec2> pick_point(PickState& state, const PickFrame& in);

// The listed object a hit entity belongs to: the entity itself or its
// nearest ancestor in `objects`; none when the chain ends first.
std::optional<ecs::Entity> listed_ancestor(const ecs::World& world, ecs::Entity hit,
                                           const std::vector<model::ObjectEntry>& objects);

// The system's run condition: exactly one primary window and one studio camera.
bool pick_can_run(ecs::World& world);
void pick_object(ecs::SystemContext& ctx);

}  // namespace ui::studio
