#pragma once
// thumbs::Thumbs, the state of the thumbnail capture, and the capture's
// frame step. Thumbnails of model and video files are screenshots of the
// live view: a source shown ready at full level for 1.5 s whose thumbnail is
// missing gets one; a run (queue_missing) shows the library's sources that
// lack one, one after the other, then loads back the scene that was live.
//
//   thumbs::queue_missing(thumbs, library_keys, live.scenes, live.current);
//   if (thumbs.running()) ...  // the show makes no automatic change meanwhile
//   // each frame, thumbs::capture (systems/) fills a CaptureInputs and calls
//   // capture_step, which may ask for a load and a screenshot.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecs/entity.h"
#include "thumbs/shot.h"

namespace thumbs {

// Seconds a scene stays shown under the capture conditions before its
// screenshot, and between a screenshot step and the next scene of a run.
inline constexpr float kShotAfter = 1.5f;
inline constexpr float kNextAfter = 0.2f;
// Running time after which TIRLUNE_THUMBS starts its run.
inline constexpr double kBatchAfter = 6.0;

struct Thumbs {
  std::vector<std::string> queue;      // sources still to show; the next is the last
  std::optional<std::string> restore;  // the live scene to load again after the queue
  SavedCounter saved = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<ecs::Entity> seen_root;  // the live scene's root seen last frame
  float shot_timer = 0.0f;  // seconds shown under the capture conditions
  bool shot_done = false;   // this scene's screenshot step has happened
  bool cleaned = false;     // the stale generated thumbnails were deleted
  // The main window's capture of the studio scene on leaving the studio:
  // the scene id waiting for its screenshot, and the frames it has waited.
  std::optional<std::string> pending_text;
  std::uint32_t pending_frames = 0;

  // A run is in progress (the only thing other modules test).
  bool running() const { return !queue.empty() || restore.has_value(); }
};

// The key kept only when the source may get a generated thumbnail and the
// key's file does not exist.
std::optional<std::string> missing_only(std::optional<std::string> key, std::string_view source);

// Starts a run over the library's sources (in library order) that want a
// thumbnail and have none; `restore` is the live scene at `current` (else
// the first of `scenes`, else none).
void queue_missing(Thumbs& thumbs, const std::vector<std::string>& library, const std::vector<std::string>& scenes,
                   std::optional<std::size_t> current);

// Deletes the generated ("src-") thumbnail of every library source that has
// an official key or is a live source (errors ignored).
void clean_stale(const std::vector<std::string>& library);

// What the capture reads each frame.
struct CaptureInputs {
  double since_start = 0.0;  // seconds since start
  float delta = 0.0f;        // seconds since the previous frame
  std::vector<std::string> library;  // source keys in library order
  std::vector<std::string> scenes;   // the live scene list
  std::optional<std::size_t> current;
  std::string source;                // the live view's source key
  std::optional<ecs::Entity> root;   // its root
  bool ready = false;
  bool request_empty = true;  // nothing waits in the load request
  bool live_shown = true;     // the main window shows the live view
  float fade_level = 1.0f;
  bool cross_busy = false;              // a cross-fade is in progress
  std::optional<PixelRect> viewport;    // the main camera's, none without one
  std::function<bool()> batch_asked;    // TIRLUNE_THUMBS is set (read only when due)
};

// What the frame asks for.
struct CaptureOrder {
  std::optional<std::string> load;  // put into the load request
  struct Shot {
    PixelRect rect;
    std::vector<std::string> keys;
  };
  std::optional<Shot> shot;  // a screenshot to spawn
};

// One frame of the capture. `batch_started` is the caller's own flag.
CaptureOrder capture_step(Thumbs& thumbs, bool& batch_started, const CaptureInputs& in);

}  // namespace thumbs
