#pragma once
// The rows of the sound section that say what kelvaro listens to: the
// source row (dot when sound comes in, a drop-down of the four sources), the
// tempo row (large tempo, four-dot beat, a file's position and length) and
// the band rows. Each draws inside a row the sound section opened:
//
//   ui.row(24, false, [&] { ui::panneau_live::audio_source(ui, dot, engine, state); });
//   ui.row(34, false, [&] { ui::panneau_live::tempo_display(ui, *engine.transport, engine.source, live); });
//   ui.row(22, false, [&] { ui::panneau_live::bands_row(ui, icon, i18n::tr("Basses"), level); });
//
// sound_rows draws them all (with the input-device drop-down while the
// source is an input), as the sound section shows them.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "audio/source.h"
#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace analysis {
struct Bands;
}
namespace audio {
struct AudioEngine;
struct Transport;
}  // namespace audio
namespace live {
struct Live;
}

namespace ui::panneau_live {

struct SourceEntry {
  std::string icon;   // the glyph's UTF-8
  const char* label;  // French, translated where drawn
};
// The four entries in their order: Démo, Son du PC, Entrée, Fichier….
std::array<SourceEntry, 4> source_entries(gui::Ui& ui);
// The entry of a source: its variant number.
std::size_t source_index(const audio::Source& s);

// The source row; a choice is applied at once (the file entry queues the
// audio-file command, whose answer sets the File source).
void audio_source(gui::Ui& ui, bool dot, audio::AudioEngine& engine, UiState& state);
// The open drop-down's rows, `width` wide; a click reports its index.
void source_list(gui::Ui& ui, float width, const std::array<SourceEntry, 4>& entries, std::size_t current,
                 std::optional<std::size_t>& chosen);
void tempo_display(gui::Ui& ui, const audio::Transport& transport, const audio::Source& source, const live::Live& live);
void bands_row(gui::Ui& ui, std::string_view icon, std::string_view name, float level);

// The band's level shown: value x 0.7 within 0..1 (NaN reads as 0).
float band_level(float value);
// The rows of the sound section in order (source, tempo, three bands, the
// input devices while the source is an input).
void sound_rows(gui::Ui& ui, audio::AudioEngine& engine, const live::Live& live, const analysis::Bands& bands,
                UiState& state);

}  // namespace ui::panneau_live
