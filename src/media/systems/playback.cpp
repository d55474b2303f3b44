// Video file playback: clip resolution, mode changes, studio seeks, the early
// start of the next stretch, the swap at the end of a stretch and pacing.
#include "media/systems/playback.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <cstdlib>
#include <limits>

#include <spdlog/spdlog.h>

#include "journal/plantage.h"
#include "media/source_key.h"
#include "media/systems/systems.h"
#include "project/project.h"

namespace media {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Read once: the swap lines are for looking at loops by hand.
bool debug_video() {
  static const bool on = [] {
    const char* v = std::getenv("TIRLUNE_DEBUG_VIDEO");
    return v != nullptr;
  }();
  return on;
}

const project::Clip* clip_of(const project::Project* project, const std::optional<std::string>& scene_id) {
  if (!project || !scene_id) return nullptr;
  for (const project::SceneDef& s : project->scenes)
    if (s.id == *scene_id) return s.clip ? &*s.clip : nullptr;
  return nullptr;
}

// A start of the next stretch that failed is said once until one succeeds.
void said_once(MediaStream& s, bool started, const std::string& error) {
  if (started) {
    s.next_failed_logged = false;
  } else if (!error.empty() && !s.next_failed_logged) {
    spdlog::warn("ffmpeg introuvable : {}", error);
    s.next_failed_logged = true;
  }
}

std::optional<Decoder> start_stretch(MediaStream& s, const StreamFrame& f, const Stretch& st, bool quiet_once) {
  if (!f.starter) return std::nullopt;
  std::string error;
  std::optional<Decoder> d = (*f.starter)(s.key, st.start, st.length, st.backwards, quiet_once ? &error : nullptr);
  if (quiet_once) said_once(s, d.has_value(), error);
  return d;
}

// One thread for the program's life starts the next stretches' decoders, in
// the order asked. It must outlive them: a child is killed when the thread
// that started it ends. Its state is never freed, like the reaper's.
struct Starter {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool running = false;
};

bool on_starter_thread(std::function<void()> job) {
  static Starter* st = new Starter;
  std::lock_guard lock(st->mutex);
  if (!st->running) {
    st->running = journal::spawn_detached("video-suite", [] {
      for (;;) {
        std::unique_lock lock(st->mutex);
        st->wake.wait(lock, [] { return !st->jobs.empty(); });
        std::function<void()> next = std::move(st->jobs.front());
        st->jobs.pop_front();
        lock.unlock();
        next();
      }
    });
  }
  if (!st->running) return false;
  st->jobs.push_back(std::move(job));
  st->wake.notify_one();
  return true;
}

// The next stretch started on the starter thread; false when that thread
// could not be made (the caller starts it here then).
bool start_next_in_background(MediaStream& s, const StreamFrame& f, const Stretch& st) {
  auto pending = std::make_shared<PendingStart>();
  const bool queued = on_starter_thread([pending, starter = *f.starter, key = s.key, st] {
    std::string error;
    std::optional<Decoder> d;
    try {
      d = starter(key, st.start, st.length, st.backwards, &error);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "erreur inconnue";
    }
    std::lock_guard g(pending->lock);
    pending->decoder = std::move(d);
    pending->error = std::move(error);
    pending->done = true;
  });
  if (queued) s.next_start = std::move(pending);
  return queued;
}

// The background start's decoder once it is there (a failure leaves `next`
// empty, so the next frame asks again).
void collect_next(MediaStream& s) {
  if (!s.next_start) return;
  std::optional<Decoder> d;
  std::string error;
  {
    std::lock_guard g(s.next_start->lock);
    if (!s.next_start->done) return;
    d = std::move(s.next_start->decoder);
    error = std::move(s.next_start->error);
  }
  s.next_start.reset();
  said_once(s, d.has_value(), error);
  s.next = std::move(d);
}

void replace_decoder(MediaStream& s, Decoder d) {
  s.decoder = std::move(d);
  s.next.reset();
  s.next_start.reset();
  s.clock = 0.0f;
  s.shown = 0;
}

}  // namespace

ClipPlay resolve_clip(const project::Clip* clip, std::optional<float> duration) {
  ClipPlay c;
  c.duration = duration && std::isfinite(*duration) ? *duration : kInf;
  const bool active = clip && clip->on && clip->start + 0.1f < clip->end;
  c.start = active ? clip->start : 0.0f;
  c.end = active ? std::fmin(clip->end, c.duration) : c.duration;
  c.mode = clip ? static_cast<std::uint8_t>(clip->mode) : 0;
  if (!std::isfinite(c.end)) c.mode = 0;
  c.speed = clip && std::isfinite(clip->speed) ? std::fmin(std::fmax(clip->speed, 0.25f), 3.0f) : 1.0f;
  return c;
}

Stretch forwards_from(float t) { return Stretch{t, std::nullopt, false}; }

Stretch last_second_before(float t, float clip_start) {
  const float from = std::fmax(t - 1.0f, clip_start);
  return Stretch{from, t - from, true};
}

