#pragma once
// The stream's frame over the Live preview: while the share is on or the
// record mode is open, the part of the picture the output format takes is
// outlined over a dimmed picture and labelled with its size in pixels.
//
//   ui::stream_framing(ui, state, stream, recorder, layout.picture, live_shown);   // step 19
//
// The geometry is a pure function of the format, the preview's shape and the
// stream's centre and zoom (fractions of the preview, as UiState::stream_frame
// holds it).
#include <array>
#include <cstdint>

#include "gui/ui.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/state/ui_state.h"

namespace ui {

// The frame (x, y, width, height) in fractions of the preview: the largest
// frame of the format's shape, scaled by the zoom (clamped to 0.15..1),
// placed by the centre parameters (clamped to 0..1) within the room left.
std::array<float, 4> stream_frame_rect(std::uint64_t format, float preview_aspect, float zoom, float x, float y);

// The label's box (the text's size plus 10 x 6): above the frame's top-left
// corner 4 points away when it fits under the preview's top, else below its
// bottom-left corner when it fits above the preview's bottom, else inside
// the frame at its top-left corner plus (6, 6).
gui::Rect stream_label_box(gui::Rect preview, gui::Rect frame, gui::Vec2 text);

// Each frame in the Live view: the stream's preview aspect, UiState::stream_frame,
// and the dimming, outline, label and (recorder idle) corner handles.
void stream_framing(gui::Ui& ui, UiState& state, stream::Stream* stream, const record::Recorder* recorder,
                    gui::Rect preview, bool live);

}  // namespace ui
