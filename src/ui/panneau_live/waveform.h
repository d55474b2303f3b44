#pragma once
// The song's timeline in the transport strip of an analysed music file: the
// waveform of the whole song or of a zoomed stretch (paged to keep the
// playhead in sight), the section breaks, the loop and the playhead; a click
// or a drag seeks, the zoom row, Ctrl+wheel or a pinch zoom about the
// pointer, the wheel pans, and close zooms get a finer waveform decoded on a
// worker.
//
//   ui::panneau_live::waveform(ui, {strip, W, sense, transport, wave, project, state, analysis}, tooltip);
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/ui.h"
#include "ui/state/ui_state.h"
#include "wave/wave.h"

namespace ui::panneau_live {

struct Timeline {
  gui::Rect strip;  // the whole strip (R.top to R.top + 124)
  gui::Rect wave;   // W
  const gui::Response& sense;
  audio::Transport& transport;
  wave::Wave& w;
  project::Project& project;
  UiState& state;
  const wave::TrackAnalysis& analysis;
};

// Draws the timeline and applies its gestures; may set `tooltip` for the strip.
void waveform(gui::Ui& ui, const Timeline& t, std::string& tooltip);
// A button of the zoom row: the text at 11.5, at least 20 x 22.
gui::Response zoom_button(gui::Ui& ui, std::string_view text, bool enabled = true);

// --- the timeline's arithmetic -----------------------------------------------------------
// The song's length: its frames (at least one) times 0.02 s, at least 0.5 s.
float song_duration(const wave::TrackAnalysis& a);
// The view after a zoom request of `width` from `start`: none when the song
// is under 1 s or the width reaches the whole song.
std::optional<wave::Range> zoom_to(float duration, float width, float start);
// The view that keeps a playing playhead `t` in sight (unchanged when it is).
std::optional<wave::Range> paged(std::optional<wave::Range> view, float duration, float t, bool playing);
// Whole seconds as m:ss, or h:mm:ss from one hour (negative and non-finite read as 0).
std::string time_text(float seconds);

// One drawn column of the waveform.
struct Column {
  float half = 0.5f;  // half height
  gui::Colour colour;
};
struct Records {
  std::span<const wave::Frame> frames;
  float first = 0.0f;  // time of the first record
  float step = wave::FRAME_SECONDS;
  float scale = 1.0f;  // multiplies every value (1 / the song's level for analysis frames)
};
// The columns of `count` pixels over [start, start + span] for a song of
// `duration`, the playhead at `t`, into `out` (resized, never shrunk below
// its capacity).
void reduce_columns(const Records& r, float start, float span, float duration, float t, float width,
                    float half_height, std::vector<Column>& out);

}  // namespace ui::panneau_live
