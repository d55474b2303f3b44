#pragma once
// Collects the warning lines logged while it lives.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace projfile_test {

class LogSink final : public spdlog::sinks::base_sink<std::mutex> {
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

class LogCapture {
public:
  LogCapture() : sink_(std::make_shared<LogSink>()) { spdlog::default_logger()->sinks().push_back(sink_); }
  ~LogCapture() {
    auto& s = spdlog::default_logger()->sinks();
    s.erase(std::remove(s.begin(), s.end(), sink_), s.end());
  }
  std::vector<std::string> lines() { return sink_->lines(); }
  std::size_t count_containing(const std::string& part) {
    const auto l = lines();
    return static_cast<std::size_t>(
        std::count_if(l.begin(), l.end(), [&](const std::string& x) { return x.find(part) != std::string::npos; }));
  }

private:
  std::shared_ptr<LogSink> sink_;
};

}  // namespace projfile_test
