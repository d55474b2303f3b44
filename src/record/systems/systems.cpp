/*
 * Gathers what the recorder needs from the world's resources into a FrameInput and runs one
 * recorder step with it. A missing stream, engine or project leaves the FrameInput defaults in
 * place, while a missing recorder or live mode skips the frame.
 */
#include "record/systems/systems.h"

#include "audio/engine.h"
#include "live/live.h"
#include "project/project.h"
#include "record/record.h"
#include "record/update.h"
#include "stream/stream.h"

namespace record {

void update_system(ecs::SystemContext& ctx) {
  auto rec = ctx.res_mut<Recorder>();
  auto live = ctx.res_mut<live::Live>();
  if (!rec || !live) return;
  FrameInput in;
  in.dt = ctx.time().delta();
  in.real_dt = ctx.time().delta_f64();
  if (const stream::Stream* s = ctx.res<stream::Stream>()) {
    const stream::Format& row = stream::format_row(s->format);
    in.width = row.width;
    in.height = row.height;
    in.fps = s->fps;
    in.frame = s->frame;
  }
  if (const audio::AudioEngine* e = ctx.res<audio::AudioEngine>()) {
    in.tap = e->tap.get();
    // An engine without a flag object counts as not live, so the recorder generates silence.
    in.live_sound = e->live && e->live->load();
    in.source = e->source;
  }
  in.project = ctx.res<project::Project>();
  update(*rec, *live, in);
}

}  // namespace record
