#include "media/ffmpeg_path.h"

#include <system_error>

#include "platform/system.h"

namespace media {

std::filesystem::path locate_ffmpeg(const std::filesystem::path* exe_dir) {
  if (exe_dir && !exe_dir->empty()) {
    std::error_code ec;
    const std::filesystem::path beside = *exe_dir / "ffmpeg";
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
  }
  return "ffmpeg";
}

const std::filesystem::path& ffmpeg_path() {
  static const std::filesystem::path located = [] {
    const auto exe = platform::executable_path();
    if (!exe) return locate_ffmpeg(nullptr);
    const std::filesystem::path dir = exe->parent_path();
    return locate_ffmpeg(&dir);
  }();
  return located;
}

}  // namespace media
