/*
 * Draws the rows that show and choose what is listened to, and applies the choices made in them.
 * sound_rows is the entry point: it opens one row per part, hands audio_source, tempo_display and
 * bands_row their values, and draws the input-device list itself. Both lists go through drop_down,
 * whose callback only notes the clicked entry in a local optional; the choice is acted on after
 * drop_down has returned. The source entries, the variant index and the cases of apply_choice
 * share one order, so a change to one has to be made in all three.
 */
#include "ui/panneau_live/sound.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "core/utf8.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/parts.h"
#include "ui/panneau_live/waveform.h"
#include "ui/state/action.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;

// A text drawn centred in a box of the row.
void boxed_text(gui::Ui& ui, gui::Vec2 box, std::string_view text, const gui::TextStyle& style) {
  const gui::Rect r = ui.allocate(box);
  ui.painter().text_centred({r.cx(), r.cy()}, text, style);
}

// A text at its own size in the row.
gui::Rect row_text(gui::Ui& ui, std::string_view text, const gui::TextStyle& style) {
  const gui::Vec2 s = ui.text_size(style, text);
  const gui::Rect r = ui.allocate(s);
  ui.painter().text({r.x0, r.y0}, text, style);
  return r;
}

// The file's name without its extension, invalid UTF-8 replaced.
std::string file_stem(const std::filesystem::path& p) { return core::utf8::sanitize(p.stem().string()); }

// The shown text of the drop-down: the entry's icon, three spaces, its label.
std::string shown(const SourceEntry& e, std::string_view label) { return e.icon + "   " + std::string(label); }

// The index is a position in source_entries. The first three sources are set on the engine
// directly, the input with the device name kept in state.first_input; the file entry only queues
// an action, so the engine keeps its source here.
void apply_choice(std::size_t index, audio::AudioEngine& engine, UiState& state) {
  switch (index) {
    case 0: engine.set_source(audio::Demo{}); break;
    case 1: engine.set_source(audio::PcSound{}); break;
    case 2: engine.set_source(audio::Input{state.first_input}); break;
    default: state.actions.push_back(Action::of(Action::AudioSourceFile)); break;
  }
}

// A drop-down of `width`: the shown text in a framed box, the list below it
// while open; returns the box's response.
gui::Response drop_down(gui::Ui& ui, gui::Id id, float width, std::string_view text, const std::function<void()>& list) {
  const gui::Rect box = ui.allocate({width, 22.0f}, id);
  const gui::Response r = ui.interact(box, id, gui::Sense::Click);
  gui::Painter p = ui.painter();
  const gui::StateLook& look = ui.style().look(true, r.hovered, r.held);
  p.rect_filled(box, look.weak_bg_fill, gui::Rounding::all(4.0f));
  p.rect_stroke(box, look.bg_stroke, gui::Rounding::all(4.0f), true);
  const gui::TextStyle style{gui::Family::Ui, 12.5f, el::kText};
  const gui::Vec2 s = ui.text_size(style, text);
  // Leaves 8 points on each side of the text: a 240-point box gives it 224. The lower bound of 1
  // keeps the run's width positive for very narrow boxes.
  p.text({box.x0 + 8.0f, box.cy() - s.y * 0.5f}, text, gui::TextRun{style, 0.0f, std::max(width - 16.0f, 1.0f)});
  record_widget(ui, r, text, "combo");
  const gui::Id popup = id.with("liste");
  if (r.clicked) {
    if (gui::is_popup_open(ui, popup)) gui::close_popup(ui, popup);
    else gui::open_popup(ui, popup);
  }
  // Called on every frame, open or not. The list callbacks capture the caller's locals by
  // reference, so they must run inside this call and not be kept for later.
  gui::popup_below(ui, popup, box, width, list);
  return r;
}

}  // namespace

std::array<SourceEntry, 4> source_entries(gui::Ui& ui) {
  return {SourceEntry{glyph(ui, "sparkles"), "Démo"}, SourceEntry{glyph(ui, "volume-2"), "Son du PC"},
          SourceEntry{glyph(ui, "mic"), "Entrée"}, SourceEntry{glyph(ui, "music"), "Fichier…"}};
}

