/*
 * Gathers the keyboard, the interface state and the world's resources into the plain inputs of
 * `update_frame`, runs it once, then turns its result into change marks. Only the `Midi` resource
 * is required; any other may be absent and is passed on as null.
 */
#include "midi/systems/systems.h"

#include <spdlog/spdlog.h>

#include "analysis/analysis.h"
#include "gfx/keyboard.h"
#include "live/live.h"
#include "midi/update.h"
#include "model/view.h"
#include "project/project.h"
#include "record/record.h"
#include "ui/state/ui_state.h"

namespace midi {

namespace {

// Gives write access without flagging the resource as changed, since the need for a mark is known
// only after the frame has run. An absent resource gives null.
template <class T>
T* unmarked(ecs::Mut<T>& m) {
  return m ? &m.bypass_change_detection() : nullptr;
}

}  // namespace

void update(ecs::SystemContext& ctx) {
  auto midi = ctx.res_mut<Midi>();
  if (!midi) return;
  const gfx::Keyboard* kb = ctx.res<gfx::Keyboard>();
  const ui::UiState* ui = ctx.res<ui::UiState>();
  FrameKeys keys;
  if (kb != nullptr) {
    keys.pressed = kb->pressed;
    keys.released = kb->released;
    keys.modifier = modifier_held(kb->held);
  }
  UpdateInput in;
  in.dt = ctx.time().delta();
  in.keys = kb != nullptr ? &keys : nullptr;
  in.typing = ui != nullptr && ui->typing;
  in.keys_taken = ui != nullptr && ui->keys_taken;

  auto project = ctx.res_mut<project::Project>();
  auto live = ctx.res_mut<live::Live>();
  auto analysis = ctx.res_mut<analysis::Settings>();
  auto view = ctx.res_mut<model::ModelState>();
  auto edit = ctx.res_mut<model::Edit>();
  auto load = ctx.res_mut<model::LoadRequest>();
  auto recorder = ctx.res_mut<record::Recorder>();
  UpdateWorld w{midi.bypass_change_detection(), unmarked(project), unmarked(live),   unmarked(analysis),
                unmarked(view),                 unmarked(edit),    unmarked(load), unmarked(recorder)};
  const UpdateResult r = update_frame(in, w);
  // Events count even when `touched` is false: a controller without a binding still updates the
  // remembered values and resets `since_message`. The marks cover all present resources, not just
  // those written.
  if (r.touched || r.events > 0) {
    midi.mark_changed();
    if (project) project.mark_changed();
    if (live) live.mark_changed();
    if (analysis) analysis.mark_changed();
    if (view) view.mark_changed();
    if (edit) edit.mark_changed();
    if (load) load.mark_changed();
    if (recorder) recorder.mark_changed();
  }
  if (r.open_output) {
    // The output window arrives with the outputs; until then the command
    // has nothing to open.
    spdlog::debug("commande plein écran : pas de fenêtre de sortie disponible");
  }
}

}  // namespace midi
