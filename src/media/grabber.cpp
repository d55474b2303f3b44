/*
 * Runs ffmpeg once per requested picture on worker threads that share one locked state with the
 * grabber. A request enters both a queue and a set of known pairs; a worker pops the queue, runs
 * ffmpeg without the lock and appends a result, and collecting empties the results and removes
 * their pairs from the set. The set thus covers a pair from request to collection, which keeps it
 * from being grabbed twice meanwhile.
 */
#include "media/grabber.h"

#include <algorithm>
#include <filesystem>

#include "journal/plantage.h"
#include "media/decoder.h"
#include "media/ffmpeg_path.h"
#include "platform/process.h"

namespace media {

std::vector<std::string> grab_args(const std::string& ffmpeg, std::string_view path, std::uint32_t ms) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
  if (ec) abs = std::filesystem::path(std::string(path));
  const std::string w = std::to_string(kGrabWidth), h = std::to_string(kGrabHeight);
  // A 640 × 480 picture becomes 256 × 192, then loses 24 rows at the top and 24 at the bottom.
  const std::string filter =
      "scale=" + w + ":" + h + ":force_original_aspect_ratio=increase,crop=" + w + ":" + h + ",format=rgba";
  return {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-ss",
          seconds_text(static_cast<float>(ms) / 1000.0f), "-noaccurate_seek", "-protocol_whitelist", "file", "-i",
          "file:" + abs.string(), "-an", "-frames:v", "1", "-vf", filter, "-f", "rawvideo", "-pix_fmt", "rgba", "-"};
}

std::optional<std::vector<std::uint8_t>> grab_once(const std::string& ffmpeg, std::string_view path,
                                                   std::uint32_t ms, std::chrono::milliseconds limit) {
  platform::SpawnOptions o;
  o.argv = grab_args(ffmpeg, path, ms);
  // One byte more than a picture tells an output that is too long.
  o.max_kept = kGrabBytes + 1;
  auto out = platform::run(o, limit);
  // Success is judged by the size: an empty, short or overlong output gives no picture.
  if (!out || out->timed_out || out->dropped_out > 0 || out->out.size() != kGrabBytes) return std::nullopt;
  return std::vector<std::uint8_t>(out->out.begin(), out->out.end());
}

FrameGrabber::FrameGrabber(std::string program, std::chrono::milliseconds limit)
    : shared_(std::make_shared<Shared>()) {
  shared_->program = program.empty() ? ffmpeg_path().string() : std::move(program);
  shared_->limit = limit;
}

void FrameGrabber::request(const std::string& path, std::uint32_t ms) {
  bool start = false;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->requested.insert({path, ms}).second) return;
    shared_->requests.emplace_back(path, ms);
    // Counted under the lock before the thread exists, so two requests at once cannot start more
    // than kGrabWorkers.
    if (shared_->workers < kGrabWorkers) {
      ++shared_->workers;
      start = true;
    }
  }
  if (start) {
    // The thread holds its own share of the state, which therefore outlives the grabber.
    std::shared_ptr<Shared> s = shared_;
    if (!journal::spawn_detached("vignettes-video", [s] { grab_frame(s); })) {
      std::lock_guard lock(shared_->mutex);
      // Gives the place back, so that a later request can try to start a worker again.
      --shared_->workers;
    }
  }
  shared_->wake.notify_one();
}

std::vector<GrabResult> FrameGrabber::collect() {
  std::lock_guard lock(shared_->mutex);
  std::vector<GrabResult> out = std::move(shared_->results);
  shared_->results.clear();
  for (const GrabResult& r : out) shared_->requested.erase({r.path, r.ms});
  return out;
}

void FrameGrabber::drop_other_paths(std::string_view keep) {
  std::lock_guard lock(shared_->mutex);
  auto& q = shared_->requests;
  for (auto it = q.begin(); it != q.end();) {
    if (it->first != keep) {
      // The pair also leaves the set, or it would be refused when asked for again.
      shared_->requested.erase(*it);
      it = q.erase(it);
    } else {
      ++it;
    }
  }
}

unsigned FrameGrabber::workers() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->workers;
}

bool FrameGrabber::pending() const {
  std::lock_guard lock(shared_->mutex);
  return !shared_->requested.empty();
}

void grab_frame(std::shared_ptr<FrameGrabber::Shared> s) {
  for (;;) {
    std::pair<std::string, std::uint32_t> job;
    {
      std::unique_lock lock(s->mutex);
      s->wake.wait(lock, [&] { return !s->requests.empty(); });
      job = std::move(s->requests.back());
      s->requests.pop_back();
    }
    std::optional<std::vector<std::uint8_t>> picture = grab_once(s->program, job.first, job.second, s->limit);
    // A failed grab is delivered too, without a picture; otherwise its pair would stay in the set
    // and pending() would stay true.
    std::lock_guard lock(s->mutex);
    s->results.push_back(GrabResult{std::move(job.first), job.second, std::move(picture)});
  }
}

}  // namespace media
