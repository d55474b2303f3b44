/*
 * Lays out and draws the live panel each frame, in one pass from top to bottom. live_panel turns
 * the free area into a Geometry, and each later step takes its rectangles from there. The strip
 * comes first, its content chosen by the engine's source, then the band and the columns, then the
 * library panels over the columns. The band and columns write their wishes into one
 * ColumnRequests, which is handed on only in the last call. Without both a live state and an
 * overlay there is no Context, and just the strip, the column frames and the drag picture remain.
 */
#include "ui/panneau_live/panel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "audio/engine.h"
#include "core/utf8.h"
#include "gui/painter.h"
#include "project/library.h"
#include "project/project.h"
#include "ui/bibliotheque/drag_picture.h"
#include "ui/bibliotheque/habillage_library.h"
#include "ui/bibliotheque/live_columns.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui/bibliotheque/style_library.h"
#include "ui/panneau_live/history.h"
#include "ui/panneau_live/transport.h"
#include "ui/panneau_live/waveform.h"
#include "wave/wave.h"

namespace ui::panneau_live {

namespace {

constexpr gui::Colour kSeam{38, 38, 42};

// Null both for a missing engine and for a source that isn't a file. The pointer looks into the
// engine's own variant, so it must not outlive a change of source.
const audio::File* music_file(const Resources& r) {
  return r.engine ? std::get_if<audio::File>(&r.engine->source) : nullptr;
}

gui::Rect inset(gui::Rect r, float dx, float dy) { return {r.x0 + dx, r.y0 + dy, r.x1 - dx, r.y1 - dy}; }

gui::Rect clipped(gui::Rect a, gui::Rect clip) {
  gui::Rect out{std::max(a.x0, clip.x0), std::max(a.y0, clip.y0), std::min(a.x1, clip.x1), std::min(a.y1, clip.y1)};
  if (out.x1 < out.x0) out.x1 = out.x0;
  if (out.y1 < out.y0) out.y1 = out.y0;
  return out;
}

// Step 2: the strip of a music file (transport, restore button, questions,
// then the waiting animation or the timeline) or the level history.
void strip(gui::Ui& ui, const Resources& r, const Geometry& g) {
  // The sense area reaches 8 points past the drawing on both sides, so it is cut to the panel
  // before it takes clicks and drags.
  const gui::Rect visible = clipped(g.sense, g.panel);
  const gui::Response sense = ui.interact(visible, gui::Id::of("panneau_live", "bande"), gui::Sense::ClickAndDrag);
  std::string tooltip;
  if (const audio::File* file = music_file(r)) {
    audio::Transport* transport = r.engine->transport.get();
    std::shared_ptr<const wave::TrackAnalysis> analysis;
    // This local shared_ptr keeps the analysis alive until the waveform call below has returned.
    // It stays null without a wave.
    if (r.wave) analysis = wave::shared_analysis(*r.wave->analysis, core::utf8::sanitize(file->path.string()));
    if (transport) {
      play_button(ui, g.play, *transport);
      if (r.wave) stop_button(ui, g.stop, *transport, *r.wave);
    }
    restore_button(ui, g.restore, analysis && r.wave && !r.wave->markers.empty());
    if (r.wave) strip_questions(ui, *r.wave, r.project);
    if (!analysis) {
      // A missing wave ends here too, since the analysis is then null. With an analysis but no
      // transport, neither branch draws.
      waiting_animation(ui, g.wave);
    } else if (transport && r.wave) {
      const gui::Rect whole{g.panel.x0, g.panel.y0, g.panel.x1, g.panel.y0 + kFileStrip};
      waveform(ui, Timeline{whole, g.wave, sense, *transport, *r.wave, r.project, r.state, *analysis}, tooltip);
    }
  } else if (r.wave) {
    level_history(ui, g.history, *r.wave, sense, tooltip);
  }
  strip_tooltip(ui, sense, tooltip);
}

// Steps 3 to 6: the separators, the band and the column frames, and what
// the library draws in them (without a live state only the frames).
void band_and_columns(gui::Ui& ui, const Resources& r, const Geometry& g, bibliotheque::Context* c,
                      bibliotheque::ColumnRequests& req) {
  gui::Painter p = ui.painter();
  const gui::Stroke seam{1.0f, kSeam};
  p.line({g.panel.x0, g.y0}, {g.panel.x1, g.y0}, seam);
  p.rect_filled(g.band, gui::Colour(0, 0, 0));
  p.line({g.panel.x0, g.band.y1}, {g.panel.x1, g.band.y1}, seam);
  if (c) bibliotheque::playlist_band(ui, g.band_content, *c, req);
  p.line({g.columns[1].x0, g.band.y1}, {g.columns[1].x0, g.panel.y1}, seam);
  p.line({g.columns[2].x0, g.band.y1}, {g.columns[2].x0, g.panel.y1}, seam);
  if (!c) return;
  // Stands in for a missing library so that the scenes column can take a reference. It is static,
  // hence one empty object shared by all frames.
  static const project::Library no_library;
  bibliotheque::scenes_column_body(ui, g.column_content[0], *c, r.library ? *r.library : no_library, req);
  bibliotheque::styles_column_body(ui, g.column_content[1], *c, req);
  bibliotheque::habillages_column_body(ui, g.column_content[2], *c, req);
}

}  // namespace

// Built from the same two strings at each call, so the code that opens the question and the code
// that draws it reach the same flag.
gui::Id restore_flag_id() { return gui::Id::of("panneau_live", "retablir_ouvert"); }

// Pure arithmetic on the panel's corners. For a music file in a panel 1000 wide at the origin, the
// timeline spans x 104 to 952, the band y 124 to 168, and the columns start at 168.
Geometry geometry(gui::Rect R, bool file) {
  Geometry g;
  g.file = file;
  g.panel = R;
  g.strip_height = file ? kFileStrip : kLiveStrip;
  if (file) {
    g.wave = {R.x0 + 104.0f, R.y0 + 40.0f, R.x1 - 48.0f, R.y0 + 88.0f};
    g.sense = {g.wave.x0 - 8.0f, g.wave.y0 - 2.0f, g.wave.x1 + 8.0f, g.wave.y1 + 2.0f};
    // The middle of the timeline, which runs from 40 to 88, so the three buttons line up with it.
    const float y = R.y0 + 64.0f;
    g.play = {R.x0 + 36.0f, y};
    g.stop = {R.x0 + 68.0f, y};
    g.restore = {R.x1 - 26.0f, y};
  } else {
    g.history = {R.x0 + 16.0f, R.y0 + 6.0f, R.x1 - 16.0f, R.y0 + 46.0f};
    g.sense = {g.history.x0 - 8.0f, g.history.y0, g.history.x1 + 8.0f, g.history.y1};
  }
  g.y0 = R.y0 + g.strip_height;
  g.band = {R.x0, g.y0, R.x1, g.y0 + kBandHeight};
  g.band_content = inset(g.band, 16.0f, 7.0f);
  // Rounded down to keep the seams on whole points when the panel starts on one. The last column
  // takes the remainder: a width of 1000 gives 333, 333 and 334.
  const float w = std::floor(R.width() / 3.0f);
  const float top = g.band.y1;
  g.columns = {gui::Rect{R.x0, top, R.x0 + w, R.y1}, gui::Rect{R.x0 + w, top, R.x0 + 2.0f * w, R.y1},
               gui::Rect{R.x0 + 2.0f * w, top, R.x1, R.y1}};
  for (std::size_t i = 0; i < 3; ++i) g.column_content[i] = inset(g.columns[i], 16.0f, 10.0f);
  return g;
}

void live_panel(gui::Ui& ui, const Resources& r) {
  // Step 1: the panel's rectangle and the strip by the source.
  const gui::Vec2 at = ui.cursor(), size = ui.available();
  // A negative free size counts as zero, so the panel's far edges never fall before its near ones.
  const gui::Rect R{at.x, at.y, at.x + std::max(size.x, 0.0f), at.y + std::max(size.y, 0.0f)};
  const Geometry g = geometry(R, music_file(r) != nullptr);
  strip(ui, r, g);
  std::optional<bibliotheque::Context> c;
  if (r.live && r.overlay) c.emplace(bibliotheque::Context{r.project, *r.live, r.state, *r.overlay, ui.time()});
  bibliotheque::ColumnRequests req;
  band_and_columns(ui, r, g, c ? &*c : nullptr, req);
  // The library panels receive the whole column, not the inset content area used by the column
  // bodies.
  if (c) bibliotheque::scene_library_panel(ui, g.columns[0], *c, r.library, r.catalogue, r.thumbs);
  if (c) bibliotheque::styles_library_panel(ui, g.columns[1], *c);
  if (c) bibliotheque::habillages_library_panel(ui, g.columns[2], *c);
  bibliotheque::drag_picture(ui);
  if (c) bibliotheque::finish_live_columns(*c, req);  // the strip's drop, then its card's action
}

}  // namespace ui::panneau_live