// Holds only while the variant lists Demo, PcSound, Input and File in that order: the result picks
// the label in audio_source and marks the current row.
std::size_t source_index(const audio::Source& s) { return s.index(); }

float band_level(float value) {
  const float v = std::isfinite(value) ? value * 0.7f : 0.0f;
  return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

void source_list(gui::Ui& ui, float width, const std::array<SourceEntry, 4>& entries, std::size_t current,
                 std::optional<std::size_t>& chosen) {
  ui.allocate({width, 0.0f});  // the rows fill the pop-up, which is this wide
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (el::list_row(ui, shown(entries[i], i18n::tr(entries[i].label)), i == current).clicked) chosen = i;
  }
}

void audio_source(gui::Ui& ui, bool dot, audio::AudioEngine& engine, UiState& state) {
  boxed_text(ui, ui.text_size({gui::Family::Ui, 17.0f}, glyph(ui, "audio-lines")), glyph(ui, "audio-lines"),
             gui::TextStyle{gui::Family::Ui, 17.0f, el::kAccent});
  row_text(ui, i18n::tr("Audio"), gui::TextStyle{gui::Family::Semi, 15.5f, el::kText});
  const gui::Rect d = ui.allocate({12.0f, 12.0f});
  ui.painter().circle_filled({d.cx(), d.cy()}, 4.0f, dot ? el::kAccent : el::kOutline);
  ui.row(0.0f, true, [&] {
    const float width = std::clamp(ui.available().x, 120.0f, 240.0f);
    const auto entries = source_entries(ui);
    const std::size_t current = source_index(engine.source);
    std::string text;
    if (const auto* f = std::get_if<audio::File>(&engine.source))
      text = shown(entries[3], file_stem(f->path));
    else
      text = shown(entries[current], i18n::tr(entries[current].label));
    std::optional<std::size_t> chosen;
    const gui::Response r = drop_down(ui, gui::Id::of("panneau_live", "source"), width, text, [&] {
      source_list(ui, width, entries, current, chosen);
      if (chosen) gui::close_current_popup(ui);
    });
    if (r.hovered && engine.status) {
      const std::string status = engine.status_text();  // copied under the engine's lock
      gui::tooltip(ui, [&] { gui::label(ui, status, gui::TextStyle{gui::Family::Ui, 12.5f, el::kText}); });
    }
    // Applied after the list is drawn, so the text, the marked row and the status of this frame
    // all belong to the old source.
    if (chosen) apply_choice(*chosen, engine, state);
  });
}

void tempo_display(gui::Ui& ui, const audio::Transport& transport, const audio::Source& source, const live::Live& live) {
  ui.with_spacing({12.0f, ui.style().item_spacing.y}, [&] {
    // A NaN or infinite tempo counts as no tempo, which gives the dash, the hint colour and four
    // unlit dots.
    const std::optional<float> tempo =
        live.tempo && std::isfinite(*live.tempo) ? live.tempo : std::optional<float>{};
    const gui::TextStyle big{gui::Family::Semi, 25.0f, tempo ? el::kText : el::kHint};
    char buf[32];
    // The clamp bounds the text: the longest result, "-1000000 BPM", is 12 characters and fits the
    // buffer.
    if (tempo) std::snprintf(buf, sizeof buf, "%.0f BPM", static_cast<double>(std::clamp(*tempo, -1e6f, 1e6f)));
    row_text(ui, tempo ? std::string_view(buf) : std::string_view("\u2014 BPM"), big);
    const gui::Rect dots = ui.allocate({60.0f, 20.0f});
    gui::Painter p = ui.painter();
    for (std::uint32_t i = 0; i < 4; ++i) {
      gui::Colour c = el::kOutline;
      // The beat counter modulo 4 picks the lit dot: a count of 6 lights the third one. It takes
      // the accent colour when the tempo is sure and a dimmer tone otherwise.
      if (tempo) c = i == live.beats % 4 ? (live.tempo_sure ? el::kAccent : gui::Colour(140, 85, 17, 140))
                                         : gui::Colour(64, 39, 8, 64);
      p.circle_filled({dots.x0 + 6.0f + 16.0f * static_cast<float>(i), dots.cy()}, 5.0f, c);
    }
    if (!std::holds_alternative<audio::File>(source)) return;
    ui.row(0.0f, true, [&] {
      const std::uint64_t rate = transport.rate.load();
      // A rate of 0 is replaced by 1 to avoid dividing by zero. Position and duration are divided
      // by the rate to get seconds: 441000 at a rate of 44100 is 10 s.
      const double per = static_cast<double>(rate == 0 ? 1 : rate);
      const double pos = transport.position.load() / per;
      const double len = static_cast<double>(transport.duration.load()) / per;
      el::hint_string(ui, time_text(static_cast<float>(pos)) + " / " + time_text(static_cast<float>(len)));
    });
  });
}

