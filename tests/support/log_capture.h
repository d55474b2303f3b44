#pragma once
// Collects the log lines (their messages) at or above a level while it lives.
// Make it before whatever logs and let it go after: the default logger's sink
// list is not changed under running loggers.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace testing_support {

class LogCapture {
  class Sink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    explicit Sink(spdlog::level::level_enum min) : min_(min) {}
    std::vector<std::string> lines() {
      std::lock_guard<std::mutex> lock(this->mutex_);
      return lines_;
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      if (msg.level >= min_) lines_.emplace_back(msg.payload.begin(), msg.payload.end());
    }
    void flush_() override {}

  private:
    spdlog::level::level_enum min_;
    std::vector<std::string> lines_;
  };

public:
  explicit LogCapture(spdlog::level::level_enum min = spdlog::level::warn) : sink_(std::make_shared<Sink>(min)) {
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& s = spdlog::default_logger()->sinks();
    s.erase(std::remove(s.begin(), s.end(), sink_), s.end());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() { return sink_->lines(); }
  // Lines equal to `line`.
  std::size_t count(const std::string& line) {
    const auto l = lines();
    return static_cast<std::size_t>(std::count(l.begin(), l.end(), line));
  }
  // Lines that contain `part`.
  std::size_t count_containing(const std::string& part) {
    const auto l = lines();
    return static_cast<std::size_t>(
        std::count_if(l.begin(), l.end(), [&](const std::string& x) { return x.find(part) != std::string::npos; }));
  }

private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace testing_support
