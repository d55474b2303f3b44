#include "main/startup/close.h"

#include "gfx/display.h"
#include "gfx/events.h"

namespace startup {

void close_requests(ecs::SystemContext& ctx) {
  auto requests = ctx.read<gfx::WindowCloseRequested>();
  if (requests.empty()) return;
  auto m = ctx.res_mut<gfx::Display>();
  if (!m) return;
  gfx::Display& display = m.bypass_change_detection();
  for (const gfx::WindowCloseRequested& r : requests) display.close_window(r.window);
}

}  // namespace startup
