/*
 * Draws one frame of the song's timeline and applies its gestures, with waveform() calling every
 * step in a fixed order. It first settles a TimelineFrame holding the visible range and the
 * playhead, which the helpers then use to map between times and pixels. The columns come from the
 * analysis frames or from a finer picture that a detached worker leaves in a mutex-guarded slot,
 * and their reduced form is cached in the Ui's memory. Overlays are drawn on top, then drags,
 * clicks and keys are handled. Zoom, loop and breaks live in the Wave; the playhead is read from
 * the Transport, and a seek is stored back into it.
 */
#include "ui/panneau_live/waveform.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>

#include "audio/transport.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "journal/plantage.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/markers.h"
#include "ui/panneau_live/timeline_edit.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;

// The colour channels are already multiplied by alpha: 179/255 is about 0.70 and 89/255 about
// 0.35, and dividing either colour by its share gives the same orange back. A new opacity must
// scale all four numbers.
constexpr gui::Colour kBreakLine{179, 105, 42, 179};
constexpr gui::Colour kBreakHeld{89, 53, 21, 89};
constexpr gui::Colour kRowFill = gui::Colour::white(6);
constexpr gui::Colour kShade{0, 0, 0, 150};
// After a fine-waveform worker ended without a new picture, none starts for this long.
constexpr double kDetailRetry = 2.0;

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// Seconds are the position divided by the rate, so 96000 at a rate of 48000 reads 2.0. A rate of 0
// divides by 1 instead, and a non-finite result becomes 0.
float playhead(const audio::Transport& tr) {
  const std::uint64_t rate = tr.rate.load();
  const double p = tr.position.load() / static_cast<double>(rate == 0 ? 1 : rate);
  return std::isfinite(p) ? static_cast<float>(p) : 0.0f;
}

// Steps 2: the zoom row (its changes are seen from the next frame).
void zoom_row(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  const gui::Rect row{tl.strip.x0 + 16.0f, tl.strip.y0 + 92.0f, tl.strip.x0 + 94.0f, tl.strip.y0 + 118.0f};
  // An empty range means the whole song. zoom_to gives one too, so zooming out far enough also
  // disables the third button.
  std::optional<wave::Range>& view = tl.w.zoom;
  ui.child(gui::Id::of("panneau_live", "zoom"), row, [&] {
    ui.with_spacing({2.0f, 2.0f}, [&] {
      ui.row(row.height(), false, [&] {
        // The new start keeps the anchor at the same fraction of the view. With a view of 10 to 20
        // s and the anchor at 12, the width becomes 20 and the start 12 - 2 * 2 = 8: the anchor
        // sits at 20 % before and after, unless zoom_to has to clamp.
        if (zoom_button(ui, "\u2212").clicked)
          view = zoom_to(f.D, 2.0f * f.span, f.anchor - 2.0f * (f.anchor - f.start));
        ui.hover_text(i18n::tr("Dézoomer"));
        if (zoom_button(ui, "+").clicked)
          view = zoom_to(f.D, 0.5f * f.span, f.anchor - 0.5f * (f.anchor - f.start));
        ui.hover_text(i18n::tr("Zoomer (Ctrl + molette sur la forme d'onde)"));
        if (zoom_button(ui, i18n::tr("Tout"), view.has_value()).clicked) view.reset();
        ui.hover_text(i18n::tr("Voir tout le morceau"));
      });
    });
  });
}

