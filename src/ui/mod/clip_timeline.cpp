/*
 * Lays out and runs the video timeline in one immediate pass: transport row, ruler, frame strip,
 * loop, pointer and keys, playhead, overview bar. The view (s, e) in seconds drives the layout;
 * set_view stores a new one in the state and refreshes both, so what is drawn later in the pass
 * already follows it. Frame pictures come back through FrameSource some calls after they were
 * asked for and live in the cache as textures keyed by milliseconds. A drag lives in
 * state.clip_drag from press to release, and a scrub seeks the video only on release.
 */
#include "ui/mod/clip_timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "gfx/image.h"
#include "gui/painter.h"

namespace ui {

namespace {

// Kept in ascending order, because timeline_step takes the first entry that is large enough.
constexpr std::array<double, 16> kSteps = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
constexpr double kLargestStep = 7200.0;
constexpr float kAreaHeight = kRulerHeight + kStripHeight;  // 159
constexpr float kBarHeight = 10.0f;
constexpr float kHandleWidth = 12.0f;
// Reach on either side of a loop end, wider than the drawn handle so that it is easier to grab.
constexpr float kHandleReach = 16.0f;

constexpr gui::Colour kStripFill{11, 11, 12};
constexpr gui::Colour kMajorTick{133, 131, 140};
constexpr gui::Colour kMinorTick{52, 52, 58};
constexpr gui::Colour kLoopOrange{255, 154, 31};
constexpr gui::Colour kPlayhead{233, 231, 226};
constexpr gui::Colour kBarFill{38, 38, 42};

// The name carries the time but not the video, so textures of two videos cannot coexist; the cache
// is emptied when the path changes.
std::string texture_name(std::uint32_t key) { return "tl" + std::to_string(key); }

// Negative and NaN times become key 0, and times past the 32-bit range share the largest key,
// which keeps the conversion defined.
std::uint32_t key_of(double seconds) {
  const double ms = std::round(std::fmax(seconds, 0.0) * 1000.0);
  return ms >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(ms);
}

}  // namespace

bool known_duration(float d) { return std::isfinite(d) && d > 0.0f; }

// A 60 s view on 1000 points with a span of 90 needs 5.4 s and gets 10. A need of 16000 s gets 3 x
// 7200 = 21600.
double timeline_step(double length, double width, double span) {
  const double need = length * span / std::fmax(width, 1.0);
  if (!std::isfinite(need)) return kLargestStep;
  for (double s : kSteps)
    if (s >= need) return s;
  // Past the largest step: whole multiples of it, so that no more ticks or
  // slots than fit are ever laid out.
  return kLargestStep * std::fmax(std::ceil(need / kLargestStep), 1.0);
}

// Comparing doubles for equality works here because 0.5 and 5 come unchanged from kSteps. A step
// of 5 gives minor ticks every 1 s, 10 every 2.5 s and 60 every 12 s.
int minor_steps(double step) { return step == 0.5 || step == 5.0 || step >= 60.0 ? 5 : 4; }

std::string timeline_label(double t, bool tenths) {
  if (!std::isfinite(t) || t < 0.0) t = 0.0;
  double whole = std::floor(t);
  int tenth = 0;
  // Capped at 9 instead of carried into the seconds, so 1.97 reads "0:01.9" and the digit stays
  // single.
  if (tenths) tenth = std::min(static_cast<int>(std::lround((t - whole) * 10.0)), 9);
  // The limit keeps the conversion to an integer defined for huge times; 3725 s then reads
  // "1:02:05".
  const auto secs = static_cast<unsigned long long>(std::fmin(whole, 1e15));
  char buf[64];
  if (secs >= 3600)
    std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu", secs / 3600, secs / 60 % 60, secs % 60);
  else
    std::snprintf(buf, sizeof buf, "%llu:%02llu", secs / 60, secs % 60);
  std::string out = buf;
  if (tenths) out += "." + std::to_string(tenth);
  return out;
}

// The stored view is checked again on each call, since it may have been set for another duration.
std::pair<float, float> clip_view_in_use(const std::optional<std::pair<float, float>>& stored, float duration) {
  if (stored) return studio::clamp_view(stored->first, static_cast<double>(stored->second) - stored->first, duration);
  const double D = known_duration(duration) ? duration : 0.0;
  return studio::clamp_view(0.0, std::fmax(D, 1.0), duration);
}

// Slots start at whole multiples of the step, not at the view's start, so their keys stay the same
// while the view scrolls and cached frames are reused. A view of 10 to 40 s on 1003 points needs
// about 7.5 s, so the step is 10 and the slots 1 to 3 get keys 15000, 25000 and 35000.
void clip_slots(float s, float e, float duration, float width, std::vector<ClipSlot>& out) {
  out.clear();
  const double L = static_cast<double>(e) - s;
  if (!(L > 0.0) || !known_duration(duration)) return;
  const double slot = timeline_step(L, width, kFrameSlotWidth);
  const double first = std::floor(s / slot), last = std::ceil(e / slot) - 1.0;
  for (double i = first; i <= last; i += 1.0) {
    ClipSlot c;
    c.t0 = i * slot;
    c.t1 = (i + 1.0) * slot;
    // The key is the slot's middle, held 0.1 s before the end so that a last slot reaching past
    // the video still asks for a time inside it.
    c.key = key_of(std::fmin(c.t0 + slot / 2.0, static_cast<double>(duration) - 0.1));
    out.push_back(c);
  }
}

void request_order(std::vector<std::uint32_t>& keys, float s, float e) {
  // In milliseconds, like the keys. For a view of 0 to 60 s, keys 5000, 25000, 45000 are ordered
  // 5000, 45000, 25000.
  const double mid = (static_cast<double>(s) + e) / 2.0 * 1000.0;
  std::stable_sort(keys.begin(), keys.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::fabs(a - mid) > std::fabs(b - mid);
  });
}

