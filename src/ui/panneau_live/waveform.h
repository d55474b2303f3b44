#pragma once
// The song's timeline in the transport strip of an analysed music file.
#include <optional>
#include <string>

#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace audio {
struct Transport;
}
namespace project {
struct Project;
}
namespace wave {
struct Wave;
struct TrackAnalysis;
}  // namespace wave

namespace ui::panneau_live {

struct Timeline {
  gui::Rect strip;          // the whole strip (R.top to R.top + 124)
  gui::Rect wave;           // W
  const gui::Response& sense;
  audio::Transport& transport;
  wave::Wave& w;
  project::Project& project;
  UiState& state;
  const wave::TrackAnalysis& analysis;
};

// Draws the timeline; may set `tooltip` for the strip.
void waveform(gui::Ui& ui, const Timeline& t, std::string& tooltip);

}  // namespace ui::panneau_live