// Step 3: Ctrl+wheel or a pinch zooms about the pointer; the wheel pans a zoomed view.
void wheel(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  const gui::Input& in = ui.input();
  const gui::Vec2 p = in.pointer();
  // Written as a negated inside test so that a NaN coordinate counts as outside.
  if (!(p.x >= f.W.x0 && p.x <= f.W.x1 && p.y >= f.top && p.y <= f.bottom)) return;
  const float z = in.pinch();
  const gui::Vec2 d = in.scroll_points();
  const bool ctrl = (in.mods() & gui::Mods::Ctrl) == gui::Mods::Ctrl;
  // Factor applied to the visible span: below 1 zooms in, above 1 zooms out, and 0 means no zoom
  // was asked for.
  float k = 0.0f;
  if (z != 1.0f && std::isfinite(z) && z > 0.0f) {
    k = 1.0f / z;
  } else if (ctrl && d.y != 0.0f) {
    // A scroll of 100 points gives 0.75. The clamp limits one frame to a factor of two either way
    // and keeps k above 0 on a violent scroll.
    k = std::clamp(1.0f - 0.0025f * d.y, 0.5f, 2.0f);
  } else if (!ctrl && tl.w.zoom) {
    // The axis that moved more wins, so a vertical wheel and a sideways swipe both pan. Pixels
    // become seconds at the current scale: 50 px on a 1000 px band showing 20 s moves the start by
    // 1 s.
    const float delta = std::fabs(d.x) > std::fabs(d.y) ? d.x : d.y;
    if (delta != 0.0f) tl.w.zoom = zoom_to(f.D, f.span, f.start - delta / f.W.width() * f.span);
    return;
  }
  if (k == 0.0f) return;
  const float tp = std::clamp(f.time(p.x), 0.0f, f.D);
  tl.w.zoom = zoom_to(f.D, f.span * k, tp - k * (tp - f.start));
}

// The worker's start and whether it left the slot as it found it.
struct DetailStart {
  // The picture in the slot when the worker started. Finding the same pointer once the worker has
  // ended means it published nothing.
  std::shared_ptr<const wave::DetailWave> before;
  bool running = false;
  double retry_after = -1.0;
};

// The pointer is copied under the lock, so the caller's picture stays alive and readable after a
// worker replaces the slot's value.
std::shared_ptr<const wave::DetailWave> detail_now(wave::Wave& w) {
  std::lock_guard lock(w.detail->mutex);
  return w.detail->value;
}

bool covers(const wave::DetailWave& d, const std::string& path, float start, float end) {
  return d.path == path && d.start <= start && d.end >= end && d.hop > 0.0f;
}

// Step 4: the records the columns are drawn from; starts the fine worker when it helps.
Records choose_records(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl,
                       std::shared_ptr<const wave::DetailWave>& keep) {
  const wave::TrackAnalysis& a = tl.analysis;
  // Dividing by the song's level brings a frame as loud as that level to 1: a level of 0.25 gives
  // a scale of 4. The floor avoids a division by zero.
  Records analysis{a.frames, 0.0f, wave::FRAME_SECONDS, 1.0f / std::max(a.level, 1e-6f)};
  const float r = f.span / std::max(f.W.width(), 1.0f);
  // r is the time one pixel covers. Once it reaches an analysis frame (0.02 s) finer records add
  // nothing: on 1000 px, a 20 s view stays on the analysis while a 10 s view wants detail.
  if (r >= wave::FRAME_SECONDS) return analysis;
  // Aims at two records per pixel, but never finer than 1 ms.
  const float wanted = std::max(0.5f * r, 0.001f);
  wave::Wave& w = tl.w;
  keep = detail_now(w);
  DetailStart& started = ui.memory().get_or_insert_temp(gui::Id::of("panneau_live", "detail"), DetailStart{});
  const double now = ui.time();
  // The end of a worker is noticed by polling its busy flag here, on a later frame that is zoomed
  // in closely enough.
  if (started.running && !w.detail_busy->load()) {
    started.running = false;
    if (keep == started.before) started.retry_after = now + kDetailRetry;
  }
  // The 1.6 tolerance lets small zoom changes reuse the picture: a wanted hop of 0.005 s accepts
  // about 0.0031 to 0.008 s.
  const bool fits = keep && covers(*keep, a.path, f.start, f.end) && keep->hop >= wanted / 1.6f &&
                    keep->hop <= wanted * 1.6f;
  // The exchange must stay last: it claims the busy flag, and claiming it before another condition
  // failed would leave it set with no worker to clear it.
  if (!fits && now >= started.retry_after && !w.detail_busy->exchange(true)) {
    started.before = keep;
    started.running = true;
    // One extra span on each side lets short pans stay inside the decoded stretch: a view of 10 to
    // 20 s asks for 0 to 30 s.
    const float from = std::max(0.0f, f.start - f.span), to = f.end + f.span;
    // Everything is captured by copy because the detached thread can outlive this frame.
    auto job = [path = a.path, slot = w.detail, busy = w.detail_busy, from, to, wanted, level = a.level,
                options = w.options] { wave::timeline_wave_thread(path, slot, busy, from, to, wanted, level, options); };
    // Without a thread nobody else would clear the flag, and no worker could start again. running
    // stays true, so the next check treats this as a run without a picture and applies the retry
    // delay.
    if (!journal::spawn_detached("forme_d_onde", job)) w.detail_busy->store(false);
  }
  // Looser than the test above: a covering picture with an unsuitable hop is still drawn while a
  // better one is decoded, as long as it is finer than the analysis.
  if (keep && covers(*keep, a.path, f.start, f.end) && keep->hop < wave::FRAME_SECONDS)
    return Records{keep->frames, keep->start, keep->hop, 1.0f};
  return analysis;
}

