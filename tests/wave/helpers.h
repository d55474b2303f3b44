#pragma once
// Media made at test time with ffmpeg's lavfi sources.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "platform/process.h"
#include "support/log_capture.h"

namespace wave_test {

// Renders an aevalsrc expression at 32 kHz mono into a float WAV file.
inline bool make_audio(const std::filesystem::path& out, const std::string& expr, double seconds) {
  auto r = platform::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                          "aevalsrc=" + expr + ":s=32000:d=" + std::to_string(seconds), "-c:a", "pcm_f32le",
                          out.string()},
                         std::chrono::seconds(60));
  return r.ok() && r->exit_code == 0 && std::filesystem::exists(out);
}

// Collects the warnings logged while it lives.
using Warnings = testing_support::LogCapture;

}  // namespace wave_test
