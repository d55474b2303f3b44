// The show automaton: when the scene changes, how, and what the performer reads.
#include "live/show.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "i18n/i18n.h"
#include "journal/cible/cible.h"

namespace live {

namespace {

constexpr float EXCEPTION_GAP = 1.5f;  // a drop, a return, a peak or a song break needs this since the last change
constexpr float TOUR_STEP = 0.35f;     // each scene of the warm-up tour is shown this long once ready
constexpr float SETTLE = 0.12f;        // a new scene is ready this long before it fades in
constexpr float SHORT_FADE = 0.05f;    // fades shorter than this are cuts
// Longest fade out for a manual request through black: with a fade of 1 s, an automatic change
// takes 0.5 s to reach black, a manual one 0.12 s.
constexpr float MANUAL_HALF_FADE = 0.12f;

void set_status(Live& live, std::string_view text) { live.status.assign(text.data(), text.size()); }

std::string whole(float v) {
  // Rounding NaN or an infinity to an integer has no defined value, so these read as 0.
  if (!std::isfinite(v)) return "0";
  return std::to_string(static_cast<long long>(std::lround(v)));
}

// Asks for the next scene and, when fx_auto is 1, marks the switch so that the effects change with
// it. The mark waits in fx_at_switch until switch_scene takes it, so the effects change when the
// scene does and not when the fade out begins.
void change(Live& live, const char* why) {
  next_scene(live, why);
  if (live.fx_auto == 1) live.fx_at_switch |= 1;
}

// Carries out the pending request at the end of PHASE_LEAVE. The request is taken out of
// `pending`, so it is served once. If it is empty or out of range, for instance because its scene
// left the list, nothing is loaded, but the phase still moves to waiting and the current scene
// fades back in.
void switch_scene(Live& live, std::optional<std::string>& load_request) {
  live.fade_level = 0.0f;
  const std::optional<std::size_t> index = std::exchange(live.pending, std::nullopt);
  if (index && *index < live.scenes.size()) {
    journal::target("kelvaro::live")->info("{}", switch_log_line(live, *index));
    live.current = *index;
    live.shown_reason = live.reason;
    live.last_change_reason = live.reason;
    live.changes += 1;
    load_request = live.scenes[*index];
    const std::uint8_t fx = std::exchange(live.fx_at_switch, 0);
    if (fx == 1) live.fx_change = true;
    if (fx == 2) live.fx_change_manual = true;
    if (StyleChange style = std::exchange(live.style_at_switch, std::nullopt)) live.style_now = std::move(style);
  }
  live.phase = PHASE_WAIT;
  live.phase_time = 0.0f;
}

// The first test that holds decides the text, so their order is the order of importance:
// listening, silence, a break or a rise, the minimum gap, then ready.
void write_detector_status(Live& live, float min_gap) {
  if (readiness(live) < 1.0f) return set_status(live, i18n::tr("écoute…"));
  if (live.silent) {
    static constexpr const char* SILENCE[3] = {"silence : scène conservée", "silence : image assombrie",
                                               "silence : image au noir"};
    return set_status(live, i18n::tr(SILENCE[std::min<std::uint8_t>(live.silence_mode, 2)]));
  }
  if (live.rise_state == 1) return set_status(live, i18n::tr("break en cours"));
  if (live.rise_state == 2)
    return set_status(live, i18n::tr_args("montée en cours : attend le drop ({s} s)", {{"s", whole(live.rise_time)}}));
  // The rest is rounded up so that it does not read 0 while some wait remains: a gap of 8 s after
  // 5.3 s leaves 2.7, shown as 3.
  if (live.armed && live.since_change < min_gap)
    return set_status(live, i18n::tr_args("écart minimum : encore {s} s",
                                          {{"s", whole(std::ceil(min_gap - live.since_change))}}));
  if (live.armed) return set_status(live, i18n::tr("prêt : attend une rupture"));
  set_status(live, i18n::tr("passage en cours : attend qu'il retombe"));
}

}  // namespace

float silence_target(std::uint8_t mode) {
  static constexpr float TARGET[3] = {1.0f, 0.3f, 0.0f};
  return TARGET[std::min<std::uint8_t>(mode, 2)];
}

std::string switch_log_line(const Live& live, std::size_t index) {
  const std::string tempo = live.tempo ? whole(*live.tempo) : std::string("—");
  return fmt::format("live : scène {} ({}) · repère {:.1f} · tempo {} · rythme {:.0f} s", index + 1, live.reason,
                     live.pressure, tempo, live.scene_length);
}

// Decides whether the scene changes on this frame. The cases are tried in order and the early ones
// return, so song breaks take precedence over the detector, and the timer is reached only when the
// detector is followed.
void decide(Live& live, const Stage& stage) {
  // 1. The gaps.
  float min_gap = live.min_gap, max_gap = live.max_gap;
  bool timer = live.timer;
  if (live.auto_length) {
    // The automatic length replaces the set gaps and turns the timer on: a scene_length of 20 s
    // gives at least 5 s and at most 60 s between changes.
    min_gap = 0.25f * live.scene_length;
    max_gap = 3.0f * live.scene_length;
    timer = true;
  }
  // 2. Nothing to decide.
  if (!live.automatic || live.scenes.size() < 2) {
    live.event.reset();
    live.status.clear();
    live.rupture_hit = false;
    return;
  }
  // 3. A thumbnail capture puts scenes of its own in the view.
  if (stage.thumbs_busy) {
    // event and rupture_hit are left untouched here, unlike in the other cases.
    set_status(live, i18n::tr("attend : vignette en préparation"));
    return;
  }
  // 4. Following the song's breaks: neither the detector nor the timer changes scenes.
  if (live.ruptures && !stage.detect_over_breaks) {
    live.event.reset();
    set_status(live, i18n::tr_args("suit les {n} ruptures du morceau · clic droit sur la forme d'onde : en ajouter ou en retirer",
                                   {{"n", *live.ruptures}}));
    // The exchange comes first in the test, so a break that falls within 1.5 s of the last change
    // is used up and not served late.
    if (std::exchange(live.rupture_hit, false) && live.since_change >= EXCEPTION_GAP) change(live, reason::SONG_BREAK);
    return;
  }
  // 5. Following the detector.
  live.rupture_hit = false;
  // Also forgets a break noted while the detector leads, so that it cannot cause a change once
  // breaks are followed again.
  bool changed = false;
  if (const std::optional<Detection> ev = std::exchange(live.event, std::nullopt)) {
    const std::uint32_t pass = pass_of(*ev);
    // A passage already answered is not fresh, which keeps one passage from changing the scene
    // twice by this short route.
    const bool fresh = pass != live.handled_pass && live.since_change >= EXCEPTION_GAP;
    if (std::holds_alternative<Peak>(*ev)) {
      if (fresh) {
        live.handled_pass = pass;
        change(live, reason::PEAK);
        changed = true;
      }
    } else {
      const CrossKind kind = std::get<Cross>(*ev).kind;
      if (fresh && (kind == CrossKind::Drop || kind == CrossKind::Return)) {
        live.handled_pass = pass;
        change(live, reason_of(kind));
        changed = true;
      } else if (live.since_change >= min_gap) {
        if (!live.fixed_pressure && live.since_change < live.scene_length) {
          // A change that comes before scene_length raises the pressure, by more the earlier it
          // is: at 10 s of 20 s with a pressure of 2, the factor is 1 + 0.35 * 0.5 = 1.175, giving
          // 2.35. The result is kept within 1 to 17.
          const float raised = (1.0f + 0.35f * (1.0f - live.since_change / live.scene_length)) * live.pressure;
          live.pressure = std::clamp(std::isfinite(raised) ? raised : live.pressure, 1.0f, 17.0f);
        }
        live.handled_pass = pass;
        change(live, reason_of(kind));
        changed = true;
      } else {
        live.ignored.emplace_back(reason_of(kind), reason::TOO_SOON);
      }
    }
  }
  if (!changed && timer && live.since_change > max_gap) change(live, reason::TIMER);
  // 6. What the performer reads.
  write_detector_status(live, min_gap);
}

// The clocks and the ears come before the phase, so decide works on this frame's event and elapsed
// time. One phase is handled per call; a phase set here acts on the next one.
void run_show(Live& live, std::optional<std::string>& load_request, const Stage& stage) {
  const float dt = stage.dt;
  // Darkening and fades advance by dtc, while the clocks count the whole dt.
  const float dtc = capped(dt);
  // 1.
  live.since_change += dt;
  live.since_fx += dt;
  live.window = level_of(live.reactivity).window;
  // 2, 3. The ears.
  Ears ears = stage.ears;
  ears.dt = dt;
  hear(live, ears);
  keep_time(live, ears);
  // 4.
  if (live.phase != PHASE_SHOW && live.automatic) set_status(live, i18n::tr("transition…"));
  // 5. Silence darkening.
  {
    const float target = live.silence_time > 2.0f ? silence_target(live.silence_mode) : 1.0f;
    const float tau = live.dim > target ? 0.6f : 0.25f;
    // Moves a share of the remaining distance that depends on the elapsed time, so the speed does
    // not hang on the frame rate: with dtc equal to tau, about 63 % of the way. Darkening is
    // slower (0.6 s) than coming back (0.25 s).
    live.dim += (1.0f - std::exp(-dtc / tau)) * (target - live.dim);
    if (!std::isfinite(live.dim)) live.dim = target;
  }
  // 6. The phase.
  const float h = std::fmax(0.5f * live.fade, 0.01f);
  // While a key still sits in the slot, scene_ready speaks of the scene before it, so the new one
  // cannot count as ready yet.
  const bool settled = stage.scene_ready && !load_request;
  switch (live.phase) {
    case PHASE_TOUR:
      if (!settled) break;
      live.phase_time += dt;
      if (live.phase_time >= TOUR_STEP) {
        live.phase_time = 0.0f;
        // The list may have changed during the tour; an index past its end finishes the tour
        // instead of being read.
        if (live.warmup.empty() || live.warmup.back() >= live.scenes.size()) {
          live.warmup.clear();
          live.phase = PHASE_ENTER;
          journal::target("kelvaro::live")->info("live : tour de démarrage terminé");
        } else {
          const std::size_t i = live.warmup.back();
          live.warmup.pop_back();
          live.current = i;
          load_request = live.scenes[i];
        }
      }
      break;
    case PHASE_SHOW:
      decide(live, stage);
      break;
    case PHASE_LEAVE:
      if (live.through_black) {
        const float half = live.manual ? std::fmin(h, MANUAL_HALF_FADE) : h;
        live.fade_level -= dtc / half;
        if (live.fade_level <= 0.0f || live.fade < SHORT_FADE) switch_scene(live, load_request);
      } else if (!stage.cross_busy) {
        live.cross_request = true;
        switch_scene(live, load_request);
      }
      break;
    case PHASE_WAIT:
      if (!settled) break;
      if (stage.load_failed) {
        const std::size_t n = live.scenes.size();
        // The count stops a list without one readable scene from being skipped through forever:
        // after n skips in a row the show enters anyway. A scene that loads resets it.
        if (live.automatic && n >= 2 && live.unreadable_skips < n) {
          live.unreadable_skips += 1;
          next_scene(live, reason::UNREADABLE);
          break;
        }
      } else {
        live.unreadable_skips = 0;
      }
      live.phase_time += dt;
      if (live.phase_time >= SETTLE) {
        live.phase_time = 0.0f;
        live.phase = PHASE_ENTER;
      }
      break;
    case PHASE_ENTER:
      // Without black the level jumps to 1 at once, and the cross-fade does the visible work.
      live.fade_level += live.through_black ? dtc / h : 1.0f;
      if (live.fade < SHORT_FADE || live.fade_level >= 1.0f) {
        live.fade_level = 1.0f;
        live.phase = PHASE_SHOW;
      }
      break;
    default:
      // An unknown phase (set by hand): back to the show.
      live.phase = PHASE_SHOW;
      break;
  }
}

void start_show(Live& live, std::optional<std::string>& load_request, bool model_from_env) {
  // The flag is cleared even when a model was named, so the list does not start on a later frame
  // either.
  if (!std::exchange(live.restart, false)) return;
  if (model_from_env) return;
  const std::size_t n = live.scenes.size();
  if (n == 0) {
    load_request = std::string();
    live.current.reset();
    return;
  }
  live.warmup.clear();
  // The tour takes from the back and the last scene is loaded directly below: 4 scenes leave {0,
  // 1, 2} here and are visited as 3, 2, 1, 0, so the show opens on the first.
  for (std::size_t i = 0; i + 1 < n; ++i) live.warmup.push_back(i);
  journal::target("kelvaro::live")->info("live : tour de démarrage, scènes : {}", n);
  live.current = n - 1;
  load_request = live.scenes[n - 1];
  live.fade_level = 0.0f;
  live.phase = PHASE_TOUR;
  live.phase_time = 0.0f;
}

float fade_factor(float fade_level, bool through_black, std::uint8_t phase) {
  // switch_scene sets fade_level to 0 on cross-fades too; without this rule the picture would go
  // black under them.
  if (!through_black && phase != PHASE_TOUR) return 1.0f;
  if (!(fade_level > 0.0f)) return 0.0f;  // NaN too
  return std::fmin(fade_level, 1.0f);
}

float fade_factor(const Live& live) { return fade_factor(live.fade_level, live.through_black, live.phase); }

float faded_bloom(const Live& live, float scene_bloom) {
  float l = live.dim;
  // Limits dim to 0..1, with NaN as 0. A dim of 0.3, a fade of 0.5 and a scene bloom of 0.2 give
  // 0.03.
  l = !(l > 0.0f) ? 0.0f : std::fmin(l, 1.0f);
  return l * fade_factor(live) * scene_bloom;
}

}  // namespace live