// What a frame's columns were reduced from; the same key, the same columns.
struct ColumnKey {
  std::string path;  // the song (a frame pointer alone could be a freed one's)
  const wave::Frame* frames = nullptr;
  std::size_t count = 0;
  float first = 0.0f, step = 0.0f, scale = 0.0f, start = 0.0f, span = 0.0f, duration = 0.0f, width = 0.0f,
        half_height = 0.0f;
  bool operator==(const ColumnKey&) const = default;
};
struct ColumnCache {
  ColumnKey key;
  std::shared_ptr<const wave::DetailWave> detail;  // kept alive while its frames are the key's
  std::vector<Column> columns;  // at full brightness
};

// Step 8: the section breaks.
void breaks(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl, std::string& tooltip) {
  gui::Painter p = ui.painter();
  const float px = ui.input().pointer().x;
  const std::optional<float> held = held_break(ui);
  for (float b : tl.w.ruptures) {
    if (!f.visible(b)) continue;
    const float x = f.x(b);
    // Breaks less than 16 px apart can both light up; the tooltip is then that of the later one in
    // the list.
    const bool lit = !held && tl.sense.hovered && std::fabs(px - x) < 8.0f;
    const bool was_held = held && std::fabs(b - *held) < 0.01f;
    // The break being dragged stays at its old place at 35 %.
    const gui::Colour base = was_held ? kBreakHeld : kBreak;
    p.line({x, f.top}, {x, f.bottom},
           lit ? gui::Stroke{2.0f, kBreak} : gui::Stroke{1.0f, was_held ? kBreakHeld.scaled(0.7f) : kBreakLine});
    const float r = lit ? 6.5f : 4.5f;
    const float cy = f.W.y1 - 5.0f;
    const gui::Point diamond[4] = {{x, cy - r}, {x + r, cy}, {x, cy + r}, {x - r, cy}};
    p.convex_filled(diamond, base);
    if (lit) {
      ui.set_cursor_shape(gui::Cursor::ResizeHorizontal);
      tooltip = i18n::tr_args("rupture du morceau ({temps}) · glisser : déplacer · clic droit : retirer",
                              {{"temps", time_text(b)}});
    }
  }
}

