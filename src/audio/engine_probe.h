#pragma once
// The ffmpeg probe of a music file: whether it has sound and how long it
// lasts, read from ffmpeg's error output. The probe has a time limit, so a
// FIFO or a stalled mount cannot hold the engine thread.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace audio {

// From the error output of "ffmpeg -i FILE": the duration in seconds (0 when
// no line gives one) when some line holds "Stream #" and "Audio:", else the
// reason: the translation of "aucun son" when ffmpeg read the file and found
// streams without sound, else the text after the last ": " of the last
// meaningful line (or "aucun son" when there is none).
core::Result<double> read_probe(std::string_view err_output);

// Runs the probe (ffmpeg -hide_banner -nostdin -i file:ABSOLUTE) within the
// limit. The error is the reason alone (the caller adds "Fichier illisible").
core::Result<double> probe_file(const std::filesystem::path& file, std::chrono::milliseconds limit);

}  // namespace audio
