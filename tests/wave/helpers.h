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
class Warnings {
  class Sink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<std::string> lines() {
      std::lock_guard<std::mutex> lock(this->mutex_);
      return lines_;
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      if (msg.level >= spdlog::level::warn) lines_.emplace_back(msg.payload.begin(), msg.payload.end());
    }
    void flush_() override {}

  private:
    std::vector<std::string> lines_;
  };

public:
  Warnings() : sink_(std::make_shared<Sink>()) { spdlog::default_logger()->sinks().push_back(sink_); }
  ~Warnings() {
    auto& s = spdlog::default_logger()->sinks();
    s.erase(std::remove(s.begin(), s.end(), sink_), s.end());
  }
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;
  std::vector<std::string> lines() { return sink_->lines(); }

private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace wave_test