// Step 9: the loop, then the playhead.
void loop_and_playhead(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  gui::Painter p = ui.painter();
  if (const std::optional<wave::Range>& loop = tl.w.loop_region) {
    // Both edges are clamped to the band, so a loop outside the view collapses to pa == pb on one
    // side. One to the right gives both at W.x1: the first shade covers the whole band and no
    // outline is drawn.
    const float xa = std::max(f.x(loop->start), f.W.x0), xb = std::max(f.x(loop->end), f.W.x0);
    const float pa = std::min(f.W.x1, xa), pb = std::min(f.W.x1, xb);
    if (pa > f.W.x0) p.rect_filled({f.W.x0, f.top, pa, f.bottom}, kShade);
    if (f.W.x1 > pb) p.rect_filled({pb, f.top, f.W.x1, f.bottom}, kShade);
    if (pb > pa) p.rect_stroke({pa, f.top, pb, f.bottom}, gui::Stroke{1.5f, el::kAccent}, gui::Rounding::all(2.0f), true);
    auto handle = [&](float x0) {
      p.rect_filled({x0, f.W.y0, x0 + 10.0f, f.W.y0 + 16.0f}, el::kAccent, gui::Rounding::all(2.0f));
      p.line({x0 + 5.0f, f.W.y0 + 4.0f}, {x0 + 5.0f, f.W.y0 + 12.0f}, gui::Stroke{1.0f, el::kInk});
    };
    // Handles use the unclamped edges and lie inside the loop, so one cut off by the view shows no
    // handle at the cut.
    if (f.visible(loop->start)) handle(f.x(loop->start));
    if (f.visible(loop->end)) handle(f.x(loop->end) - 10.0f);
    if (pb - pa > 140.0f) {
      const gui::TextStyle style{gui::Family::Ui, 10.5f, el::kAccent};
      const std::string label = time_text(loop->start) + " \u2192 " + time_text(loop->end);
      const gui::Vec2 s = ui.text_size(style, label);
      p.text({pa + 14.0f, f.W.y0 + 8.0f - s.y * 0.5f}, label, style);
    }
  }
  if (f.visible(f.t)) p.line({f.x(f.t), f.top}, {f.x(f.t), f.bottom}, gui::Stroke{2.0f, el::kText});
}

}  // namespace

float song_duration(const wave::TrackAnalysis& a) {
  const float n = static_cast<float>(std::max<std::size_t>(a.frames.size(), 1));
  return std::max(n * wave::FRAME_SECONDS, 0.5f);
}

std::optional<wave::Range> zoom_to(float duration, float width, float start) {
  // The negated comparison also refuses a NaN duration. Past this line the duration is at least 1,
  // which keeps the bounds of the clamp below in order.
  if (!(duration >= 1.0f) || !std::isfinite(width) || !std::isfinite(start)) return std::nullopt;
  const float w = std::clamp(width, 1.0f, duration);
  if (w >= duration - 0.01f) return std::nullopt;
  // A view running past the end is shifted, not shortened: a 30 s width asked from 170 in a 180 s
  // song gives 150 to 180.
  const float s = std::clamp(start, 0.0f, duration - w);
  return wave::Range{s, s + w};
}

std::optional<wave::Range> paged(std::optional<wave::Range> view, float duration, float t, bool playing) {
  if (!playing || !view || !(t < view->start || t > view->end)) return view;
  const float w = std::clamp(view->end - view->start, 1.0f, std::max(duration, 1.0f));
  if (duration < 1.0f || w >= duration - 0.01f) return std::nullopt;
  // The new page puts the playhead a tenth of the way in: a view of 0 to 30 s left at 30.5 becomes
  // 27.5 to 57.5.
  const float s = std::clamp(t - 0.1f * (view->end - view->start), 0.0f, duration - w);
  return wave::Range{s, s + w};
}

