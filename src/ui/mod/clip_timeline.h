#pragma once
// The clip timeline under the studio's picture of a video scene: the
// transport row, a time ruler over a strip of small frames of the video,
// the playhead, the scene's loop with its two handles, and an overview bar
// of the whole video. The user scrubs, scrolls (wheel, secondary drag,
// overview bar), zooms (Ctrl+wheel, pinch, Alt+wheel, Plus/Equals and
// Minus), places the loop with Ctrl+click and drags its ends.
//
//   ui::FrameSource src = ui::frame_source(grabber);          // or a test's fake
//   if (ui::clip_timeline(ui, state, video_ctl, src, scene, edit.paused)) project.modified = true;
//
// Frames are grabbed off the interface thread, the one nearest the middle of
// the view first, and kept in UiState::clip_frames (at most 600; textures
// "tl" + the frame key in milliseconds) for the open video only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "media/grabber.h"
#include "media/stream.h"
#include "project/scene.h"
#include "ui/studio/video_transport.h"
#include "ui/state/ui_state.h"

namespace ui {

inline constexpr float kStripHeight = 141.0f;
inline constexpr float kRulerHeight = 18.0f;
inline constexpr float kFrameSlotWidth = kStripHeight * 16.0f / 9.0f;  // 250.67
inline constexpr std::size_t kClipCacheLimit = 601;

// A duration that is known: finite and above 0.
bool known_duration(float d);

// The first of 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900,
// 1800, 3600 s that `span` points of a `width`-point strip showing `length`
// seconds cover at least; past those, whole multiples of 7200.
double timeline_step(double length, double width, double span);
// 5 minor steps for 0.5, 5 and 60 s or more, else 4.
int minor_steps(double step);
// "m:ss", from one hour "h:mm:ss", whole seconds; with `tenths` ".d".
std::string timeline_label(double t, bool tenths);

// The view in use: the stored one or the whole video, made valid by
// ui::studio::clamp_view (length within 1..max(D, 1), start within
// 0..max(D - length, 0)).
std::pair<float, float> clip_view_in_use(const std::optional<std::pair<float, float>>& stored, float duration);

// One frame slot of the strip: its times and its frame key (milliseconds).
struct ClipSlot {
  double t0 = 0.0, t1 = 0.0;
  std::uint32_t key = 0;
};
// The slots of the view (s, e) on a `width`-point strip of a `duration`-second video.
void clip_slots(float s, float e, float duration, float width, std::vector<ClipSlot>& out);
// The keys not cached, in request order: farthest from the view's middle first.
void request_order(std::vector<std::uint32_t>& keys, float s, float e);

// The loop a Ctrl+click at `t` places: the current loop's length (10 s
// without one) from t, kept within the video and at least 0.5 s long; speed
// and mode kept, or 1 and "Aller-retour" for a new loop; on.
project::Clip loop_at(const std::optional<project::Clip>& current, float t, float duration);

// What the timeline asks of the frame grabber (the real one, or a test's).
struct FrameSource {
  std::function<void(const std::string& path, std::uint32_t ms)> request;
  std::function<std::vector<media::GrabResult>()> collect;
  std::function<void(std::string_view keep)> drop_other_paths;
};
FrameSource frame_source(media::FrameGrabber& grabber);

// Empties the frame cache, releasing its textures.
void clear_clip_frames(gui::Ui& ui, UiState::ClipFrames& cache);

// Where the timeline laid out its parts this frame.
struct ClipTimelineRects {
  gui::Rect area;   // ruler and strip
  gui::Rect strip;  // the frames
  gui::Rect bar;    // the overview bar
};

// The whole editor in the current area, its full available width, under
// the studio's transport row (ui::studio::video_transport, which may pause
// the studio's picture through `paused`). `scene` is the studio's scene
// (none for a source opened alone: no loop then). True when the scene's
// loop changed (or the transport row changed the scene).
bool clip_timeline(gui::Ui& ui, UiState& state, media::VideoCtl& video, const FrameSource& frames,
                   project::SceneDef* scene, bool& paused, ClipTimelineRects* rects = nullptr);

}  // namespace ui
