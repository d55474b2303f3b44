#pragma once
// Where the ffmpeg executable is, located once for the whole process:
//   1. "ffmpeg" beside our own executable (a folder of that name does not count);
//   2. $KELVARO_SOURCE/third_party/ffmpeg/ffmpeg when the program runs from
//      its development tree;
//   3. "ffmpeg", searched in PATH when a child is started.
// The result is logged once ("ffmpeg : …"). Never empty; starting it can
// still fail (no ffmpeg anywhere): each job then reports its failed start.
#include <filesystem>

namespace media {

const std::filesystem::path& ffmpeg_path();

// The rule itself, for a given executable folder and development tree (none:
// that candidate is left out).
std::filesystem::path locate_ffmpeg(const std::filesystem::path* exe_dir,
                                    const std::filesystem::path* source_root = nullptr);

}  // namespace media
