/*
 * Paces the frames by sleeping at the end of each one. The system gathers the inputs from the
 * world's resources, turns them into a rate, then lets the limiter held in its local state wait
 * for the deadline and set the next one. The clock is passed in, so the same logic runs on real or
 * injected time.
 */
#include "cadence/cadence.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "core/utf8.h"
#include "gfx/display.h"
#include "live/live.h"
#include "record/record.h"
#include "stream/stream.h"
#include "platform/system.h"

namespace cadence {

std::chrono::nanoseconds period(std::uint32_t fps) {
  const double seconds = 1.0 / static_cast<double>(fps);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(seconds * 1e9)));
}

std::optional<std::uint32_t> rate(const Inputs& in) {
  // Tested before the cap, so a minimised window is slowed down even when the user set no cap.
  if (!in.output_open && !in.recorder_busy && !in.stream_on && in.minimised) return kMinimisedFps;
  if (in.cap == 0) return std::nullopt;
  // The higher of the two: cap 24 with stream 30 gives 30, cap 60 gives 60. A cap of 0 has already
  // returned, so recording does not bring a limit back.
  if (in.recorder_busy) return in.cap > in.stream_fps ? in.cap : in.stream_fps;
  return in.cap;
}

Clock Clock::real() {
  return Clock{[] { return std::chrono::steady_clock::now(); },
               [](Instant t) { platform::sleep_until(t); }};
}

void Limiter::limit(const Inputs& in, const Clock& clock) {
  if (in.measuring) return;
  const std::optional<std::uint32_t> fps = rate(in);
  if (!fps) {
    // Forgetting the deadline keeps a cap set later from waiting on an old one.
    deadline.reset();
    return;
  }
  const auto step = std::chrono::duration_cast<Instant::duration>(period(*fps));
  const Instant now = clock.now();
  // With a 10 ms step and a deadline at 100, a frame ending at 97 sleeps to 100 and sets 110; one
  // ending at 103 does not sleep and sets 113.
  if (deadline && *deadline > now) {
    clock.sleep_until(*deadline);
    *deadline += step;
  } else {
    deadline = now + step;
  }
}

namespace {

bool measuring() {
  const char* v = std::getenv("TIRLUNE_MESURE");
  return v && core::utf8::is_valid(v);
}

bool main_window_minimised(const ecs::World& world) {
  const gfx::Display* display = world.res<gfx::Display>();
  if (!display || !display->is_open()) return false;
  SDL_Window* w = display->sdl_window(display->main_window());
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
}

}  // namespace

Inputs inputs_of(const ecs::World& world) {
  Inputs in;
  const gfx::Display* display = world.res<gfx::Display>();
  if (const live::Live* live = world.res<live::Live>()) {
    in.cap = live->frame_cap;
    // The stored id alone is not enough: the display must still have that window.
    in.output_open = live->output_window && display && display->has_window(*live->output_window);
  }
  if (const stream::Stream* s = world.res<stream::Stream>()) {
    in.stream_on = s->spout;
    in.stream_fps = s->fps;
  }
  if (const record::Recorder* rec = world.res<record::Recorder>()) in.recorder_busy = rec->state != record::RecState::Idle;
  in.minimised = main_window_minimised(world);
  return in;
}

void limit(ecs::SystemContext& ctx) {
  if (measuring()) return;
  const Inputs in = inputs_of(ctx.world());
  const Clock* injected = ctx.res<Clock>();
  static const Clock real = Clock::real();
  ctx.local<Limiter>().limit(in, injected ? *injected : real);
}

}  // namespace cadence