std::string time_text(float seconds) {
  // The cap keeps the cast within a 32-bit long. Fractions are dropped: 75.9 reads 1:15 and 3725
  // reads 1:02:05.
  const long total = std::isfinite(seconds) && seconds > 0.0f ? static_cast<long>(std::min(seconds, 3.6e8f)) : 0;
  char buf[32];
  if (total < 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
  return buf;
}

void reduce_columns(const Records& r, float start, float span, float duration, float t, float width,
                    float half_height, std::vector<Column>& out) {
  const std::size_t count = width >= 1.0f ? static_cast<std::size_t>(std::floor(width)) : 1;
  out.resize(count);
  const std::size_t n = r.frames.size();
  const float step = r.step > 0.0f ? r.step : wave::FRAME_SECONDS;
  const float per = span / std::max(width, 1e-6f);
  for (std::size_t i = 0; i < count; ++i) {
    const float ta = std::clamp(start + static_cast<float>(i) * per, 0.0f, duration);
    const float tb = std::clamp(start + static_cast<float>(i + 1) * per, 0.0f, duration);
    float peak = 0.0f, L = 0.0f, M = 0.0f, H = 0.0f;
    if (n > 0) {
      // Record indices are truncated: with records every 0.02 s from 0, a column from 0.05 to 0.11
      // s reads records 2 to 4. Times past the last record fall back on that record.
      const std::size_t lo = std::min(static_cast<std::size_t>(std::max((ta - r.first) / step, 0.0f)), n - 1);
      std::size_t hi = static_cast<std::size_t>(std::max((tb - r.first) / step, 0.0f));
      // At least one record is read, so when columns are narrower than records, neighbours repeat
      // the same one instead of leaving gaps.
      hi = std::min(std::max(hi, lo + 1), n);
      for (std::size_t j = lo; j < hi; ++j) {
        const wave::Frame& f = r.frames[j];
        const float level = f.total * r.scale;
        if (level > peak) peak = level;  // a NaN never wins
        if (std::isfinite(f.low)) L += f.low;
        if (std::isfinite(f.mid)) M += f.mid;
        if (std::isfinite(f.high)) H += f.high;
      }
    }
    // The exponent lowers quiet parts more than loud ones: a peak of 0.5 gives about 0.38, while 1
    // stays 1.
    const float amp = std::pow(std::min(peak, 1.0f), 1.4f);
    Column& c = out[i];
    c.half = std::max(half_height * amp, 0.5f);
    const float sum = L + M + H;
    // The colour is an average weighted by the three bands: low alone gives (255, 61, 46), high
    // alone (255, 214, 90), equal low and mid (255, 107, 38). Silence or an overflowing sum gives
    // black.
    const float T = std::isfinite(sum) ? std::max(sum, 1e-6f) : 1.0f;
    const float R = std::isfinite(sum) ? std::floor(std::clamp(255.0f * sum / T, 0.0f, 255.0f)) : 0.0f;
    const float G = std::isfinite(sum) ? std::floor(std::clamp((61.0f * L + 154.0f * M + 214.0f * H) / T, 0.0f, 255.0f)) : 0.0f;
    const float B = std::isfinite(sum) ? std::floor(std::clamp((46.0f * L + 31.0f * M + 90.0f * H) / T, 0.0f, 255.0f)) : 0.0f;
    const float k = t >= ta ? 1.0f : 0.45f;
    c.colour = gui::Colour(byte(std::round(R * k)), byte(std::round(G * k)), byte(std::round(B * k)), byte(std::round(255.0f * k)));
  }
}

gui::Response zoom_button(gui::Ui& ui, std::string_view text, bool enabled) {
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Ui, 11.5f, el::kText};
  look.min_size = {20.0f, 22.0f};
  look.padding = gui::Vec2{4.0f, 1.0f};
  look.enabled = enabled;
  return gui::button(ui, text, look);
}

