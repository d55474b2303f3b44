/*
 * Turns a frame's mouse messages into at most one ray cast into the edited scene and stores the
 * object found in UiState. pick_object gathers messages and resources into a PickFrame, pick_point
 * decides from it whether there is a point to cast at, and listed_ancestor climbs from the hit
 * entity to one the object list knows. A press and its release may arrive frames apart, so the
 * waiting press lives in PickState, which the system keeps from frame to frame.
 */
#include "ui/studio/pick.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "core/ascii.h"
#include "core/number_text.h"
#include "ecs/hierarchy.h"
#include "gfx/events.h"
#include "gfx/render/pick.h"
#include "ui/state/ui_state.h"

namespace ui::studio {

namespace {

constexpr float kClickSlop = 5.0f;   // points: a press moved this far is a drag (an orbit)
constexpr double kInjectAfter = 4.0; // seconds since start

}  // namespace

std::optional<glm::vec2> click_point(std::string_view value) {
  std::vector<float> numbers;
  // For "120, 80" the first pass reads "120" and moves `from` to 4, the second trims " 80" and
  // stops because no comma is left. "10,20,30" yields three numbers and therefore no point.
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = value.find(',', from);
    const std::string_view piece =
        core::trim_ascii(value.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (const std::optional<double> v = core::parse_decimal(piece)) {
      const float f = static_cast<float>(*v);
      // Tested after narrowing: 1e39 is finite as a double but not as a float, and is skipped like
      // an unreadable piece.
      if (std::isfinite(f)) numbers.push_back(f);
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (numbers.size() != 2) return std::nullopt;
  return glm::vec2(numbers[0], numbers[1]);
}

std::optional<glm::vec2> pick_point(PickState& state, const PickFrame& in) {
  // Dropping the waiting press here keeps a press begun before the switch from completing a click
  // afterwards.
  if (in.live || in.procedural) {
    state.pending = false;
    return std::nullopt;
  }
  // `injected` is raised only once the text yields a point, so an unreadable value leaves the
  // mouse working as usual.
  if (in.click && !state.injected && in.loaded && in.elapsed > kInjectAfter) {
    if (const std::optional<glm::vec2> p = click_point(*in.click)) {
      state.injected = true;
      return p;  // the mouse is not looked at in this frame
    }
  }
  // A pointer outside the window leaves the press as it was.
  if (!in.inside) return std::nullopt;
  // The press is handled before the release, so both arriving in one frame still make a click,
  // with a distance of 0.
  if (in.pressed) {
    state.pending = !in.pointer_on_ui;
    state.press = in.cursor;
  }
  if (in.released) {
    const bool pending = state.pending;
    state.pending = false;
    // The comparison is strict: a move of (3, 4) has length 5 and is a drag, (3, 3) is about 4.24
    // and clicks. The press position is returned, not the release position.
    if (pending && glm::length(in.cursor - state.press) < kClickSlop) return state.press;
  }
  return std::nullopt;
}

std::optional<ecs::Entity> listed_ancestor(const ecs::World& world, ecs::Entity hit,
                                           const std::vector<model::ObjectEntry>& objects) {
  std::unordered_set<std::uint64_t> listed;
  listed.reserve(objects.size());
  for (const model::ObjectEntry& o : objects) listed.insert(o.entity.bits());
  ecs::Entity e = hit;
  // A chain longer than the world has entities would be a loop.
  for (std::size_t steps = 0; steps <= world.entity_count(); ++steps) {
    if (listed.count(e.bits())) return e;
    const ecs::Parent* p = world.get<ecs::Parent>(e);
    if (!p) return std::nullopt;
    e = p->entity;
  }
  return std::nullopt;
}

bool pick_can_run(ecs::World& world) {
  if (!gfx::primary_window(world)) return false;
  return world.query<ecs::Entity, ecs::With<model::EditCam>>().count() == 1;
}

void pick_object(ecs::SystemContext& ctx) {
  PickState& state = ctx.local<PickState>();
  PickFrame in;
  // The pointer as this frame's messages leave it (window coordinates are
  // points: the scale factor maps them to the drawable's pixels).
  for (const gfx::MouseMoved& m : ctx.read<gfx::MouseMoved>()) {
    state.cursor = {m.x, m.y};
    state.cursor_known = true;
    state.cursor_in_window = true;
  }
  for (const gfx::PlatformEvent& e : ctx.read<gfx::PlatformEvent>())
    if (e.event.type == SDL_WINDOWEVENT && e.event.window.event == SDL_WINDOWEVENT_LEAVE) state.cursor_in_window = false;
  for (const gfx::MouseButtonInput& b : ctx.read<gfx::MouseButtonInput>()) {
    if (b.button != SDL_BUTTON_LEFT) continue;
    state.cursor = {b.x, b.y};
    state.cursor_known = true;
    if (b.pressed) in.pressed = true;
    else in.released = true;
  }
  const model::Edit* edit = ctx.res<model::Edit>();
  const UiState* ui_state = ctx.res<UiState>();
  const std::optional<gfx::WindowMetrics> window = gfx::primary_window(ctx.world());
  // Leaving only after the messages are read keeps the cursor state current even while a resource
  // is absent.
  if (!edit || !ui_state || !window) return;
  in.live = ui_state->live_shown;
  in.procedural = edit->source.starts_with("proc:");
  if (const char* v = std::getenv("TIRLUNE_CLICK")) in.click = std::string(v);
  in.loaded = edit->ready || edit->failed;
  in.elapsed = ctx.time().elapsed_f64();
  in.pointer_on_ui = ui_state->pointer_on_ui;
  in.cursor = state.cursor;
  const glm::vec2 physical = state.cursor * window->scale;
  // The upper bounds are exclusive: at scale 2, x = 400 points is pixel 800, already outside an
  // 800-pixel-wide window.
  in.inside = state.cursor_known && state.cursor_in_window && physical.x >= 0.0f && physical.y >= 0.0f &&
              physical.x < static_cast<float>(window->physical.width) &&
              physical.y < static_cast<float>(window->physical.height);

  const std::optional<glm::vec2> at = pick_point(state, in);
  if (!at) return;
  auto cam = ctx.single<ecs::Entity, ecs::With<model::EditCam>>();
  if (!cam) return;
  const ecs::Entity ce = std::get<0>(*cam);
  const gfx::Camera* camera = ctx.get<gfx::Camera>(ce);
  const ecs::GlobalTransform* placed = ctx.get<ecs::GlobalTransform>(ce);
  if (!camera || !placed) return;
  const std::optional<gfx::Ray> ray = gfx::camera_ray(*camera, placed->matrix, *window, *at);
  if (!ray) return;
  const std::vector<gfx::RayHit> hits = gfx::cast_ray<ecs::With<model::InEdit>>(ctx.world(), *ray);
  if (hits.empty()) return;
  const std::optional<ecs::Entity> object = listed_ancestor(ctx.world(), hits.front().entity, edit->objects);
  // A click that hits nothing, or nothing listed, returns before the write below, so the earlier
  // selection stays.
  if (!object) return;
  auto s = ctx.res_mut<UiState>();
  s->selected_object = *object;
  s->picked = true;
}

}  // namespace ui::studio
