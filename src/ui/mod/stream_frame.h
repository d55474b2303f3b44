#pragma once
// The stream's frame over the Live preview: while the share is on or the
// record mode is open, the part of the picture the output format takes is
// outlined over a dimmed picture and labelled with its size in pixels.
//
//   bool taken = ui::stream_framing(ui, state, stream, recorder, layout.picture, live_shown,
//                                   [](const stream::Stream& s) { ui::save_stream_settings(s, Config::path()); });
//
// While the recorder is idle the frame is moved by its inside and resized by
// its corners (the format's shape kept); a double click recentres it. The
// settings file is written on a recentring and once at the end of a drag,
// never during it.
//
// The geometry is a pure function of the format, the preview's shape and the
// stream's centre and zoom (fractions of the preview, as UiState::stream_frame
// holds it).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>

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

// A drag of the frame: where it began (points), the handle (0 move, 1 top-left,
// 2 top-right, 3 bottom-right, 4 bottom-left) and the frame then (fractions).
struct FramingDrag {
  gui::Vec2 press;
  std::uint8_t handle = 0;
  std::array<float, 4> start{};
  bool moved = false;  // the pointer left the press point: the release saves
};

// The stream's centre and zoom as they are stored.
struct FrameParams {
  float x = 0.5f, y = 0.5f, zoom = 1.0f;
  bool operator==(const FrameParams&) const = default;
};

// The parameters after the pointer, at `pointer` in fractions of the
// preview, moved the frame by `d` (fractions) since the press: the inside
// moves it within the preview, a corner resizes it about the opposite corner
// keeping the shape of `largest` (the largest frame's width and height) and
// stops at the preview's edge.
FrameParams drag_frame(const FramingDrag& drag, gui::Vec2 pointer, gui::Vec2 d, std::array<float, 2> largest);

// The corner (1..4, in the order top-left, top-right, bottom-right,
// bottom-left) less than 12 points from the point, else 0.
std::uint8_t frame_handle_at(gui::Rect frame, gui::Vec2 p);

// "flux_format", "flux_fps", "flux_cadre" and "spout" written into the settings file.
void save_stream_settings(const stream::Stream& s, const std::filesystem::path& settings);

using StreamSave = std::function<void(const stream::Stream&)>;

// Each frame in the Live view: the stream's preview aspect, UiState::stream_frame,
// the dimming, outline, label and (recorder idle) corner handles, and the
// pointer's moves, resizes and recentring. True when the framing uses the
// pointer this frame (the orbit and object picking then leave it alone).
bool stream_framing(gui::Ui& ui, UiState& state, stream::Stream* stream, const record::Recorder* recorder,
                    gui::Rect preview, bool live, const StreamSave& save);

}  // namespace ui