void bands_row(gui::Ui& ui, std::string_view icon, std::string_view name, float level) {
  // std::clamp would hand a NaN back unchanged, so the finite test comes first.
  const float l = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
  boxed_text(ui, {22.0f, 20.0f}, icon, gui::TextStyle{gui::Family::Ui, 16.0f, el::kText});
  boxed_text(ui, {62.0f, 20.0f}, name, gui::TextStyle{gui::Family::Ui, 13.0f, el::kText});
  // Keeps 50 points free for the percentage drawn after the bar, but does not shrink the bar below
  // 20.
  const gui::Rect bar = ui.allocate({std::max(ui.available().x - 50.0f, 20.0f), 20.0f});
  gui::Painter p = ui.painter();
  const gui::Rect track{bar.x0, bar.cy() - 3.5f, bar.x1, bar.cy() + 3.5f};
  p.rect_filled(track, gui::Colour(38, 38, 42), gui::Rounding::all(4.0f));
  if (l > 0.0f) p.rect_filled({track.x0, track.y0, track.x0 + l * track.width(), track.y1}, el::kAccent, gui::Rounding::all(4.0f));
  ui.row(0.0f, true, [&] {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f %%", static_cast<double>(l * 100.0f));
    row_text(ui, buf, gui::TextStyle{gui::Family::Ui, 11.0f, el::kText});
  });
}

void sound_rows(gui::Ui& ui, audio::AudioEngine& engine, const live::Live& live, const analysis::Bands& bands,
                UiState& state) {
  // The pointer is tested before it is read. While live.silent is set the dot stays unlit, even if
  // the engine's flag is on.
  const bool dot = engine.live && engine.live->load() && !live.silent;
  ui.row(26.0f, false, [&] { audio_source(ui, dot, engine, state); });
  if (engine.transport) ui.row(34.0f, false, [&] { tempo_display(ui, *engine.transport, engine.source, live); });
  const std::pair<const char*, float> rows[] = {{"chart-no-axes-column", bands.bass}, {"audio-lines", bands.mid},
                                                {"sparkles", bands.high}};
  const char* names[] = {"Basses", "Médiums", "Aigus"};
  for (std::size_t i = 0; i < 3; ++i)
    ui.row(22.0f, false, [&] { bands_row(ui, glyph(ui, rows[i].first), i18n::tr(names[i]), band_level(rows[i].second)); });
  if (const auto* in = std::get_if<audio::Input>(&engine.source)) {
    ui.row(24.0f, false, [&] {
      const float width = std::clamp(ui.available().x, 120.0f, 240.0f);
      // The pointer named in leads into engine.source, which set_source may replace. The picked
      // name is therefore copied into its own string and the engine is called last, when in is no
      // longer read.
      std::optional<std::string> picked;
      drop_down(ui, gui::Id::of("panneau_live", "entrees"), width, in->name, [&] {
        ui.allocate({width, 0.0f});
        for (const std::string& name : state.input_devices)
          if (el::list_row(ui, name, name == in->name).clicked) picked = name;
        if (picked) gui::close_current_popup(ui);
      });
      if (picked) {
        // Remembered so that choosing the input entry in the source row later asks for this same
        // device.
        state.first_input = *picked;
        engine.set_source(audio::Input{*picked});
      }
    });
  }
}

}  // namespace ui::panneau_live
