#pragma once
// Where the ffmpeg executable is: beside our own executable when one is
// shipped there, else "ffmpeg" searched in PATH when a child is started.
// Located once on first use and reused for the whole process; never empty.
// Starting it can still fail (no ffmpeg anywhere): callers see a failed start.
#include <filesystem>

namespace media {

const std::filesystem::path& ffmpeg_path();

// The rule itself, for a given executable folder (none: PATH only).
std::filesystem::path locate_ffmpeg(const std::filesystem::path* exe_dir);

}  // namespace media
