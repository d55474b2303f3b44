#pragma once
// The LIVE section: the block of the right panel the Live screen shows in
// place of the studio's scene settings. From top to bottom: the header
// ("● LIVE" with the preparation pill while the show warms up), the output
// row (the screen chooser and the full-screen button), the frame share
// ("Diffuser", its status line and the help link), the recordings window
// while the recorder holds a list, then the sequencing blocks.
//
//   ui::panneau_live::SectionInputs in{state};
//   in.live = live; in.stream = stream; in.recorder = rec; in.monitors = display->monitors();
//   const ui::panneau_live::SectionReport r = ui::panneau_live::live_section(ui, in);
//   if (r.stream) stream.mark_changed();   // ... for each resource written
//
// The section keeps nothing between frames but the toolkit's pop-up and
// listing memory: the chosen screen and the output window are the show's,
// the share's switch the stream's and the record mode the recorder's, each
// copied to the settings file when it changes.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gfx/display.h"
#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace live {
struct Live;
}
namespace record {
struct Recorder;
}
namespace stream {
struct Stream;
}
namespace wave {
struct Wave;
}

namespace ui::panneau_live {

// One row of the screen list, made afresh every frame.
struct ScreenEntry {
  int entity = 0;    // the display's index (live::Live::output_monitor)
  std::string name;  // "Écran principal", then "Écran {n}" (translated)
  std::string size;  // "1920 × 1080"
};
// The rows in the order the windowing layer reports its displays.
std::vector<ScreenEntry> screen_names(std::span<const gfx::Monitor> monitors);

// The chosen screen kept valid: none or a display no longer listed becomes
// the last one listed (none with an empty list). Returns true when it changed.
bool keep_chosen_screen(std::optional<int>& chosen, const std::vector<ScreenEntry>& screens);

// The header row; `progress` is (k, n) while the show is being prepared.
void live_header(gui::Ui& ui, std::optional<std::pair<int, int>> progress);
// The preparation progress of the show: (n − (queued + 1) at least 0, n) in
// the warm-up phase, else none.
std::optional<std::pair<int, int>> preparation(const live::Live& live);

// The output row: the screen card (its pop-up stores a pick in the show's
// `output_monitor`) and the full-screen button, which queues the output
// window's command. True when the show was written.
bool output_window_controls(gui::Ui& ui, float width, const ScreenEntry* chosen,
                            const std::vector<ScreenEntry>& screens, live::Live& live, bool window_open,
                            UiState& state);

// The status line of the share, or none: "Flux indisponible : {erreur}"
// (light orange) while it is wanted and failed, else "Flux · « {nom} » ·
// {l} × {h}" while the sender exists.
std::optional<std::string> share_status(const stream::Stream& s, bool& failed);

struct SectionInputs {
  UiState& state;
  live::Live* live = nullptr;
  stream::Stream* stream = nullptr;
  record::Recorder* recorder = nullptr;
  wave::Wave* wave = nullptr;
  std::vector<gfx::Monitor> monitors;  // this frame's displays
};
// What the section wrote this frame (the caller marks those resources changed).
struct SectionReport {
  bool live = false;
  bool stream = false;
  bool recorder = false;
  bool wave = false;
};
SectionReport live_section(gui::Ui& ui, SectionInputs& in);

}  // namespace ui::panneau_live