// Near the end the loop is shortened, not moved back: 10 s placed at 95 in a 100 s video gives 95
// to 100, and placed at 100 gives 99.5 to 100. The duration must not be negative, as it is the
// clamp's upper bound.
project::Clip loop_at(const std::optional<project::Clip>& current, float t, float duration) {
  project::Clip c;
  if (current) {
    c = *current;
  } else {
    c.speed = 1.0f;
    c.mode = project::PlayMode::AllerRetour;
  }
  const float length = current ? current->end - current->start : 10.0f;
  const float T = std::clamp(t, 0.0f, duration);
  c.end = std::fmin(duration, T + (std::isfinite(length) ? length : 10.0f));
  c.start = std::fmax(0.0f, std::fmin(T, c.end - 0.5f));
  c.on = true;
  return c;
}

// The three functions hold the grabber by reference, so it must outlive the returned source.
FrameSource frame_source(media::FrameGrabber& g) {
  return FrameSource{[&g](const std::string& path, std::uint32_t ms) { g.request(path, ms); },
                     [&g] { return g.collect(); }, [&g](std::string_view keep) { g.drop_other_paths(keep); }};
}

void clear_clip_frames(gui::Ui& ui, UiState::ClipFrames& cache) {
  // An entry without a texture records a failed grab and has nothing to release.
  for (const auto& [key, tex] : cache.frames)
    if (tex) ui.textures().remove(texture_name(key));
  cache.frames.clear();
}

