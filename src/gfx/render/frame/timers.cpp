/*
 * Closes one frame of GPU timings and publishes an older one, walking a ring of four frames.
 */
#include "gfx/render/frame/timers.h"

#include "ecs/world.h"
#include "gfx/render/diagnostics.h"

namespace gfx::stage {

void GpuTimers::next_frame(ecs::World& world, double now) {
  if (!on) return;
  frames[cur].pending = frames[cur].used > 0;
  cur = (cur + 1) % kFrames;
  // This slot was filled three frames ago. If one of its queries is unfinished, its results are
  // dropped rather than waited for.
  Frame& f = frames[cur];
  if (f.pending) {
    bool ready = true;
    for (std::size_t i = 0; i < f.used && ready; ++i) {
      GLint avail = 0;
      glGetQueryObjectiv(f.queries[i].second.id(), GL_QUERY_RESULT_AVAILABLE, &avail);
      ready = avail != 0;
    }
    if (ready) {
      RenderDiagnostics& d = world.init_resource<RenderDiagnostics>();
      for (std::size_t i = 0; i < f.used; ++i) {
        GLuint64 ns = 0;
        glGetQueryObjectui64v(f.queries[i].second.id(), GL_QUERY_RESULT, &ns);
        // Nanoseconds to milliseconds: 2,500,000 gives 2.5.
        d.add(*f.queries[i].first, Measurement{now, static_cast<double>(ns) / 1.0e6});
      }
    }
  }
  // The query objects stay, for begin to reuse.
  f.used = 0;
  f.pending = false;
}

}  // namespace gfx::stage