void waveform(gui::Ui& ui, const Timeline& tl, std::string& tooltip) {
  TimelineFrame f;
  f.W = tl.wave;
  f.top = tl.strip.y0 + 6.0f;
  f.bottom = tl.strip.y0 + 118.0f;
  // Step 1: duration, playhead and paging.
  f.D = song_duration(tl.analysis);
  f.t = playhead(tl.transport);
  const bool usable = f.W.width() >= 1.0f && std::isfinite(f.W.width());
  if (usable) tl.w.zoom = paged(tl.w.zoom, f.D, f.t, tl.transport.playing.load());
  if (tl.w.zoom) {
    f.start = tl.w.zoom->start;
    f.end = tl.w.zoom->end;
  } else {
    f.start = 0.0f;
    f.end = f.D;
  }
  f.span = std::max(f.end - f.start, 0.01f);
  // The zoom buttons zoom about the playhead, or about the nearest edge when it is out of view:
  // with a view of 40 to 60 s and the playhead at 10, the anchor is 40.
  f.anchor = std::clamp(f.t, f.start, std::max(f.start, f.end));
  gui::Painter p = ui.painter();
  const gui::Rect scene_row{f.W.x0, tl.strip.y0 + 6.0f, f.W.x1, tl.strip.y0 + 36.0f};
  const gui::Rect style_row{f.W.x0, tl.strip.y0 + 92.0f, f.W.x1, tl.strip.y0 + 118.0f};
  if (!usable) {
    // Too narrow to map a time: the rows' backgrounds only, no gesture.
    if (f.W.width() > 0.0f) {
      p.rect_filled(scene_row, kRowFill, gui::Rounding::all(4.0f));
      p.rect_filled(style_row, kRowFill, gui::Rounding::all(4.0f));
    }
    return;
  }
  // Steps 2 and 3.
  zoom_row(ui, f, tl);
  wheel(ui, f, tl);
  // Steps 4 and 5: the columns.
  std::shared_ptr<const wave::DetailWave> keep;
  // keep must live as long as records, whose span may point into its frames.
  const Records records = choose_records(ui, f, tl, keep);
  // The columns at full brightness are reduced again only when what they
  // are made of changed; the playhead's split is applied as they are drawn.
  ColumnCache& cache = ui.memory().get_or_insert_temp(gui::Id::of("panneau_live", "colonnes"), ColumnCache{});
  const ColumnKey key{tl.analysis.path, records.frames.data(), records.frames.size(), records.first, records.step, records.scale,
                      f.start, f.span, f.D, f.W.width(), f.W.height() * 0.5f};
  if (!(cache.key == key)) {
    // An infinite playhead makes each column count as played, hence full brightness.
    reduce_columns(records, f.start, f.span, f.D, std::numeric_limits<float>::infinity(), f.W.width(),
                   f.W.height() * 0.5f, cache.columns);
    cache.key = key;
    // Holding the picture stops its address from being reused by another one that would match the
    // key. With analysis frames the pointer is cleared, which releases the old picture.
    cache.detail = keep && records.frames.data() == keep->frames.data() ? keep : nullptr;
  }
  const float ym = f.W.cy();
  const float per = f.span / std::max(f.W.width(), 1e-6f);
  for (std::size_t i = 0; i < cache.columns.size(); ++i) {
    const float x = f.W.x0 + static_cast<float>(i) + 0.5f;
    // Must stay the same formula as in reduce_columns, so the played split falls on the column's
    // own start time.
    const float ta = std::clamp(f.start + static_cast<float>(i) * per, 0.0f, f.D);
    const Column& c = cache.columns[i];
    p.line({x, ym - c.half}, {x, ym + c.half}, gui::Stroke{1.0f, f.t >= ta ? c.colour : c.colour.scaled(0.45f)});
  }
  // Step 6: the marker rows' backgrounds.
  p.rect_filled(scene_row, kRowFill, gui::Rounding::all(4.0f));
  p.rect_filled(style_row, kRowFill, gui::Rounding::all(4.0f));
  // Step 7: the scene marker blocks, then the style marker blocks.
  draw_markers(ui, f, tl);
  // Steps 8 and 9.
  breaks(ui, f, tl, tooltip);
  loop_and_playhead(ui, f, tl);
  // Steps 10 to 12: what a drag takes hold of, a loop edge or a break
  // dragged, else the playhead moved by a click or a drag.
  drag_start(ui, f, tl);
  const gui::Response& s = tl.sense;
  const bool edge = drag_loop_edge(ui, f, tl);
  // A loop edge takes priority: while one is dragged the break drag isn't even tried, and either
  // of them keeps the gesture from seeking.
  const bool moved_break = !edge && drag_break(ui, f, tl, tooltip);
  if (!edge && !moved_break && (s.clicked || s.dragging || s.drag_started)) {
    const float tp = std::clamp(f.time(ui.input().pointer().x), 0.0f, f.D);
    tl.transport.seek.store(static_cast<double>(tp));
  }
  // Step 13: the loop handles' text, a break added or removed, else the band's own text.
  band_edits(ui, f, tl, tooltip);
  // Runs after the breaks, the drags and band_edits, so this general text appears only when none
  // of them set a more precise one.
  if (s.hovered && tooltip.empty()) {
    const float tp = std::clamp(f.time(ui.input().pointer().x), 0.0f, f.D);
    tooltip = i18n::tr_args(
        "{temps} · clic : aller à cet endroit · clic droit : ajouter une rupture · I / O : début / fin d'un passage en "
        "boucle",
        {{"temps", time_text(tp)}});
  }
  // Step 14: the scene marker row, then the style marker row.
  marker_rows(ui, f, tl);
  // Steps 15 and 16.
  loop_remove_button(ui, f, tl);
  loop_keys(ui, f, tl);
}

}  // namespace ui::panneau_live