float position_of(const MediaStream& s) {
  return s.decoder.first_time + static_cast<float>(s.shown) * s.decoder.direction / s.fps;
}

std::optional<std::vector<std::uint8_t>> play_file(MediaStream& s, StreamFrame& f) {
  // 1.
  const ClipPlay c = resolve_clip(clip_of(f.project, s.scene_id), s.duration);

  // 2. A new mode restarts playback at once (the loader's first decoder is
  // kept when the clip plays forwards from 0).
  if (!s.clip_applied || s.applied_mode != c.mode) {
    const bool was_applied = s.clip_applied;
    s.clip_applied = true;
    s.applied_mode = c.mode;
    if (c.start > 0.0f || c.mode != 0 || was_applied) {
      const Stretch st = c.mode == 1 ? last_second_before(c.end, c.start) : forwards_from(c.start);
      if (std::optional<Decoder> d = start_stretch(s, f, st, false)) {
        replace_decoder(s, std::move(*d));
        return std::nullopt;
      }
    }
  }

  // 3. A studio seek, kept within the file (a seek that is not a number lands at 0).
  if (f.studio && f.ctl) {
    const std::optional<float> seek = f.ctl->seek;
    f.ctl->seek.reset();
    if (seek) {
      const float t = std::fmin(std::fmax(c.duration - 0.05f, 0.0f), std::fmax(*seek, 0.0f));
      const Stretch st = c.mode == 1 && t > c.start + 0.1f ? last_second_before(t, c.start) : forwards_from(t);
      if (std::optional<Decoder> d = start_stretch(s, f, st, false)) replace_decoder(s, std::move(*d));
    }
  }

  // 4.
  const float p = position_of(s);
  const bool forwards = s.decoder.direction > 0.0f;
  const float remaining = forwards ? c.end - p : p - s.decoder.start;
  const float limit = forwards ? c.end : s.decoder.start;
  const bool before_clip_start = s.decoder.start > c.start + 0.01f;

  // 5. The next stretch, started early (retried every frame until it starts).
  collect_next(s);
  if (!s.next && !s.next_start && (remaining < 3.0f * std::fmax(c.speed, 1.0f) || s.decoder.ended())) {
    Stretch st;
    if (!forwards && before_clip_start) st = last_second_before(s.decoder.start, c.start);
    else if (c.mode == 0) st = forwards_from(c.start);
    else if (c.mode == 1 || forwards) st = last_second_before(c.end, c.start);
    else st = forwards_from(c.start);
    if (!f.starter || !f.starter->next_in_background || !start_next_in_background(s, f, st))
      s.next = start_stretch(s, f, st, true);
  }

  // 6. The end of the stretch: the swap waits for next's first picture.
  const bool reached = forwards ? p >= limit : p <= limit;
  const bool over = s.decoder.ended() ? (s.decoder.queued() == 0 || reached) : reached;
  bool hold = false;
  if (over && s.next && s.next->queued() >= 1) {
    if (debug_video())
      spdlog::info("vidéo : reprise à {:.1f} s (position {:.2f} s, à {:.2f} s)", c.start, p, f.elapsed);
    s.decoder = std::move(*s.next);
    s.next.reset();
    s.shown = 0;
  } else if (over) {
    // The last picture of the stretch stays until next has one: a decoder
    // that goes on past the clip's end must not show what lies beyond it.
    hold = true;
  }

  // 7. The studio's transport.
  if (f.studio && f.ctl) {
    f.ctl->has_video = true;
    f.ctl->position = std::isfinite(c.duration) ? std::fmin(std::fmax(p, 0.0f), c.duration) : std::fmax(p, 0.0f);
    f.ctl->duration = std::isfinite(c.duration) ? c.duration : 0.0f;
    const project::SceneSource src = parse_source_key(s.key);
    if (const auto* v = std::get_if<project::repr::Video>(&src)) f.ctl->path = v->fichier;
    else if (const auto* m = std::get_if<project::repr::Blender>(&src)) f.ctl->path = m->fichier;
    else f.ctl->path.clear();
    if (f.studio_paused) return std::nullopt;
  }
  if (hold) {
    s.clock = std::fmin(s.clock + c.speed * f.dt, 1.0f / s.fps);
    return std::nullopt;
  }

  // 8. Pacing: at most one frame step of lag is carried.
  const float step = 1.0f / s.fps;
  s.clock += c.speed * f.dt;
  if (!(s.clock >= step) || !s.decoder.state) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> taken;
  std::lock_guard lock(s.decoder.state->frames_mutex);
  auto& queue = s.decoder.state->frames;
  while (!queue.empty() && s.clock >= step) {
    taken = std::move(queue.front());
    queue.pop_front();
    s.clock -= step;
    s.shown += 1;
  }
  if (queue.empty() && s.clock >= step) s.clock = step;
  return taken;
}

}  // namespace media
