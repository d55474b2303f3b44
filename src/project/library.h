#pragma once
// project::Library, the sources offered for new scenes: the model and video
// files of the open project's folder, every procedural kind, the cameras,
// the screens and one window entry, in that order.
//
//   world.insert_resource(project::Library{});      // start-up
//   project::start_camera_job(library);             // lists the cameras on a thread
//   // every frame, project::live_inputs follows the project file and the
//   // screens, and takes the cameras once their listing has finished.
//
// The folder is scanned only when the project file, the screens or the
// cameras change, or on an explicit refresh; never every frame.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "project/sources.h"

namespace ecs {
class SystemContext;
}

namespace project {

// A monitor of the window system: position and size in physical pixels.
struct MonitorRect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const MonitorRect&) const = default;
};

struct Screen {
  std::string name;  // "Écran " followed by its 1-based number
  MonitorRect rect;
  bool operator==(const Screen&) const = default;
};

// The result slot of one camera listing: empty until the job has finished.
struct CameraSlot {
  std::mutex mutex;
  std::optional<std::vector<std::string>> names;
  std::optional<std::vector<std::string>> copy() {
    std::lock_guard lock(mutex);
    return names;
  }
};

// Fills the monitor list, in the window system's order (the vector is
// reused from frame to frame).
using MonitorLister = std::function<void(std::vector<MonitorRect>&)>;
// The capture devices' names; it may block (it runs on a thread of its own).
using CameraLister = std::function<std::vector<std::string>()>;

struct Library {
  std::vector<SourceItem> sources;  // what the user is offered
  std::vector<SourceItem> files;    // the last scan's model and video files
  std::vector<Screen> screens;
  std::filesystem::path project_path;  // the project file whose folder is scanned
  std::shared_ptr<CameraSlot> cameras = std::make_shared<CameraSlot>();
  bool cameras_taken = false;  // the finished listing has been included

  // Where the monitors and cameras come from (tests put their own).
  MonitorLister monitors;
  CameraLister camera_lister;
};

// Rebuilds `files` from the project folder (a real folder, not a link; its
// "medias" and "vignettes" left out) and `sources` from everything.
void refresh_sources(Library& lib);

// A new camera slot filled by a thread running the camera lister (no
// cameras without one), then refresh_sources.
void start_camera_job(Library& lib);

// The screens of a monitor list: "Écran 1", "Écran 2"… in its order.
std::vector<Screen> screens_of(const std::vector<MonitorRect>& rects);

// One frame of the library's inputs (see live_inputs): true when it refreshed.
bool follow_inputs(Library& lib, const std::filesystem::path& project_file, std::vector<MonitorRect>& scratch);

// System (last group of the update): follows the open project's file, the
// screens and the camera job; rescans only when one of them changed.
void live_inputs(ecs::SystemContext& ctx);
inline constexpr const char* kLiveInputs = "project::live_inputs";

}  // namespace project
