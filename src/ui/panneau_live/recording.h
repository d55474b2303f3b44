#pragma once
// The recording parts the main window's record corner draws over the
// picture: the compact recording button (while neither the record mode nor
// the stream is on), the "Diffusion en cours" badge, and the record mode
// bar itself (record::mode_panel) over the record bar's logic
// (record/panel.h).
//
//   if (ui::panneau_live::recording_prep(ui, rec, red)) { rec.record_mode = true; record::save_options(rec); }
//   record::mode_panel(ui, rec, stream, red);
#include "gui/ui.h"

namespace record {
struct Recorder;
}
namespace stream {
struct Stream;
}

namespace ui::panneau_live {

// 140 x 28: a ring with the dot at 70 %, "Enregistrement"; true when clicked.
bool recording_prep(gui::Ui& ui, const record::Recorder& rec, gui::Colour red);
// "Diffusion en cours" at 11.5 in the accent, in a row 18 high and `width` wide.
void broadcast_badge(gui::Ui& ui, float width);

}  // namespace ui::panneau_live

namespace record {

// The bar's six items left to right at the layout cursor: record button,
// separator, camera pop-up (format, rate, framing), folder, options pop-up,
// quit. Without a stream the camera pop-up and the stream's locks are left out.
void mode_panel(gui::Ui& ui, Recorder& rec, stream::Stream* stream, gui::Colour red);

}  // namespace record
