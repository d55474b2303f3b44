#pragma once
// The live panel: the bottom panel of the Live screen, drawn once a frame
// while no workshop is open.
//
//   ui::panneau_live::Resources r{project, state};
//   r.engine = engine; r.wave = wave; r.live = live; ...     // what the frame has
//   ui::panneau_live::live_panel(ui, r);                      // fills the panel's area
//
// From top to bottom: the transport strip (for a music file the play/pause
// and stop buttons, the song's timeline and the button that restores the
// detected section breaks, with its question and the change-playlist
// question; for a live source a 20-second level history with the scene
// changes marked on it), the playlist band and the three columns Scènes,
// Styles and Habillages. The panel keeps no state of its own: one boolean of
// the toolkit's memory holds the restore question open.
#include <array>
#include <string>

#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace audio {
struct AudioEngine;
}
namespace catalogue {
struct Catalogue;
}
namespace live {
struct Live;
}
namespace overlay {
struct Overlay;
}
namespace project {
struct Library;
struct Project;
}  // namespace project
namespace thumbs {
struct Thumbs;
}
namespace wave {
struct Wave;
}

namespace ui::panneau_live {

// What the panel borrows for the frame. A missing engine reads as a live
// source; a missing wave draws an empty history (and no timeline).
struct Resources {
  project::Project& project;
  UiState& state;
  project::Library* library = nullptr;
  live::Live* live = nullptr;
  thumbs::Thumbs* thumbs = nullptr;
  const audio::AudioEngine* engine = nullptr;
  wave::Wave* wave = nullptr;
  catalogue::Catalogue* catalogue = nullptr;
  overlay::Overlay* overlay = nullptr;  // the dressing workshop's selection
};

void live_panel(gui::Ui& ui, const Resources& r);

// --- the frame's geometry (points) ------------------------------------------------------
inline constexpr float kFileStrip = 124.0f;
inline constexpr float kLiveStrip = 52.0f;
inline constexpr float kBandHeight = 44.0f;

struct Geometry {
  bool file = false;
  gui::Rect panel;
  float strip_height = 0.0f;
  gui::Rect wave;     // W: the song's timeline (music file)
  gui::Rect history;  // H: the level history (other sources)
  gui::Rect sense;    // the strip's interaction area, before clipping
  gui::Point play, stop, restore;  // button centres (music file)
  float y0 = 0.0f;    // the strip's bottom line
  gui::Rect band, band_content;
  std::array<gui::Rect, 3> columns, column_content;  // Scènes, Styles, Habillages
};
Geometry geometry(gui::Rect panel, bool file);

// The identity of the restore question's open flag (a bool in the memory).
gui::Id restore_flag_id();

}  // namespace ui::panneau_live
