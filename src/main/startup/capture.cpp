#include "main/startup/capture.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "core/number_text.h"
#include "core/utf8.h"
#include "gfx/window_plugin.h"
#include "live/live.h"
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

// The steps that drive the live show: a scene step, automatic changes with
// short gaps, a fixed change threshold.
void drive_show(ecs::SystemContext& ctx, CaptureState& st, double t) {
  const char* next = env_text("TIRLUNE_TEST_NEXT");
  const char* run_live = env_text("TIRLUNE_TEST_LIVE");
  const char* threshold = env_text("TIRLUNE_TEST_REPERE");
  if (!next && !run_live && !threshold) return;
  auto live = ctx.res_mut<live::Live>();
  if (!live) return;
  if (next && !st.next_done) {
    if (auto s = parse_seconds(next); s && *s < t) {
      st.next_done = true;
      live::step_scene(*live, 1);
    }
  }
  if (run_live && st.phase == CapturePhase::Running && t > 0.5 && !live.read().automatic) {
    live->automatic = true;
    live->min_gap = 1.0f;
    live->max_gap = 2.0f;
  }
  if (threshold) {
    if (auto v = core::parse_decimal(threshold)) {
      const float p = fixed_threshold(*v);
      if (p != live.read().pressure) {
        live->pressure = p;
        live->fixed_pressure = true;
        live->timer = false;
        live->min_gap = 4.0f;
        live->automatic = true;
      }
    }
  }
}

}  // namespace

float fixed_threshold(double value) {
  // The detector's threshold lives in 1..17 whoever sets it.
  return static_cast<float>(std::clamp(value, 1.0, 17.0));
}

double capture_end(double capture_at, bool live_run) {
  return live_run ? kLiveRunEnd : capture_at + kCaptureExitDelay;
}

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

  drive_show(ctx, st, t);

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
      if (st.written && t > capture_end(at, env_text("TIRLUNE_TEST_LIVE") != nullptr)) {
        st.phase = CapturePhase::Finished;
        ctx.send(ecs::AppExit{0});
      }
      break;
    case CapturePhase::Finished: break;
  }
}

double capture_watchdog_limit(double capture_at, bool live_run) {
  return std::max(capture_at + kCaptureExitDelay, capture_end(capture_at, live_run)) + kCaptureWatchdogGrace;
}

void add_capture_harness(ecs::App& app) {
  app.add_systems(ecs::Schedule::Update, ecs::system("test_capture", test_capture));
  if (!env_text("TIRLUNE_CAPTURE")) return;
  const double limit = capture_watchdog_limit(capture_time(env_text("TIRLUNE_CAPTURE_AT")),
                                              env_text("TIRLUNE_TEST_LIVE") != nullptr);
  app.world().insert_resource(CaptureWatchdog{std::make_unique<Watchdog>(limit, [limit] {
    spdlog::error("capture : délai dépassé ({} s), arrêt", limit);
    spdlog::default_logger()->flush();
    std::quick_exit(kCaptureTimedOut);
  })});
}

}  // namespace startup
