#include "main/startup/capture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "catalogue/catalogue.h"
#include "core/number_text.h"
#include "core/utf8.h"
#include "effects/update.h"
#include "fxpass/fxpass.h"
#include "gfx/window_plugin.h"
#include "live/live.h"
#include "maj/maj.h"
#include "media/grabber.h"
#include "media/stream.h"
#include "model/view.h"
#include "live/systems/output.h"
#include "main/startup/args.h"
#include "main/startup/watchdog.h"
#include "procedural/views.h"
#include "effects/slots.h"
#include "record/record.h"
#include "stream/stream.h"
#include "texte/texts.h"
#include "transition/cross.h"
#include "ui/elements/vignettes.h"
#include "ui/state/ui_state.h"
#include "thumbs/systems/systems.h"

namespace startup {

namespace {

// Set means present with valid text, the empty text included.
const char* env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && core::utf8::is_valid(v) ? v : nullptr;
}

struct CaptureWatchdog {
  std::unique_ptr<Watchdog> dog;
};

// Leaves the studio once the given time has passed: the interface's request
// to go back to the Live screen, every frame until the studio is left (the
// interface may take a few frames, for the scene's thumbnail).
// The scene kinds' own runs draw the live picture without multisampling: a
// software renderer spends most of a finely divided scene's frame (the sea's
// hundred thousand triangles) on the samples of its edges, five times the
// frame without them, and these runs judge what a scene shows and how it
// moves, not its edges.
void single_sample_live_camera(ecs::SystemContext& ctx) {
  auto cam = ctx.single<ecs::Entity, ecs::With<model::MainCam>, ecs::With<gfx::Camera>>();
  if (!cam) return;
  const ecs::Entity e = std::get<0>(*cam);
  if (ctx.get<gfx::Camera>(e)->msaa_samples != 1) ctx.get_mut<gfx::Camera>(e)->msaa_samples = 1;
}

void leave_studio(ecs::SystemContext& ctx, double t) {
  const char* back = env_set("TIRLUNE_TEST_BACK");
  if (!back) return;
  const std::optional<double> s = parse_seconds(back);
  const ui::UiState* ui = ctx.res<ui::UiState>();
  if (!s || !(*s < t) || !ui || ui->live_shown) return;
  ctx.res_mut<ui::UiState>()->studio_request = ui::StudioRequest::go_live();
}

// With TIRLUNE_TEST_MAJ, a known update is downloaded as the window's
// button does, with the window shown; nothing more once it has started.
void start_update_download(ecs::SystemContext& ctx) {
  if (!env_set("TIRLUNE_TEST_MAJ")) return;
  const maj::Maj* m = ctx.res<maj::Maj>();
  if (!m || !m->manifest || m->download.kind != maj::DownloadState::Idle) return;
  if (auto ui = ctx.res_mut<ui::UiState>()) ui->update_open = true;
  ctx.res_mut<maj::Maj>()->start_download();
}

// The steps that drive the live show: a scene step, leaving the studio,
// automatic changes with short gaps, a fixed change threshold.
void drive_show(ecs::SystemContext& ctx, CaptureState& st, double t) {
  leave_studio(ctx, t);
  const char* next = env_set("TIRLUNE_TEST_NEXT");
  const char* run_live = env_set("TIRLUNE_TEST_LIVE");
  const char* threshold = env_set("TIRLUNE_TEST_REPERE");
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

// Whether the pictures the frame waits for have come: no text the text worker
// is still drawing, no picture file still loading or waiting for a layer.
// On a busy machine they come late; the capture waits for them rather than
// taking a picture without them.
bool pictures_settled(ecs::SystemContext& ctx) {
  if (const texte::Texts* texts = ctx.res<texte::Texts>(); texts && !texts->pending.empty()) return false;
  if (const effects::FxImageSlots* slots = ctx.res<effects::FxImageSlots>())
    if (!slots->loading.empty() || !slots->ready.empty()) return false;
  // The catalogue's list answer is written to its cache when it comes.
  if (const catalogue::Catalogue* c = ctx.res<catalogue::Catalogue>(); c && c->list_in_flight) return false;
  // The previews of chosen image files (dressing cards, image layers).
  if (ui::image_vignettes_on_their_way() > 0) return false;
  // The live scene's thumbnail, about to be taken or written.
  if (thumbs::shot_on_its_way(ctx)) return false;
  // So is the update check's, and an installer download it started.
  if (const maj::Maj* m = ctx.res<maj::Maj>(); m && m->busy()) return false;
  // The Studio on a video: its clip timeline's frames, until the video's
  // length is known and every frame asked for has been answered and taken.
  const ui::UiState* state = ctx.res<ui::UiState>();
  const model::Edit* edit = ctx.res<model::Edit>();
  if (state && !state->live_shown && edit && edit->source.starts_with("video:")) {
    const media::VideoCtl* video = ctx.res<media::VideoCtl>();
    if (!video || !video->has_video || !(video->duration > 0.0f)) return false;
    if (const media::FrameGrabber* g = ctx.res<media::FrameGrabber>(); g && g->pending()) return false;
  }
  return true;
}

// A scene change on its way: the show leaving its scene, a cross-fade asked
// and not started, or one whose outgoing picture still covers more than half
// of the new one. A capture waits for the change's half-way point (on a busy
// machine a scene step and the new scene come late, and a picture taken at a
// fixed time showed the old scene alone), and the run's end for a cross-fade
// to end, so that the stream and a recording hold it whole.
bool change_before_half(ecs::SystemContext& ctx) {
  if (const live::Live* l = ctx.res<live::Live>(); l && (l->phase == live::PHASE_LEAVE || l->cross_request)) return true;
  const transition::Cross* c = ctx.res<transition::Cross>();
  return c && c->busy() && c->alpha > kCrossFadeCaptureAlpha;
}

bool cross_fade_running(ecs::SystemContext& ctx) {
  if (const live::Live* l = ctx.res<live::Live>(); l && l->cross_request) return true;
  const transition::Cross* c = ctx.res<transition::Cross>();
  return c && c->busy();
}

// The cross-fade's outgoing opacity, or -1 with none in progress.
float cross_fade_alpha(ecs::SystemContext& ctx) {
  const transition::Cross* c = ctx.res<transition::Cross>();
  return c && c->busy() ? c->alpha : -1.0f;
}

}  // namespace

float fixed_threshold(double value) {
  // The detector's threshold lives in 1..17 whoever sets it.
  return static_cast<float>(std::clamp(value, 1.0, 17.0));
}

std::vector<std::string> effect_run_names(std::string_view value) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = value.find(',', from);
    out.emplace_back(value.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return out;
}

std::filesystem::path effect_capture_path(const std::string& capture, const std::string& name) {
  const std::string tail = "-" + name + ".png";
  std::string out;
  std::size_t from = 0;
  bool replaced = false;
  while (true) {
    const std::size_t at = capture.find(".png", from);
    if (at == std::string::npos) break;
    out.append(capture, from, at - from);
    out += tail;
    from = at + 4;
    replaced = true;
  }
  out.append(capture, from, std::string::npos);
  return replaced ? std::filesystem::path(out) : std::filesystem::path(capture);
}

namespace {

// Whether the effects pass left a chunk out since the last call: its
// program for the chunk's kinds was still being built.
bool effects_held_back(ecs::SystemContext& ctx, CaptureState& st) {
  const fxpass::FxPassState* fx = ctx.res<fxpass::FxPassState>();
  if (!fx) return false;
  const bool held = fx->building() || fx->left_while_building != st.effect_left_seen;
  st.effect_left_seen = fx->left_while_building;
  return held;
}

// The effects run: effect i shown from A + i seconds (or, when an earlier
// one was late, from the frame after its capture) and captured once it has
// been drawn for 0.6 s and a few frames; the exit a second after the last
// one is shown (and once its capture had a few frames to be written). The
// time counts from the last frame the pass left the effect out while the
// program for its kind was being built (on a loaded machine that takes
// longer than the 0.6 s), and a long frame delays the next effect rather
// than skipping a capture.
void effects_run(ecs::SystemContext& ctx, CaptureState& st, const char* path, const char* value, double t) {
  const std::vector<std::string> names = effect_run_names(value);
  const double at = capture_time(env_set("TIRLUNE_CAPTURE_AT"), kDefaultEffectsCaptureAt);
  if (t < at) return;
  const std::size_t i = st.next_effect;
  if (i < names.size()) {
    if (!st.effect_shown_at) {
      if (t < at + static_cast<double>(i)) return;
      if (auto test = ctx.res_mut<effects::TestFx>(); test && test->ids != names[i]) test->ids = names[i];
      st.effect_shown_at = t;
      st.effect_frames = 0;
      effects_held_back(ctx, st);
    } else if (effects_held_back(ctx, st)) {
      st.effect_shown_at = t;
      st.effect_frames = 0;
    } else if (++st.effect_frames >= kEffectFramesDrawn &&
               t - *st.effect_shown_at >= 0.6 - 1e-3) {  // within a millisecond: clocks read as floats
      if (auto shots = ctx.res_mut<gfx::Screenshots>()) shots->request(effect_capture_path(path, names[i]));
      st.next_effect = i + 1;
      st.effect_shown_at.reset();
      st.last_effect_capture = t;
    }
  } else if (t >= at + static_cast<double>(names.size()) + 1.0 && t >= st.last_effect_capture + 0.4) {
    ctx.send(ecs::AppExit{0});
  }
}

}  // namespace

std::filesystem::path output_capture_path(const std::string& capture) {
  return effect_capture_path(capture, "sortie");
}

std::vector<std::string> scene_run_keys(std::string_view value) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= value.size()) {
    const std::size_t cut = std::min(value.find(';', from), value.size());
    if (cut > from) out.emplace_back(value.substr(from, cut - from));
    from = cut + 1;
  }
  return out;
}

