/*
 * Decides which screen is shown by rewriting UiState, the overlay and the studio's view; nothing
 * is drawn here. Scenes are asked for by leaving a request string such as "scene:s1" in the view.
 * Leaving the studio is spread over back_step, which may start a thumbnail capture, and
 * leave_studio, which counts its frames and then switches. Both share the back_requested flag and
 * the pending shot, and back_step has to run first. Edits in the side panels go through a timer
 * that delays the scene's rebuild.
 */
#include "ui/mod/screens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/source_key.h"
#include "project/style_ops.h"
#include "thumbs/paths.h"
#include "ui/hasard/hasard.h"

namespace ui {

namespace {

std::string scene_request(const std::string& id) { return "scene:" + id; }

// The selected id of a workshop: the requested one when the list has it,
// else the first one's, else an empty id.
template <class List>
std::string selected_of(const List& items, const std::string& requested) {
  for (const auto& item : items)
    if (item.id == requested) return item.id;
  return items.empty() ? std::string() : items.front().id;
}

// What the studio loads when a workshop opens from the Live screen.
std::string studio_source_from_live(const WorkshopInputs& in) {
  // Tries the sources in order and stops at the first that exists: the live scene if the project
  // still has it, the active playlist's first scene, then a procedural source. The last is
  // requested by its own key, without the "scene:" prefix.
  if (std::optional<std::string> id = existing_scene_id(in.live_scene_id, in.project)) return scene_request(*id);
  if (const project::PlaylistDef* pl = project::active_playlist(in.project); pl && !pl->scenes.empty())
    return scene_request(pl->scenes.front());
  if (in.library) {
    std::vector<const project::SourceItem*> procedural;
    for (const project::SourceItem& s : in.library->sources)
      if (s.kind == project::SourceKind::Procedural) procedural.push_back(&s);
    if (!procedural.empty()) {
      const std::size_t n = procedural.size();
      // Scales the draw to an index: with 4 sources, 0.5 gives index 2. The min keeps a draw of
      // 1.0, which would give 4, on the last index, 3.
      return procedural[std::min(static_cast<std::size_t>(ui::hasard::draw() * static_cast<float>(n)), n - 1)]->key;
    }
  }
  return std::string();  // the studio stays empty
}

}  // namespace

std::optional<std::string> existing_scene_id(const std::optional<std::string>& id, const project::Project& project) {
  if (!id) return std::nullopt;
  for (const project::SceneDef& s : project.scenes)
    if (s.id == *id) return id;
  return std::nullopt;
}

void take_workshop_requests(WorkshopInputs in) {
  UiState& st = in.state;
  if (std::optional<std::string> req = std::move(st.styles_workshop_request)) {
    // Moving from an optional leaves it engaged, so it must be reset or the request would be taken
    // again next frame.
    st.styles_workshop_request.reset();
    const std::string selected = selected_of(in.project.styles, *req);
    // Records where the back step leads: from Live, straight back to Live; from a studio scene, to
    // that scene. With a styles workshop already open the earlier answer stays.
    if (st.live_shown)
      st.return_to_scene = false;
    else if (!st.styles_workshop)
      st.return_to_scene = true;
    if (st.live_shown) in.edit.request = studio_source_from_live(in);
    st.live_shown = false;
    st.styles_workshop = selected;
    st.style_cut = false;
    in.overlay.habillage.reset();
    st.selected_effect.reset();
  }
  if (std::optional<std::string> req = std::move(in.overlay.request)) {
    in.overlay.request.reset();
    const std::string selected = selected_of(in.project.habillages, *req);
    // If the styles request above was also taken, live_shown is already false here, so the studio
    // source is not chosen a second time.
    if (st.live_shown) in.edit.request = studio_source_from_live(in);
    st.live_shown = false;
    st.styles_workshop.reset();
    st.return_to_scene = false;
    in.overlay.habillage = selected;
    st.selected_effect.reset();
  }
}

void apply_studio_request(UiState& state, overlay::Overlay& overlay, model::Edit& edit, bool& back_requested) {
  // Taken out and replaced by an empty request before acting, so it takes effect once.
  StudioRequest req = std::move(state.studio_request);
  state.studio_request = StudioRequest{};
  switch (req.kind) {
    case StudioRequest::Kind::None: break;
    case StudioRequest::Kind::GoLive:
      if (!state.live_shown) back_requested = true;
      break;
    case StudioRequest::Kind::OpenScene:
      state.live_shown = false;
      state.styles_workshop.reset();
      state.selected_object.reset();
      state.selected_effect.reset();
      state.studio_save_text.clear();
      overlay.habillage.reset();
      edit.request = scene_request(req.scene_id);
      break;
  }
}

void set_pending_text(PendingShot shot, const std::string& scene_id) {
  // PendingShot holds references, so writing through this by-value copy changes the caller's
  // pending capture. The count restarts at 0 for leave_studio.
  shot.scene_id = scene_id;
  shot.frames = 0;
  CAPTURE_PENDING.store(true);
}

void back_step(BackInputs in, bool& back_requested) {
  UiState& st = in.state;
  if (!back_requested || st.live_shown) return;
  if (st.styles_workshop && st.return_to_scene) {
    st.styles_workshop.reset();
    st.return_to_scene = false;
    st.style_cut = false;
    st.selected_effect.reset();
    // Consumed here so that leave_studio, called next with the same flag, does not go on to the
    // Live screen.
    back_requested = false;
    return;
  }
  // Leaving: a thumbnail of the scene first, when there is one to make.
  const bool workshop_open = st.styles_workshop || in.overlay.habillage;
  // A capture already under way must not restart, as that would set its frame count back to 0.
  // With a workshop open the studio is left without a thumbnail.
  if (in.shot.scene_id || workshop_open) return;
  const model::Edit& e = in.edit;
  if (!e.ready || e.failed || media::is_live_source(e.source)) return;
  const std::optional<std::string> id = existing_scene_id(e.scene_id, in.project);
  // A project without a file, or a scene for which no thumbnail path can be formed, is left at
  // once: back_requested stays true and no capture is pending.
  if (!id || in.project.path.empty() || !thumbs::vignette_path(in.project.path, *id)) return;
  set_pending_text(in.shot, *id);
}

Leaving leave_studio(LeaveInputs in, bool& back_requested) {
  Leaving out;
  if (in.shot.scene_id) {
    // The count overrides the back request while a capture is pending. Starting from 0, the first
    // call holds the switch back, the second (before = 1) asks for the picture, and the third
    // (before = 2) raises back_requested, ends the capture and goes on to the switch below.
    const std::uint32_t before = in.shot.frames;
    in.shot.frames = before + 1;
    back_requested = before >= 2;
    out.screenshot = before == 1;
    if (in.shot.frames >= 3) {
      in.shot.scene_id.reset();
      in.shot.frames = 0;
      CAPTURE_PENDING.store(false);
    }
  }
  if (!back_requested) return out;
  UiState& st = in.state;
  model::Edit& e = in.edit;
  // Edits are saved before the live request below, so that a reload of the same scene comes after
  // them.
  if (e.edited && in.save_edits) in.save_edits();
  // When Live holds the scene just edited, it is asked to load it again, unless another live
  // request is already waiting.
  if (e.scene_id && in.live_scene_id && *e.scene_id == *in.live_scene_id && !in.live_request.request)
    in.live_request.request = scene_request(*e.scene_id);
  st.live_shown = true;
  st.styles_workshop.reset();
  st.return_to_scene = false;
  in.overlay.habillage.reset();
  e.request = std::string();
  back_requested = false;
  out.switched = true;
  return out;
}

bool store_own_camera(bool own_camera, model::Edit& edit, project::Project& project) {
  if (own_camera == edit.follow_file_camera) return false;
  edit.follow_file_camera = own_camera;
  // Turning the flag off only stores it in the view; the project is left alone and false is
  // returned.
  if (!own_camera || !edit.scene_id) return false;
  for (project::SceneDef& s : project.scenes)
    if (s.id == *edit.scene_id) s.camera.reset();
  project.modified = true;
  return true;
}

bool rebuild_after_changes(const RebuildInputs& in, UiState& state, model::Edit& edit, project::Project& project) {
  constexpr float kDelay = 0.25f;
  bool modified = false;
  if (in.changed) {
    project.modified = true;
    modified = true;
  }
  // Each new request restarts the full delay, so a run of quick changes ends in one rebuild.
  if (in.rebuild) state.rebuild_timer = kDelay;
  if (!state.rebuild_timer) return modified;
  if (in.button_held) {
    // Holding the button keeps the timer at its full value, so the delay counts from the release.
    state.rebuild_timer = kDelay;
    return modified;
  }
  // A NaN, infinite or negative step counts as zero, so it can neither spoil the timer nor
  // lengthen it.
  const float dt = std::isfinite(in.dt) && in.dt > 0.0f ? in.dt : 0.0f;
  // The frame of the request already counts: with steps of 0.1 s the timer goes 0.15, 0.05, -0.05
  // and the rebuild is asked for on the third frame.
  if (*state.rebuild_timer > 0.0f) *state.rebuild_timer -= dt;
  if (*state.rebuild_timer > 0.0f) return modified;
  state.rebuild_timer.reset();
  if (edit.scene_id) edit.request = scene_request(*edit.scene_id);
  return modified;
}

}  // namespace ui
