#pragma once
// The preview in the middle of the main window: the picture rectangle
// fitted into what the panels leave free, the black bars around it, the
// status texts over it (effects failure, start-up and loading, scene
// preparation, empty playlist), the "APERÇU" badge and the frame-rate
// readout; and the maths of framing a video scene with the mouse, which the
// video layer shares (window centre = 0.5 + (c - 0.5) * travel per axis).
//
//   gui::Rect pic = ui::fit_picture(free, 16.0f, 9.0f);      // empty when nothing fits
//   ui::PreviewTexts t{.fx_ready = true, .loading = false, ...};
//   ui::draw_preview(ui, free, pic, t);                        // step 19 of ui::ui
//   project::Cadrage c = ui::pan_framing(c, 16.0f / 9.0f, pic, {dx, dy});
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/ui.h"
#include "project/scene.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/state/ui_state.h"

namespace ui {

// The largest rectangle of the aspect (width : height) centred in the free
// area; an aspect or area that is empty or not finite gives the free area.
gui::Rect fit_picture(gui::Rect free, float aspect_w, float aspect_h);

// The four parts of the free area outside the picture: left and right of it
// over the full height, above and below it between its edges (empty parts
// have no size).
std::array<gui::Rect, 4> letterbox(gui::Rect free, gui::Rect picture);

// What decides the shape of the picture.
struct AspectInputs {
  bool live = true;                          // the Live screen
  std::uint32_t output_w = 0, output_h = 0;  // the live output image
  bool live_picture = false;                 // the live picture can be drawn
  bool dressing_selected = false;            // the dressing workshop holds a dressing
  bool record_open = false, stream_on = false;
  std::uint64_t format = 0;                  // the stream's format index
};
// Width and height of the picture's shape; none in the Live screen without
// a live picture (the whole free area is then the picture).
std::optional<std::array<float, 2>> picture_aspect(const AspectInputs& in);

// "Préparation des scènes… k/n" with k = n - 1 - waiting, never below 0.
std::string preparation_text(std::size_t scenes, std::size_t waiting);

// The frame time smoothed for the readout: t clamped to 0.001..1 s, then
// s + (t - s) * 0.1 (the first value taken as it is); and its text "60 FPS".
float smooth_frame_time(std::optional<float> smoothed, float dt);
std::string fps_text(float smoothed);

// The learn area's width in a free area that wide: min(w, max(w / 2, 300)).
float learn_area_width(float free_width);

// --- video framing ----------------------------------------------------------------------
// The fraction of the source's width and height the framed window shows.
struct Visible {
  float x = 1.0f, y = 1.0f;
};
Visible visible_fraction(float source_aspect, float picture_aspect, float zoom, bool entiere);
// A drag of (dx, dy) points over the picture: the framed source follows
// the pointer; an axis without free travel is centred.
project::Cadrage pan_framing(project::Cadrage c, float source_aspect, gui::Rect picture, gui::Vec2 delta);
// The wheel turned by w points with the pointer at p: zoom within 1..4,
// the source point under the pointer kept under it.
project::Cadrage zoom_framing(project::Cadrage c, float source_aspect, gui::Rect picture, float wheel, gui::Vec2 p);

// One frame of the pointer over the studio's video picture.
struct FramingInput {
  gui::Vec2 pointer;          // where it is now (points)
  gui::Vec2 moved;            // its movement since the last frame
  bool over_interface = false;  // over a window or panel, or used by a widget
  bool pressed = false;       // the primary button went down this frame
  bool down = false;          // the primary button is down
  bool double_clicked = false;
  float wheel = 0.0f;         // scroll this frame, in points
};
// Pointer inside the picture shrunk by 6 points and not over the interface.
bool pointer_on_picture(gui::Rect picture, const FramingInput& in);
// The framing after this frame: a press on the picture starts a drag (one
// elsewhere or over a panel never pans), the wheel zooms under the pointer,
// a double-click resets. `drag` is UiState::framing_drag.
project::Cadrage framing_step(project::Cadrage c, float source_aspect, gui::Rect picture, const FramingInput& in,
                              bool& drag);

// What the status texts need to know.
struct PreviewTexts {
  bool live = true;
  bool fx_ready = false, fx_failed = false;
  bool loading = false;                  // the scene of the screen waits for its load
  bool empty_playlist = false;           // Live screen: the active playlist holds no scene
  std::optional<std::string> preparation;  // the warm-up tour's text
  // Live screen: the output picture into the picture rectangle, the scene
  // change's overlay picture over it at the change's alpha (clamped to 0..1).
  std::optional<gui::TextureRef> live_picture, fade_picture;
  float fade_alpha = 0.0f;
};
// The slot of a picture the live preview shows follows the renderer's
// image: none when the image is gone, else the image with its texture looked
// up again (the renderer may have made it anew).
void follow_shown_image(std::optional<UiState::ShownImage>& slot, std::optional<gfx::AssetId> image,
                        const std::function<gui::TextureRef(gfx::AssetId)>& texture_of);

// Paints the letterbox (when the picture is not the free area), the status
// texts, and in the Live screen the "APERÇU" badge (unless learn mode) and
// the frame-rate readout (its smoothed frame time kept in the toolkit's
// memory).
void draw_preview(gui::Ui& ui, gui::Rect free, gui::Rect picture, const PreviewTexts& t, bool learn_mode);

// --- the record corner (Live screen, top right of the free area) ----------------------
// What it holds: with the record mode open or the stream on, the record-mode
// panel in a frame (the broadcast badge under it while streaming) and the
// last recording's error and remark; otherwise the compact button alone,
// whatever the last recording left.
struct RecordCorner {
  bool panel = false;
  bool broadcast = false;
  std::vector<std::string> messages;  // "Enregistrement : …", translated
};
RecordCorner record_corner(const record::Recorder& rec, bool stream_on);
// Draws it pinned 14 points left of the free area's right edge and 12 below
// its top (the width is last frame's); a click on the compact button opens
// the record mode and stores the recorder's options.
void draw_record_corner(gui::Ui& ui, gui::Rect free, record::Recorder& rec, stream::Stream* stream);

// The recording red of the corner's parts.
inline constexpr gui::Colour kRecordingRed{255, 70, 70};


}  // namespace ui

