#pragma once
// Single pictures of a video file at given times, for the clip timeline's
// strip: each is one ffmpeg run (seek, one frame, 256 × 144 RGBA), run by at
// most two worker threads that live as long as the program. The picture
// asked for last is grabbed first.
//
//   media::FrameGrabber g;                       // a resource
//   g.request("/m/clip.mp4", 12'500);            // at 12.5 s, once
//   for (auto& r : g.collect()) show(r.path, r.ms, r.picture);  // picture or none
//   g.drop_other_paths("/m/other.mp4");          // the studio shows another video
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace media {

inline constexpr std::uint32_t kGrabWidth = 256;
inline constexpr std::uint32_t kGrabHeight = 144;
inline constexpr std::size_t kGrabBytes = std::size_t{kGrabWidth} * kGrabHeight * 4;  // 147,456
inline constexpr unsigned kGrabWorkers = 2;

struct GrabResult {
  std::string path;
  std::uint32_t ms = 0;
  std::optional<std::vector<std::uint8_t>> picture;  // exactly kGrabBytes, or none
};

// The argument vector of one grab: the time with three decimals, seeked
// before the input at the key frame at or before it; the file as "file:"
// and its absolute path; scaled to cover 256 × 144, cropped at the centre.
std::vector<std::string> grab_args(const std::string& ffmpeg, std::string_view path, std::uint32_t ms);
// Runs one grab within the limit (a FIFO or an ffmpeg that hangs is killed).
std::optional<std::vector<std::uint8_t>> grab_once(const std::string& ffmpeg, std::string_view path,
                                                   std::uint32_t ms, std::chrono::milliseconds limit);

class FrameGrabber {
public:
  // The program and the time limit of each grab (tests give a fake program).
  explicit FrameGrabber(std::string program = {}, std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Queues (path, ms) unless it is waiting, running, or answered and not
  // yet collected; starts a worker while there are fewer than two.
  void request(const std::string& path, std::uint32_t ms);
  // Takes every finished result; their pairs may be asked for again.
  std::vector<GrabResult> collect();
  // Forgets the waiting requests of every path but `keep` (running ones finish).
  void drop_other_paths(std::string_view keep);
  unsigned workers() const;
  // Some pair is waiting, running, or answered and not yet collected.
  bool pending() const;

  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<std::string, std::uint32_t>> requests;  // newest last
    std::vector<GrabResult> results;
    std::set<std::pair<std::string, std::uint32_t>> requested;
    unsigned workers = 0;
    std::string program;
    std::chrono::milliseconds limit{20000};
  };

private:
  std::shared_ptr<Shared> shared_;
};

// A worker's body: takes the newest request, grabs it, appends its result.
void grab_frame(std::shared_ptr<FrameGrabber::Shared> shared);

}  // namespace media
