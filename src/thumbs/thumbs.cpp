#include "thumbs/thumbs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "media/source_key.h"
#include "thumbs/keys.h"
#include "thumbs/paths.h"

namespace thumbs {

namespace fs = std::filesystem;

namespace {

// "Exists" as the metadata being readable: a dangling name or a folder in
// the way both count as present, like any file the capture cannot replace.
bool file_present(const fs::path& p) {
  std::error_code ec;
  (void)fs::symlink_status(p, ec);
  return !ec;
}

}  // namespace

std::optional<std::string> missing_only(std::optional<std::string> key, std::string_view source) {
  if (!key || !wants_thumb(source)) return std::nullopt;
  if (file_present(thumb_path(*key))) return std::nullopt;
  return key;
}

void queue_missing(Thumbs& thumbs, const std::vector<std::string>& library, const std::vector<std::string>& scenes,
                   std::optional<std::size_t> current) {
  std::vector<std::string> list;
  for (const std::string& source : library)
    if (missing_only(source_thumb_key(source), source)) list.push_back(source);
  std::reverse(list.begin(), list.end());
  if (current && *current < scenes.size())
    thumbs.restore = scenes[*current];
  else if (!scenes.empty())
    thumbs.restore = scenes.front();
  else
    thumbs.restore.reset();
  thumbs.queue = std::move(list);
  thumbs.shot_done = true;
}

void clean_stale(const std::vector<std::string>& library) {
  for (const std::string& source : library) {
    if (!model_rel_path(source) && !media::is_live_source(source)) continue;
    std::error_code ignored;
    fs::remove(thumb_path(source_thumb_key(source)), ignored);
  }
}

CaptureOrder capture_step(Thumbs& thumbs, bool& batch_started, const CaptureInputs& in) {
  CaptureOrder order;
  // 1. The batch run, once, on the first frame past 6 s with TIRLUNE_THUMBS set.
  if (!batch_started && in.since_start > kBatchAfter && in.batch_asked && in.batch_asked()) {
    batch_started = true;
    queue_missing(thumbs, in.library, in.scenes, in.current);
  }
  // 2. Stale generated thumbnails, once the library has entries.
  if (!thumbs.cleaned && !in.library.empty()) {
    thumbs.cleaned = true;
    clean_stale(in.library);
  }
  // 3. A new scene starts its own count.
  if (in.root != thumbs.seen_root) {
    thumbs.seen_root = in.root;
    thumbs.shot_timer = 0.0f;
    thumbs.shot_done = false;
  }
  // 4. Only a ready scene, alone and at full level in the shown live view.
  if (!in.ready || !in.request_empty || !in.live_shown || !(in.fade_level >= 1.0f) || in.cross_busy) {
    thumbs.shot_timer = 0.0f;
    return order;
  }
  thumbs.shot_timer += in.delta;
  // 6. This scene is done: the next one of a run, then the scene to restore.
  if (thumbs.shot_done) {
    if (thumbs.shot_timer > kNextAfter) {
      if (!thumbs.queue.empty()) {
        order.load = std::move(thumbs.queue.back());
        thumbs.queue.pop_back();
      } else if (thumbs.restore) {
        order.load = std::move(*thumbs.restore);
        thumbs.restore.reset();
      }
    }
    return order;
  }
  // 7. The screenshot step.
  if (thumbs.shot_timer < kShotAfter) return order;
  thumbs.shot_done = true;
  std::vector<std::string> keys;
  if (auto key = missing_only(source_thumb_key(in.source), in.source)) keys.push_back(std::move(*key));
  if (!in.viewport) return order;  // the timer keeps its value: a run goes on next frame
  if (keys.empty()) {
    thumbs.shot_timer = 0.0f;
    return order;
  }
  order.shot = CaptureOrder::Shot{*in.viewport, std::move(keys)};
  return order;
}

}  // namespace thumbs
