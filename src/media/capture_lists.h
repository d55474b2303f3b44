#pragma once
// The live sources a user can pick: capture devices (cameras), windows and
// the display names of screens. The lists run on worker threads of their
// callers (they may block on the device files or the X server).
//
//   auto names = media::list_cameras();        // "USB Camera", ...
//   auto titles = media::list_windows();       // sorted, each title once
//   auto dev = media::camera_device("USB Camera");  // "/dev/video0"
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_list.h"

namespace media {

// One video capture device of /sys/class/video4linux.
struct CaptureDevice {
  std::string name;                 // the sysfs "name" file, trimmed
  std::filesystem::path node;       // "/dev/videoN"
};

// Whether a device node captures video (VIDIOC_QUERYCAP: the device's
// capabilities hold single- or multi-planar capture). Tests give their own.
using CaptureCheck = std::function<bool(const std::filesystem::path& node)>;
bool v4l2_captures(const std::filesystem::path& node);

// The "videoN" entries of `sys_root` in ascending N whose node (dev_root
// joined with the entry's name) captures video; duplicates kept.
std::vector<CaptureDevice> capture_devices(const std::filesystem::path& sys_root = "/sys/class/video4linux",
                                           const std::filesystem::path& dev_root = "/dev",
                                           const CaptureCheck& captures = v4l2_captures);
// Their names, in that order.
std::vector<std::string> list_cameras();
// The node of the first device of that name, or none. A camera key's name is
// only ever compared here: it never reaches ffmpeg.
std::optional<std::filesystem::path> camera_device(std::string_view name,
                                                   const std::filesystem::path& sys_root = "/sys/class/video4linux",
                                                   const std::filesystem::path& dev_root = "/dev",
                                                   const CaptureCheck& captures = v4l2_captures);

// The titles of windows trimmed at both ends, the empty ones dropped, sorted
// by bytes and each title once.
std::vector<std::string> window_titles(const std::vector<platform::WindowEntry>& windows);
// window_titles of the display's windows (empty when there is no display).
std::vector<std::string> list_windows();
// The first window (in the display's order) whose trimmed title is `title`.
std::optional<std::uint64_t> window_with_title(const std::vector<platform::WindowEntry>& windows,
                                               std::string_view title);

// The display name of a stored screen name ("Écran 2" shown through the
// translation of "Écran {n}"; any other name as stored).
std::string screen_name(std::string_view stored);

}  // namespace media