bool clip_timeline(gui::Ui& ui, UiState& state, media::VideoCtl& video, const FrameSource& frames,
                   project::SceneDef* scene, bool& paused, ClipTimelineRects* rects) {
  // An unknown duration becomes 0 here, so NaN never enters the layout below.
  const float D = known_duration(video.duration) ? video.duration : 0.0f;
  const float W = std::fmax(ui.available().x, 1.0f);
  bool changed = false;
  {
    // A source opened alone gets placeholders, which the row never writes.
    std::optional<project::Clip> no_clip;
    std::optional<project::Cadrage> no_cadrage;
    // While scrubbing, the transport gets the dragged time to show beside the real position, as
    // the video has not moved yet.
    const float shown = state.clip_drag && state.clip_drag->kind == 0 ? state.clip_drag->time : video.position;
    const studio::TransportInputs in{shown,
                                     video.position,
                                     video.duration,
                                     scene != nullptr,
                                     clip_view_in_use(state.clip_view, D),
                                     scene ? &scene->clip : &no_clip,
                                     scene ? &scene->cadrage : &no_cadrage};
    studio::video_transport(ui, state, paused, in, changed);
  }
  auto [s, e] = clip_view_in_use(state.clip_view, D);
  ui.space(6.0f);
  const gui::Rect area = ui.allocate({W, kAreaHeight});
  const gui::Rect strip{area.x0, area.y0 + kRulerHeight, area.x1, area.y1};
  gui::Painter p = ui.painter();
  p.rect_filled(strip, kStripFill, gui::Rounding::all(4.0f));
  if (rects) *rects = {area, strip, {}};
  // Without a duration there is no time scale: the empty strip and the bar's space keep the layout
  // height, a drag under way is dropped, and a change made by the transport row is still reported.
  if (D <= 0.0f) {
    ui.space(6.0f);
    const gui::Rect bar = ui.allocate({W, kBarHeight});
    if (rects) rects->bar = bar;
    state.clip_drag.reset();
    return changed;
  }
  const double L = static_cast<double>(e) - s;
  const double x0 = area.x0;
  auto x_of = [&](double t) { return static_cast<float>((t - s) / L * W + x0); };
  auto t_of = [&](float x) { return (x - x0) / W * L + s; };

  // The ruler: ticks hanging from the strip's top, labels on the major ones.
  const double major = timeline_step(L, W, 90.0);
  const double minor = major / minor_steps(major);
  const gui::TextStyle label_style{gui::Family::Mono, 9.5f, kMajorTick};
  // Each time is computed from a whole index, so rounding errors do not build up along the ruler.
  // The first index may lie left of the view, hence the test on x below.
  for (double i = std::floor(s / minor); i * minor <= e; i += 1.0) {
    const double t = i * minor;
    const double m = std::fmod(std::fabs(t), major);
    // The remainder can land just under a full step as well as just above 0, so both sides are
    // tested.
    const bool is_major = m < 0.001 || major - m < 0.001;
    const float x = x_of(t);
    if (x >= area.x0 - 1.0f) {
      p.line({x, strip.y0 - (is_major ? 8.0f : 4.0f)}, {x, strip.y0}, gui::Stroke{1.0f, is_major ? kMajorTick : kMinorTick});
      if (is_major) p.text({x + 3.0f, area.y0 + 1.0f}, timeline_label(t, major < 1.0), label_style);
    }
  }

  // Frames: the cache follows the open video; answers become textures.
  UiState::ClipFrames& cache = state.clip_frames;
  // The old textures go before the new path is stored, because the new video's frames will use the
  // same names.
  if (cache.source != video.path) {
    clear_clip_frames(ui, cache);
    cache.source = video.path;
    if (frames.drop_other_paths) frames.drop_other_paths(video.path);
  }
  if (frames.collect)
    for (media::GrabResult& r : frames.collect()) {
      // An answer for the previous video can still arrive after the switch; its key would be
      // mistaken for a time in this one.
      if (r.path != cache.source) continue;
      // The byte count is checked before the picture is labelled with the fixed grab size, so a
      // picture of another size is handled as a failure.
      if (r.picture && r.picture->size() == media::kGrabBytes) {
        gfx::Image img;
        img.width = media::kGrabWidth;
        img.height = media::kGrabHeight;
        img.rgba = std::move(*r.picture);
        cache.frames[r.ms] = ui.textures().put(texture_name(r.ms), img);
      } else {
        // An earlier texture under this key is released first, since the empty entry would no
        // longer lead to it.
        if (auto it = cache.frames.find(r.ms); it != cache.frames.end() && it->second)
          ui.textures().remove(texture_name(r.ms));
        // The empty entry stays in the cache, so the slot loop finds it and does not ask for the
        // failed frame again.
        cache.frames[r.ms] = std::nullopt;
      }
    }

  // Slots: a frame cropped to 16:9, a failure left empty, a missing one asked for.
  static thread_local std::vector<ClipSlot> slots;
  static thread_local std::vector<std::uint32_t> missing;
  clip_slots(s, e, D, W, slots);
  missing.clear();
  for (const ClipSlot& c : slots) {
    // Half a point is left on each side for the separator line drawn at the slot's edge.
    const float xl = x_of(c.t0) + 0.5f, xr = x_of(c.t1) - 0.5f;
    const gui::Rect slot{xl, strip.y0, xr, strip.y1};
    const auto it = cache.frames.find(c.key);
    if (it == cache.frames.end()) {
      const gui::Rect shown{std::fmax(xl, strip.x0), strip.y0, std::fmin(xr, strip.x1), strip.y1};
      if (shown.x1 > shown.x0) p.rect_filled(shown, gui::Colour::from_straight(255, 255, 255, 4));
      // In a video shorter than a second, several slots can lie past the end and share the key of
      // duration - 0.1; it is asked for once per pass.
      if (missing.empty() || std::find(missing.begin(), missing.end(), c.key) == missing.end()) missing.push_back(c.key);
    } else if (it->second && slot.width() > 0.0f) {
      // The middle of the frame at its own shape, then cut to the strip.
      const float a = slot.width() / slot.height(), fa = 16.0f / 9.0f;
      float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
      if (a < fa) {
        u0 = 0.5f - a / fa / 2.0f;
        u1 = 0.5f + a / fa / 2.0f;
      } else {
        v0 = 0.5f - fa / a / 2.0f;
        v1 = 0.5f + fa / a / 2.0f;
      }
      gui::Rect r = slot;
      // The texture range shrinks by the same share as the rectangle, so the picture is cut and
      // not squeezed. The share uses the full width, so u0 must change before r.x0.
      if (r.x0 < strip.x0) {
        u0 += (u1 - u0) * (strip.x0 - r.x0) / r.width();
        r.x0 = strip.x0;
      }
      if (r.x1 > strip.x1) {
        // The share is of what the left cut kept. A slot from -100 to 300 on a strip from 0 to 200
        // first gets u0 = 0.25, then u1 = 1 - 0.75 x 100 / 300 = 0.75.
        u1 -= (u1 - u0) * (r.x1 - strip.x1) / (slot.x1 - r.x0);
        r.x1 = strip.x1;
      }
      if (r.x1 > r.x0) p.image(*it->second, r, {u0, v0}, {u1, v1}, gui::Colour(200, 200, 200));
    }
    if (xl - 0.5f >= strip.x0 && xl - 0.5f <= strip.x1) p.line({xl - 0.5f, strip.y0}, {xl - 0.5f, strip.y1}, gui::Stroke{1.0f, kStripFill});
  }
  if (frames.request) {
    request_order(missing, s, e);
    // The key nearest the middle is handed over last. A key still missing is requested again on
    // each call until an answer is stored.
    for (std::uint32_t k : missing) frames.request(cache.source, k);
  }
  // The cache is emptied whole at the limit, not trimmed; the next call finds the visible slots
  // missing and asks for them again.
  if (cache.frames.size() >= kClipCacheLimit) clear_clip_frames(ui, cache);

  // The loop.
  std::optional<project::Clip>* clip = scene ? &scene->clip : nullptr;
  const bool loop_shown = clip && *clip && (*clip)->on;
  if (loop_shown) {
    const project::Clip& c = **clip;
    // An end outside the view is held at the strip's edge, so its handle stays visible there.
    const float xs = std::clamp(x_of(c.start), strip.x0, strip.x1), xe = std::clamp(x_of(c.end), strip.x0, strip.x1);
    const gui::Colour dark = gui::Colour::from_straight(0, 0, 0, 150);
    if (xs > strip.x0) p.rect_filled({strip.x0, strip.y0, xs, strip.y1}, dark);
    if (xe < strip.x1) p.rect_filled({xe, strip.y0, strip.x1, strip.y1}, dark);
    p.rect_stroke({xs, strip.y0, xe, strip.y1}, gui::Stroke{2.0f, kLoopOrange}, gui::Rounding::all(2.0f));
    for (const float hx : {xs, xe - kHandleWidth}) {
      p.rect_filled({hx, strip.y0, hx + kHandleWidth, strip.y1}, kLoopOrange, gui::Rounding::all(2.0f));
      const float mx = hx + kHandleWidth / 2.0f;
      // The grip mark covers the middle 56.4 of the strip's 141 points.
      p.line({mx, strip.y0 + 42.3f}, {mx, strip.y1 - 42.3f}, gui::Stroke{1.0f, kStripFill});
    }
  }

  // The pointer over the ruler and strip.
  const gui::Response r = ui.interact(area, gui::Id::of("ui::clip_timeline", "zone"), gui::Sense::ClickAndDrag);
  gui::Input& in = ui.input();
  const gui::Vec2 at = in.pointer();
  // Limited to the video, so a drag that leaves the area still gives a valid time.
  const float tp = static_cast<float>(std::clamp(t_of(at.x), 0.0, static_cast<double>(D)));
  auto set_view = [&](double start, double length) {
    // Once a view is stored, the timeline no longer defaults to showing the whole video.
    state.clip_view = studio::clamp_view(start, length, D);
    s = state.clip_view->first;
    e = state.clip_view->second;
  };
  const bool ctrl = (in.mods() & gui::Mods::Ctrl) != gui::Mods::None;
  const bool alt = (in.mods() & gui::Mods::Alt) != gui::Mods::None;
  if (r.hovered) {
    const float f = in.zoom();
    const gui::Vec2 sc = in.scroll_points();
    double k = 0.0;
    if (f != 1.0f && std::isfinite(f) && f > 0.0f)
      k = 1.0 / f;
    else if ((ctrl || alt) && sc.y != 0.0f)
      k = std::clamp(1.0 - 0.0025 * sc.y, 0.5, 2.0);
    if (k > 0.0) {
      // The time under the pointer keeps its place. With a view of 0 to 60, the pointer at 20 and
      // k = 0.5, the new view is 10 to 40 and 20 is still a third of the way in.
      set_view(tp - k * (tp - s), k * L);
    } else {
      // The stronger axis wins, so a plain vertical wheel scrolls sideways too. 100 points on a
      // 1000-point strip showing 60 s moves the view by 6 s.
      const float d = std::fabs(sc.x) > std::fabs(sc.y) ? sc.x : sc.y;
      if (d != 0.0f) set_view(s - d / W * L, L);
    }
    ui.hover_text(timeline_label(tp, false));
  }
  // The keys are left alone while a widget takes text, so typing a minus sign does not zoom.
  if (!ui.wants_keyboard()) {
    const bool plus = in.consume_key(SDLK_PLUS, gui::Mods::None, gui::Mods::Shift) ||
                      in.consume_key(SDLK_EQUALS, gui::Mods::None, gui::Mods::Shift) ||
                      in.consume_key(SDLK_KP_PLUS, gui::Mods::None, gui::Mods::Shift);
    const bool minus = in.consume_key(SDLK_MINUS, gui::Mods::None, gui::Mods::Shift) ||
                       in.consume_key(SDLK_KP_MINUS, gui::Mods::None, gui::Mods::Shift);
    if (plus || minus) {
      // Taken from s and e again, because the wheel may have changed the view since L was
      // computed.
      const double len = static_cast<double>(e) - s;
      const double k = plus ? 0.5 : 2.0;
      // The zoom is centred on the playhead, or on the view's nearer edge when the playhead is
      // outside it.
      const double ph = std::clamp(static_cast<double>(video.position), static_cast<double>(s), static_cast<double>(e));
      set_view(ph - k * (ph - s), k * len);
    }
  }
  if (r.secondary_dragging) set_view(s - r.secondary_drag_delta.x / W * (static_cast<double>(e) - s), static_cast<double>(e) - s);
  std::optional<UiState::ClipDrag>& drag = state.clip_drag;
  // Runs once at the press, as drag is set from then on; what was pressed decides the kind for the
  // whole drag.
  if (r.held && !drag) {
    if (ctrl && scene) {
      scene->clip = loop_at(scene->clip, tp, D);
      video.seek = tp;
      // Kind 9 is neither a scrub nor a handle, so holding the button after placing a loop changes
      // nothing more and its release does not seek again.
      drag = UiState::ClipDrag{9, tp};
      changed = true;
    } else if (!ctrl) {
      std::uint8_t kind = 0;
      // Handles react only in the strip; a press on the ruler above them scrubs. When both ends
      // are within reach, the start wins.
      const bool in_strip = at.y >= strip.y0;
      if (loop_shown && in_strip && std::fabs(at.x - x_of((*clip)->start)) <= kHandleReach) kind = 1;
      else if (loop_shown && in_strip && std::fabs(at.x - x_of((*clip)->end)) <= kHandleReach) kind = 2;
      drag = UiState::ClipDrag{kind, tp};
    }
  } else if (drag && in.button_down(0)) {
    drag->time = tp;
    if (clip && *clip && (drag->kind == 1 || drag->kind == 2)) {
      project::Clip& c = **clip;
      // The dragged end stops 0.2 s from the other and never crosses it: with a start of 12,
      // pulling the end to 11 leaves it at 12.2.
      if (drag->kind == 2) c.end = std::fmax(tp, c.start + 0.2f);
      else c.start = std::fmin(tp, c.end - 0.2f);
      changed = true;
    }
  } else if (drag) {
    // Releasing a handle changes no playback position; only a scrub seeks.
    if (drag->kind == 0) video.seek = drag->time;
    drag.reset();
  }

  // The playhead over the ruler and strip, its triangle at the top.
  const float play = drag && drag->kind == 0 ? drag->time : video.position;
  // A position that is not finite or lies outside the view draws no playhead.
  if (std::isfinite(play) && play >= s && play <= e) {
    const float px = x_of(play);
    p.line({px, area.y0}, {px, area.y1}, gui::Stroke{2.0f, kPlayhead});
    p.triangle_filled({px - 5.0f, area.y0}, {px + 5.0f, area.y0}, {px, area.y0 + 7.0f}, kPlayhead);
  }

  // The overview bar of the whole video.
  ui.space(6.0f);
  const gui::Rect bar = ui.allocate({W, kBarHeight});
  if (rects) rects->bar = bar;
  const gui::Response br = ui.interact(bar, gui::Id::of("ui::clip_timeline", "barre"), gui::Sense::ClickAndDrag);
  if (br.held) {
    const double len = static_cast<double>(e) - s;
    const double t = std::clamp((static_cast<double>(at.x) - bar.x0) / W, 0.0, 1.0) * D;
    // The view is centred on the pointer without seeking. In a 600 s video with a 60 s view, a
    // press a quarter along gives 120 to 180.
    set_view(t - len / 2.0, len);
  }
  auto bar_x = [&](double t) { return static_cast<float>(bar.x0 + t / D * W); };
  p.rect_filled(bar, kBarFill, gui::Rounding::all(5.0f));
  if (loop_shown) {
    // Both ends are limited to the video so that the mark stays in the bar, and a short loop keeps
    // at least 2 points.
    const float a = bar_x(std::clamp((*clip)->start, 0.0f, D)), b = bar_x(std::clamp((*clip)->end, 0.0f, D));
    p.rect_filled({a, bar.y0, std::fmax(b, a + 2.0f), bar.y1}, gui::Colour::from_straight(255, 154, 31, 153),
                  gui::Rounding::all(2.0f));
  }
  // At least 6 points wide, so the frame stays visible for a small view: 10 s of a 7200 s video on
  // 1000 points would cover only 1.4.
  const float va = bar_x(s), vb = std::fmax(bar_x(e), va + 6.0f);
  p.rect_stroke({va, bar.y0, vb, bar.y1}, gui::Stroke{1.5f, br.hovered || br.held ? kPlayhead : kMajorTick},
                gui::Rounding::all(5.0f));
  if (std::isfinite(video.position)) {
    const float px = bar_x(std::clamp(video.position, 0.0f, D));
    p.line({px, bar.y0}, {px, bar.y1}, gui::Stroke{2.0f, kPlayhead});
  }
  return changed;
}

}  // namespace ui