std::vector<double> scene_run_times(const char* value, double fallback) {
  if (!value || !core::utf8::is_valid(value)) return {fallback};
  std::vector<double> out;
  const std::string_view text(value);
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t cut = std::min(text.find(';', from), text.size());
    const std::optional<double> s = parse_seconds(text.substr(from, cut - from));
    if (!s) return {fallback};
    out.push_back(*s);
    from = cut + 1;
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::filesystem::path scene_capture_path(const std::string& capture, std::size_t scene, std::size_t shot) {
  return effect_capture_path(capture, std::to_string(scene) + "-" + std::to_string(shot));
}

namespace {

// The scenes run (TIRLUNE_TEST_SCENES): see capture.h. A scene's clock
// starts on the first frame it is shown ready (or given up), and counts the
// scenes' capped steps with KELVARO_TEST_TEMPS_SCENES as the single run does.
void scenes_run(ecs::SystemContext& ctx, CaptureState& st, const char* path, const char* value, double now,
                bool scene_time) {
  for (const gfx::ScreenshotSaved& saved : ctx.read<gfx::ScreenshotSaved>()) {
    auto asked = std::find(st.scene_shots_asked.begin(), st.scene_shots_asked.end(), saved.path);
    if (asked == st.scene_shots_asked.end()) continue;
    st.scene_shots_asked.erase(asked);
    if (!saved.status.ok()) {
      spdlog::error("capture : image non écrite ({}) : {}", saved.path.string(), saved.status.error());
      st.phase = CapturePhase::Finished;
      ctx.send(ecs::AppExit{kCaptureFailed});
      return;
    }
  }
  if (st.phase == CapturePhase::Finished) return;
  const std::vector<std::string> keys = scene_run_keys(value);
  if (st.scene_index >= keys.size()) {
    if (st.scene_shots_asked.empty()) {
      st.phase = CapturePhase::Finished;
      ctx.send(ecs::AppExit{0});
    }
    return;
  }
  // The key as the view keeps it.
  std::string key = keys[st.scene_index];
  std::replace(key.begin(), key.end(), '\\', '/');
  const model::ModelState* view = ctx.res<model::ModelState>();
  const model::LoadRequest* request = ctx.res<model::LoadRequest>();
  if (!view || !request) return;
  if (!st.scene_asked) {
    // The next scene once the pictures of the one before are written: a
    // picture is taken at the end of the frame that asks for it.
    if (!st.scene_shots_asked.empty()) return;
    if (view->source != key) ctx.res_mut<model::LoadRequest>()->request = key;
    st.scene_asked = true;
    st.scene_shown_at.reset();
    return;
  }
  if (!st.scene_shown_at) {
    if (request->request || view->source != key || !view->ready) return;
    st.scene_shown_at = now;
    st.scene_run_clock = 0.0;
    st.scene_shot = 0;
    st.settled_frames = 0;
    return;
  }
  st.scene_run_clock += procedural::scene_step(ctx.time().delta(), false);
  const double wall = now - *st.scene_shown_at;
  const double t = scene_time ? std::max(st.scene_run_clock, wall / kSceneTimeSlowest) : wall;
  st.settled_frames = pictures_settled(ctx) ? st.settled_frames + 1 : 0;
  const std::vector<double> times = scene_run_times(env_set("KELVARO_TEST_CAPTURES"),
                                                    capture_time(env_set("TIRLUNE_CAPTURE_AT")));
  const double when = times[std::min(st.scene_shot, times.size() - 1)];
  if (!(t > when) || (st.settled_frames < kSettledFrames && !(t > when + kSettleLimit))) return;
  auto shots = ctx.res_mut<gfx::Screenshots>();
  if (!shots) {
    spdlog::error("capture : image non écrite ({}) : {}", path, "pas de rendu");
    st.phase = CapturePhase::Finished;
    ctx.send(ecs::AppExit{kCaptureFailed});
    return;
  }
  const std::filesystem::path shot = scene_capture_path(path, st.scene_index + 1, st.scene_shot + 1);
  shots->request(shot);
  st.scene_shots_asked.push_back(shot);
  if (++st.scene_shot >= times.size()) {
    ++st.scene_index;
    st.scene_asked = false;
  }
}

}  // namespace

std::uint64_t live_run_changes(const char* value) {
  if (!value || !core::utf8::is_valid(value)) return 0;
  const std::optional<double> n = parse_seconds(value);
  if (!n || *n != std::floor(*n) || *n > static_cast<double>(kLiveRunChangesMost)) return 0;
  return static_cast<std::uint64_t>(*n);
}

double capture_end(double capture_at, bool live_run) {
  return live_run ? kLiveRunEnd : capture_at + kCaptureExitDelay;
}

void test_capture(ecs::SystemContext& ctx) {
  const char* path = env_set("TIRLUNE_CAPTURE");
  if (!path) return;
  CaptureState& st = ctx.local<CaptureState>();
  const double now = ctx.time().elapsed_f64();
  const bool scene_time = env_set("KELVARO_TEST_TEMPS_SCENES") != nullptr;
  if (scene_time) single_sample_live_camera(ctx);

  // The run's clock starts with the picture, not with the process: the
  // first frame the effects pass drew, or the frame it failed.
  if (!st.start) {
    const CaptureStart* start = ctx.res<CaptureStart>();
    const bool shown = start && start->picture_shown ? start->picture_shown()
                                                     : fxpass::EFFECTS_READY.load() || fxpass::EFFECTS_FAILED.load();
    if (!shown) return;
    st.start = now;
  } else {
    st.scene_clock += procedural::scene_step(ctx.time().delta(), false);
  }
  // With KELVARO_TEST_TEMPS_SCENES (the scene kinds' own runs) the run's
  // clock is the scenes': each frame's step capped as theirs is, so that a
  // machine drawing a few frames a second still captures a scene as far
  // along as asked, not behind it. A twentieth of wall time bounds the wait for
  // scenes drawn at a frame in several seconds (heavy kinds on a software
  // renderer under load). A video file's pictures go by the same capped
  // steps (media::update), so a run that judges how far a video has played
  // counts them too. Other runs count wall time (sound, timers and
  // recordings go by it).
  if (const char* scenes = env_set("TIRLUNE_TEST_SCENES")) {
    scenes_run(ctx, st, path, scenes, now, scene_time);
    return;
  }
  const double wall = now - *st.start;
  const double t = scene_time ? std::max(st.scene_clock, wall / kSceneTimeSlowest) : wall;

  // The output window, opened early so its picture is captured too: on the
  // first frame past 0.5 s (a busy machine's frames may step over the
  // interval up to 1 s), once.
  if (env_set("TIRLUNE_TEST_OUTPUT") && st.phase == CapturePhase::Running && t > 0.5 && !st.output_opened) {
    auto live = ctx.res_mut<live::Live>();
    auto display = ctx.res_mut<gfx::Display>();
    if (live && display) {
      st.output_opened = true;
      if (!live.read().output_window) live::open_output_window(*live, display.bypass_change_detection());
    }
  }

  if (const char* fx = env_set("TIRLUNE_TEST_FX")) {
    effects_run(ctx, st, path, fx, t);
    return;
  }
  const double at = capture_time(env_set("TIRLUNE_CAPTURE_AT"));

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

  // A recording from 1 s to the capture; the run ends once it is written.
  if (env_set("TIRLUNE_TEST_REC")) {
    if (auto rec = ctx.res_mut<record::Recorder>()) {
      const record::RecState state = rec.read().state;
      if (state == record::RecState::Capturing && !st.rec_started_at) st.rec_started_at = t;
      if (st.phase == CapturePhase::Running && !st.rec_asked && t > kRecordingStart && state == record::RecState::Idle &&
          rec.read().outcome.is_none()) {
        st.rec_asked = true;
        rec->toggle = true;
      } else if (st.phase != CapturePhase::Running && !st.rec_stopped &&
                 (state == record::RecState::Capturing || state == record::RecState::Armed)) {
        // Stopped (or, when no sound ever came, disarmed) once the picture is taken.
        if (state == record::RecState::Armed) spdlog::warn("capture : l'enregistrement n'a jamais démarré");
        st.rec_stopped = true;
        rec->toggle = true;
      }
      if (st.phase != CapturePhase::Running && (rec.read().state != record::RecState::Idle || rec.read().toggle)) {
        drive_show(ctx, st, t);
        return;
      }
    }
  }

  start_update_download(ctx);
  drive_show(ctx, st, t);

  switch (st.phase) {
    case CapturePhase::Running:
      // A few settled frames, so that a picture given its layer this frame
      // has been uploaded and drawn; never waiting past the grace time.
      st.settled_frames = pictures_settled(ctx) && !change_before_half(ctx) ? st.settled_frames + 1 : 0;
      // A recording run's recording, armed until the first sound (late on a
      // busy machine), lasts as long as asked before the capture stops it,
      // counted on its own clock (its sound's): a start that came late, or
      // frames that came slowly, never cut it short. Only the wait for its
      // start is bounded here (no sound ever coming); one that ended by
      // itself (silence, its encoder gone) holds nothing.
      if (env_set("TIRLUNE_TEST_REC")) {
        const record::Recorder* rec = ctx.res<record::Recorder>();
        const bool capturing = rec && rec->state == record::RecState::Capturing;
        if (!st.rec_started_at ? !(t > at + kSettleLimit)
                               : capturing && !(static_cast<double>(rec->elapsed) >= at - kRecordingStart))
          break;
      }
      if (t > at && (st.settled_frames >= kSettledFrames || t > at + kSettleLimit)) {
        st.phase = CapturePhase::Captured;
        st.path = path;
        if (auto shots = ctx.res_mut<gfx::Screenshots>()) {
          shots->request(st.path);
          const live::Live* live = ctx.res<live::Live>();
          const gfx::Display* display = ctx.res<gfx::Display>();
          if (live && live->output_window && display && display->has_window(*live->output_window))
            shots->request(output_capture_path(path), *live->output_window);
        } else {
          spdlog::error("capture : image non écrite ({}) : {}", st.path.string(),
                        "pas de rendu");
          st.phase = CapturePhase::Finished;
          ctx.send(ecs::AppExit{kCaptureFailed});
        }
      }
      break;
    case CapturePhase::Captured: {
      // The run ends a few frames after a cross-fade is over, so that the
      // stream and a recording hold its last pictures whole: ending on the
      // frame that found it over, that frame's picture often never reached a
      // stream reader before the share was gone. A cross-fade whose new scene
      // never comes holds the end no longer than a picture holds the capture.
      // The frame share gets its pictures from read-backs that complete some
      // frames after they were drawn (more on a loaded machine), so with the
      // share on, the end also waits for a few of its pictures to have gone
      // out since the change was over.
      st.frames_after_change = cross_fade_running(ctx) ? 0 : st.frames_after_change + 1;
      const stream::Stream* share = ctx.res<stream::Stream>();
      if (share && st.frames_after_change == 0) st.shared_at_change = share->sent;
      const bool shared = !share || !share->sender || share->sent >= st.shared_at_change + kSharedPicturesAfterChange;
      // A fade still moving holds the end however slow its frames come; one
      // stuck (its new scene never ready) holds it no longer than the limit.
      if (const float alpha = cross_fade_alpha(ctx); alpha != st.fade_alpha_seen) {
        st.fade_alpha_seen = alpha;
        st.fade_moved_at = t;
      }
      const char* live_run = env_set("TIRLUNE_TEST_LIVE");
      const live::Live* show = ctx.res<live::Live>();
      const bool changes_made = !show || show->changes >= live_run_changes(live_run);
      if (const double end = capture_end(at, live_run != nullptr);
          st.written && t > end && changes_made &&
          ((st.frames_after_change >= kSettledFrames && shared) ||
           t > std::max(end, st.fade_moved_at) + kSettleLimit)) {
        st.phase = CapturePhase::Finished;
        ctx.send(ecs::AppExit{0});
      }
      break;
    }
    case CapturePhase::Finished: break;
  }
}

double capture_watchdog_limit(double capture_at, bool live_run) {
  return std::max(capture_at + kCaptureExitDelay, capture_end(capture_at, live_run)) + kCaptureWatchdogGrace;
}

void add_capture_harness(ecs::App& app) {
  app.add_systems(ecs::Schedule::Update, ecs::system("test_capture", test_capture));
  if (!env_set("TIRLUNE_CAPTURE")) return;
  double limit = capture_watchdog_limit(capture_time(env_set("TIRLUNE_CAPTURE_AT")),
                                        env_set("TIRLUNE_TEST_LIVE") != nullptr);
  // An effects run: a few seconds more per effect for the ones a driver
  // building a program on first use delays (slow on a loaded machine).
  if (const char* fx = env_set("TIRLUNE_TEST_FX"))
    limit = capture_time(env_set("TIRLUNE_CAPTURE_AT"), kDefaultEffectsCaptureAt) +
            kEffectWatchdogSeconds * static_cast<double>(effect_run_names(fx).size()) + 1.0 + kCaptureWatchdogGrace;
  if (env_set("TIRLUNE_TEST_REC")) limit += kRecordingFinishGrace + capture_time(env_set("TIRLUNE_CAPTURE_AT"));
  // A live run waiting for its changes: a scene's load for each.
  limit += kSceneRunLoadSeconds * static_cast<double>(live_run_changes(env_set("TIRLUNE_TEST_LIVE")));
  // Counted in the scenes' capped steps, a run's time goes at most
  // kSceneTimeSlowest times slower than the wall's.
  if (env_set("KELVARO_TEST_TEMPS_SCENES"))
    limit += (kSceneTimeSlowest - 1.0) * (capture_time(env_set("TIRLUNE_CAPTURE_AT")) + kCaptureExitDelay);
  // A scenes run: each scene's load, its last capture time (counted in
  // capped steps, slower than the wall's) and a settling picture.
  if (const char* scenes = env_set("TIRLUNE_TEST_SCENES")) {
    const double last = scene_run_times(env_set("KELVARO_TEST_CAPTURES"),
                                        capture_time(env_set("TIRLUNE_CAPTURE_AT"))).back();
    const double slowest = env_set("KELVARO_TEST_TEMPS_SCENES") ? kSceneTimeSlowest : 1.0;
    limit = kCaptureWatchdogGrace + static_cast<double>(scene_run_keys(scenes).size()) *
                                        (kSceneRunLoadSeconds + slowest * last + kSettleLimit);
  }
  app.world().insert_resource(CaptureWatchdog{std::make_unique<Watchdog>(limit, [limit] {
    spdlog::error("capture : délai dépassé ({} s), arrêt", limit);
    spdlog::default_logger()->flush();
    std::quick_exit(kCaptureTimedOut);
  })});
}

}  // namespace startup
