#include "main/startup/capture.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "core/utf8.h"
#include "gfx/window_plugin.h"
#include "main/startup/args.h"
#include "main/startup/watchdog.h"

namespace startup {

namespace {

// Set means present with valid text, the empty text included.
const char* env_text(const char* name) {
  const char* v = std::getenv(name);
  return v && core::utf8::is_valid(v) ? v : nullptr;
}

struct CaptureWatchdog {
  std::unique_ptr<Watchdog> dog;
};

}  // namespace

void test_capture(ecs::SystemContext& ctx) {
  const char* path = env_text("TIRLUNE_CAPTURE");
  if (!path) return;
  CaptureState& st = ctx.local<CaptureState>();
  const double now = ctx.time().elapsed_f64();

  // The run's clock starts with the picture, not with the process.
  if (!st.start) {
    const gfx::FrameStats* stats = ctx.res<gfx::FrameStats>();
    if (!stats || stats->presented == 0) return;
    st.start = now;
  }
  const double t = now - *st.start;
  const double at = capture_time(env_text("TIRLUNE_CAPTURE_AT"));

  for (const gfx::ScreenshotSaved& saved : ctx.read<gfx::ScreenshotSaved>()) {
    if (st.phase != CapturePhase::Captured || saved.path != st.path) continue;
    if (saved.status.ok()) {
      st.written = true;
    } else {
      spdlog::error("capture : image non écrite ({}) : {}", saved.path.string(),
                    saved.status.error());
      st.phase = CapturePhase::Finished;
      ctx.send(ecs::AppExit{kCaptureFailed});
      return;
    }
  }

  switch (st.phase) {
    case CapturePhase::Running:
      if (t > at) {
        st.phase = CapturePhase::Captured;
        st.path = path;
        if (auto shots = ctx.res_mut<gfx::Screenshots>()) {
          shots->request(st.path);
        } else {
          spdlog::error("capture : image non écrite ({}) : {}", st.path.string(),
                        "pas de rendu");
          st.phase = CapturePhase::Finished;
          ctx.send(ecs::AppExit{kCaptureFailed});
        }
      }
      break;
    case CapturePhase::Captured:
      if (st.written && t > at + kCaptureExitDelay) {
        st.phase = CapturePhase::Finished;
        ctx.send(ecs::AppExit{0});
      }
      break;
    case CapturePhase::Finished: break;
  }
}

double capture_watchdog_limit(double capture_at) {
  return capture_at + kCaptureExitDelay + kCaptureWatchdogGrace;
}

void add_capture_harness(ecs::App& app) {
  app.add_systems(ecs::Schedule::Update, ecs::system("test_capture", test_capture));
  if (!env_text("TIRLUNE_CAPTURE")) return;
  const double limit = capture_watchdog_limit(capture_time(env_text("TIRLUNE_CAPTURE_AT")));
  app.world().insert_resource(CaptureWatchdog{std::make_unique<Watchdog>(limit, [limit] {
    spdlog::error("capture : délai dépassé ({} s), arrêt", limit);
    spdlog::default_logger()->flush();
    std::quick_exit(kCaptureTimedOut);
  })});
}

}  // namespace startup
