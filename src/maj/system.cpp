/*
 * Ticks the update resource without flagging it, then marks it changed only if the manifest's
 * presence or the download state differs.
 */
#include "maj/system.h"

#include "maj/maj.h"

namespace maj {

void update(ecs::SystemContext& ctx) {
  if (auto m = ctx.res_mut<Maj>()) {
    const Maj& before = m.read();
    const bool had = before.manifest.has_value();
    const DownloadState state = before.download;
    m.bypass_change_detection().tick();
    if (m.read().manifest.has_value() != had || !(m.read().download == state)) m.mark_changed();
  }
}

}  // namespace maj
