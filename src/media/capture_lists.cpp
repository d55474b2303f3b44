/*
 * Lists cameras and windows a user can pick, and resolves a chosen name back to a device node or
 * window id. Cameras come from sysfs entries, filtered by asking each device node for its
 * capabilities; windows come from the platform's list. Nothing is cached, so each lookup by camera
 * name scans the devices again and reflects what is plugged in at that moment.
 */
#include "media/capture_lists.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "core/ascii.h"
#include "project/sources.h"

namespace media {

namespace fs = std::filesystem;

namespace {

// N of "videoN", or none.
std::optional<unsigned> video_index(std::string_view name) {
  constexpr std::string_view prefix = "video";
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
  unsigned n = 0;
  const char* b = name.data() + prefix.size();
  const char* e = name.data() + name.size();
  // from_chars stops at the first non-digit without an error, so the end pointer must be checked
  // too: "video2x" parses 2 but is refused.
  auto [p, ec] = std::from_chars(b, e, n);
  if (ec != std::errc() || p != e) return std::nullopt;
  return n;
}

std::string read_small(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text(256, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cut to the bytes actually read; a file that could not be opened gives an empty text.
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return text;
}

}  // namespace

bool v4l2_captures(const fs::path& node) {
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability cap{};
  bool ok = false;
  if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
    // With V4L2_CAP_DEVICE_CAPS set, capabilities describes the whole physical device and
    // device_caps this node alone. One camera may expose several nodes, and those that do not
    // capture, such as metadata nodes, must be left out.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    ok = (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
  }
  ::close(fd);
  return ok;
}

std::vector<CaptureDevice> capture_devices(const fs::path& sys_root, const fs::path& dev_root,
                                           const CaptureCheck& captures) {
  std::vector<std::pair<unsigned, CaptureDevice>> found;
  std::error_code ec;
  // The error_code forms do not throw: a missing sysfs folder gives an empty list, and an error
  // midway ends the scan with the devices found so far.
  for (fs::directory_iterator it(sys_root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const std::optional<unsigned> n = video_index(entry);
    if (!n) continue;
    const fs::path node = dev_root / entry;
    // An empty check accepts every node.
    if (captures && !captures(node)) continue;
    std::string name(core::trim_ascii(read_small(it->path() / "name")));
    // A device with a missing or blank name file is still listed, under its entry name such as
    // "video0".
    if (name.empty()) name = entry;
    found.emplace_back(*n, CaptureDevice{std::move(name), node});
  }
  // Sorted by number, not text, so video10 follows video2. Directory order is unspecified, and
  // camera lookup by name takes the first match.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CaptureDevice> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

std::vector<std::string> list_cameras() {
  std::vector<std::string> out;
  for (CaptureDevice& d : capture_devices()) out.push_back(std::move(d.name));
  return out;
}

std::optional<fs::path> camera_device(std::string_view name, const fs::path& sys_root, const fs::path& dev_root,
                                      const CaptureCheck& captures) {
  for (const CaptureDevice& d : capture_devices(sys_root, dev_root, captures))
    if (d.name == name) return d.node;
  return std::nullopt;
}

std::vector<std::string> window_titles(const std::vector<platform::WindowEntry>& windows) {
  std::vector<std::string> out;
  for (const platform::WindowEntry& w : windows) {
    const std::string_view t = core::trim_ascii(w.title);
    if (!t.empty()) out.emplace_back(t);
  }
  std::sort(out.begin(), out.end());
  // unique removes only neighbouring duplicates, so it relies on the sort above.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> list_windows() {
  auto windows = platform::list_windows();
  // A failed listing is reported as no windows; its cause is not passed on.
  if (!windows) return {};
  return window_titles(*windows);
}

std::optional<std::uint64_t> window_with_title(const std::vector<platform::WindowEntry>& windows,
                                               std::string_view title) {
  // Only the window's title is trimmed, so the given title must already be in the trimmed form
  // that window_titles returns.
  for (const platform::WindowEntry& w : windows)
    if (core::trim_ascii(w.title) == title) return w.id;
  return std::nullopt;
}

std::string screen_name(std::string_view stored) { return project::screen_label(stored); }

}  // namespace media
