/*
 * Copies what the shortcuts depend on from the world's resources into a KeyFrame, has apply_keys
 * change the show, then carries out the flags it returns. Apart from the keyboard and the show, a
 * missing resource does not stop the system: its conditions take a default or its request is
 * dropped.
 */
#include "live/keys/keyboard.h"

#include <variant>

#include "audio/engine.h"
#include "gfx/display.h"
#include "gfx/keyboard.h"
#include "live/keyboard.h"
#include "live/live.h"
#include "live/systems/output.h"
#include "midi/input.h"
#include "midi/update.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "record/panel.h"
#include "ui/state/ui_state.h"

namespace live {

void keyboard(ecs::SystemContext& ctx) {
  const gfx::Keyboard* kb = ctx.res<gfx::Keyboard>();
  if (!kb || kb->pressed.empty() || !ctx.res<Live>()) return;
  const ui::UiState* ui = ctx.res<ui::UiState>();
  const midi::Midi* midi = ctx.res<midi::Midi>();
  const overlay::Overlay* overlay = ctx.res<overlay::Overlay>();
  const project::Project* project = ctx.res<project::Project>();
  const gfx::Display* display = ctx.res<gfx::Display>();

  KeyFrame k;
  k.pressed = kb->pressed;
  k.live_screen = !ui || ui->live_shown;
  k.blocked = ui && (ui->typing || ui->keys_taken);
  k.learning = midi && midi->learn != midi::Learn::None;
  k.modifier = midi::modifier_held(kb->held);
  if (project)
    for (const project::Assoc& a : project->midi)
      if (const auto* key = std::get_if<project::ctl::Touche>(&a.ctl)) k.bound.insert(key->nom);
  k.overlay_text = overlay && overlay->habillage.has_value();
  k.output_open = ctx.res<Live>()->output_window.has_value();
  // With no focus recorded the main window counts as focused, so Escape leaves the output window
  // alone.
  k.main_focused = !kb->focus || (display && *kb->focus == display->main_window());
  // The same test as in apply_keys, made early so that a frame it rejects never takes Live
  // mutably.
  if (!k.live_screen || k.blocked || k.learning || k.modifier) return;

  auto live = ctx.res_mut<Live>();
  const KeyRequests r = apply_keys(*live, k);
  if (r.record)
    if (auto rec = ctx.res_mut<record::Recorder>()) record::toggle_from_key(*rec);
  if (r.dressing)
    if (auto p = ctx.res_mut<project::Project>()) {
      p->habillage_on = !p->habillage_on;
      p->modified = true;
    }
  if (r.pause)
    if (const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>(); engine && engine->transport)
      engine->transport->playing.store(!engine->transport->playing.load());
  // The flag does not tell the keys apart: F sets it with no output window open, Escape with one
  // open.
  if (r.output_window)
    if (auto d = ctx.res_mut<gfx::Display>()) open_output_window(*live, d.bypass_change_detection());
}

}  // namespace live
