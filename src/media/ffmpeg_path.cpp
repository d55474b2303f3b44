/*
 * Picks the ffmpeg path from candidates in a fixed order; the rule takes its folders as arguments,
 * while the process-wide lookup reads them from the system and keeps the first answer.
 */
#include "media/ffmpeg_path.h"

#include <cstdlib>
#include <system_error>

#include <spdlog/spdlog.h>

#include "platform/system.h"

namespace media {

namespace {

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  // The error code overload does not throw: a path that cannot be examined counts as no file, and
  // the next candidate is tried.
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::filesystem::path locate_ffmpeg(const std::filesystem::path* exe_dir, const std::filesystem::path* source_root) {
  if (exe_dir && !exe_dir->empty()) {
    const std::filesystem::path beside = *exe_dir / "ffmpeg";
    if (is_file(beside)) return beside;
  }
  if (source_root && !source_root->empty()) {
    const std::filesystem::path tree = *source_root / "third_party" / "ffmpeg" / "ffmpeg";
    if (is_file(tree)) return tree;
  }
  return "ffmpeg";
}

const std::filesystem::path& ffmpeg_path() {
  // Initialised by the first call, even with several threads; later changes of the variable have
  // no effect.
  static const std::filesystem::path located = [] {
    std::optional<std::filesystem::path> dir;
    if (const auto exe = platform::executable_path(); exe && exe->has_parent_path()) dir = exe->parent_path();
    std::optional<std::filesystem::path> tree;
    if (const char* src = std::getenv("KELVARO_SOURCE"); src && *src) tree = std::filesystem::path(src);
    std::filesystem::path p = locate_ffmpeg(dir ? &*dir : nullptr, tree ? &*tree : nullptr);
    spdlog::info("ffmpeg : {}", p.string());
    return p;
  }();
  return located;
}

}  // namespace media
